/*
 * Looks a texture up by name, ignoring case, and puts it into one slot of a renderer's material;
 * the operation is registered so that bindings can call it by name.
 */
#include "presentation/TextureSwap.h"

#include "platform/engine/Strings.h"

const FieldTable<MyTexture>& MyTexture::Fields() {
    static const auto t = FieldTable<MyTexture>()
                              .Field("textureName", &MyTexture::textureName)
                              .Field("texture", &MyTexture::texture);
    return t;
}

void TextureSwap::DoChangeTexture(std::string targetTextureName) {
    for (const auto& t : textures) {
        if (EqualsIgnoreCase(t.textureName, targetTextureName)) {
            // The first match ends the search, even when no renderer is set, so the warning below
            // is for unknown names only.
            if (myRenderer) myRenderer->material.textures[mainTextureName] = t.texture;
            return;
        }
    }
    Log::Warning(entity().name + " targetTextureName not found = " + targetTextureName);
}

VC_REGISTER_COMPONENT(TextureSwap) {
    return ComponentDef<TextureSwap>("TextureSwap")
        .Field("rend", &TextureSwap::rend)
        .Field("myRenderer", &TextureSwap::myRenderer)
        .Field("mainTextureName", &TextureSwap::mainTextureName)
        .Field("textures", &TextureSwap::textures)
        .Op("DoChangeTexture", &TextureSwap::DoChangeTexture);
}
