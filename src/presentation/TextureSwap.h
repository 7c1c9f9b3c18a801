#pragma once
// Swaps the main texture of a model by name, for designer bindings.

#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"

struct MyTexture {
    std::string textureName;
    TextureRef texture;
    static const FieldTable<MyTexture>& Fields();
};

class TextureSwap : public Component {
public:
    Ref<MeshRenderer> rend;  // not used
    Ref<MeshRenderer> myRenderer;
    std::string mainTextureName = "_BaseMap";
    std::vector<MyTexture> textures;

    void DoChangeTexture(std::string targetTextureName);
};
