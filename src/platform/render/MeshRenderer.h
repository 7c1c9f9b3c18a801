#pragma once
// What an entity looks like: a primitive mesh with a material. The window draws these;
// headless they are data that effects and animations change.

#include <map>
#include <string>

#include "platform/engine/Api.h"

struct TextureKind {};
using TextureRef = AssetRef<TextureKind>;

enum class MeshShape { None, Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };
VC_ENUM_NAMES(MeshShape, "None", "Box", "Sphere", "Capsule", "Cylinder", "Cone", "Plane", "Quad");

struct Material {
    Color color = Color::white();
    Color emission = Color::black();
    std::map<std::string, TextureRef> textures;  // by property, e.g. "_BaseMap"
    static const FieldTable<Material>& Fields();
};

class MeshRenderer : public Component {
public:
    MeshShape mesh = MeshShape::Box;
    Vector3 size{1, 1, 1};  // of the mesh before the entity's scale
    Vector3 offset;         // local offset of the mesh
    Material material;      // this renderer's own material instance
    bool castShadow = true;

    // A tint laid over the material (hit flashes); alpha 0 is none.
    Color tint = Color::clear();
};

template <>
struct Codec<std::map<std::string, TextureRef>> {
    static Json Write(const std::map<std::string, TextureRef>& m);
    static bool Read(std::map<std::string, TextureRef>& m, const Json& j, ReadContext& ctx);
};
