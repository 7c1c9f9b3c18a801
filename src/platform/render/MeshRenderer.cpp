/*
 * Describes to the engine which fields of a mesh renderer and its material are data, and how the
 * map of textures becomes JSON. The map is an object with one member per property, each value
 * passed on to the codec of TextureRef.
 */
#include "platform/render/MeshRenderer.h"

Json Codec<std::map<std::string, TextureRef>>::Write(const std::map<std::string, TextureRef>& m) {
    Json j = Json::object();
    for (const auto& [k, v] : m)
        j[k] = Codec<TextureRef>::Write(v);
    return j;
}

bool Codec<std::map<std::string, TextureRef>>::Read(std::map<std::string, TextureRef>& m,
                                                    const Json& j, ReadContext& ctx) {
    if (!j.is_object()) {
        ctx.Problem(std::string("expected {\"property\": \"texture id\"}, found ") +
                    JsonTypeName(j));
        return false;
    }
    // Filled apart from `m`, so one bad entry leaves the caller's map as it was. On success the
    // map is replaced, not merged.
    std::map<std::string, TextureRef> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        if (!Codec<TextureRef>::Read(out[it.key()], it.value(), ctx)) return false;
    }
    m = std::move(out);
    return true;
}

const FieldTable<Material>& Material::Fields() {
    static const auto t = FieldTable<Material>()
                              .Field("color", &Material::color)
                              .Field("emission", &Material::emission)
                              .Field("textures", &Material::textures);
    return t;
}

// `tint` is not in the list: it is set by code at run time and is no part of the registered data.
VC_REGISTER_COMPONENT(MeshRenderer) {
    return ComponentDef<MeshRenderer>("MeshRenderer")
        .Field("mesh", &MeshRenderer::mesh)
        .Field("size", &MeshRenderer::size)
        .Field("offset", &MeshRenderer::offset)
        .Field("material", &MeshRenderer::material)
        .Field("castShadow", &MeshRenderer::castShadow);
}
