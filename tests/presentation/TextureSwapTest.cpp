/*
 * Swaps a named texture into a renderer's material and compares the complete texture map before
 * and after, so a change to the wrong property shows up too. Make builds a fresh slime from a
 * template for each case, and Textures reduces its material to property names and texture ids.
 */
#include <gtest/gtest.h>

#include "presentation/TextureSwap.h"

namespace {

class TextureSwapTest : public ::testing::Test {
protected:
    TextureSwap* Make(const std::string& mainTextureName) {
        Json node = Json::parse(R"({
            "name": "Slime",
            "components": [
                {"type": "MeshRenderer",
                 "material": {"textures": {"_BaseMap": "textures/slime", "_BumpMap": "textures/bumps"}}},
                {"type": "TextureSwap", "myRenderer": "#",
                 "textures": [{"textureName": "Angry", "texture": "textures/slime_angry"},
                              {"textureName": "Hurt", "texture": "textures/slime_hurt"}]}
            ]})");
        // Component 1 is the TextureSwap. With an empty argument the field is left out, so the
        // component's own default applies, which the cases show to be _BaseMap.
        if (!mainTextureName.empty()) node["components"][1]["mainTextureName"] = mainTextureName;
        // The same id is defined again for each case, so Instantiate has to see the newest
        // definition and not an earlier one.
        TemplateLibrary::Get().Define("test/slime", node);
        Entity* e = Instantiate("test/slime");
        return e ? e->GetComponent<TextureSwap>() : nullptr;
    }
    static std::map<std::string, std::string> Textures(const TextureSwap& swap) {
        std::map<std::string, std::string> out;
        for (const auto& [k, v] : swap.myRenderer->material.textures)
            out[k] = v.id;
        return out;
    }
    Engine engine;
    ScopedLogCapture log;
};

TEST_F(TextureSwapTest, SwapsTheMainTexturePropertyByNameIgnoringCase) {
    struct Case {
        std::string mainTextureName;
        std::string name;
        std::map<std::string, std::string> expected;
    };
    // In the last case the material has no _EmissionMap yet: the swap adds the property and leaves
    // _BaseMap as it was.
    const Case cases[] = {
        {"", "ANGRY", {{"_BaseMap", "textures/slime_angry"}, {"_BumpMap", "textures/bumps"}}},
        {"", "hurt", {{"_BaseMap", "textures/slime_hurt"}, {"_BumpMap", "textures/bumps"}}},
        {"_EmissionMap",
         "Angry",
         {{"_BaseMap", "textures/slime"},
          {"_BumpMap", "textures/bumps"},
          {"_EmissionMap", "textures/slime_angry"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " into " + c.mainTextureName);
        TextureSwap* swap = Make(c.mainTextureName);
        ASSERT_NE(swap, nullptr);
        swap->DoChangeTexture(c.name);
        EXPECT_EQ(Textures(*swap), c.expected);
    }
    EXPECT_EQ(log->Count(LogLevel::Warning), 0);
}

TEST_F(TextureSwapTest, AnUnknownNameWarnsAndLeavesTheMaterial) {
    TextureSwap* swap = Make("");
    auto before = Textures(*swap);
    swap->DoChangeTexture("Sad");
    EXPECT_EQ(Textures(*swap), before);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "Slime targetTextureName not found = Sad"));
}

TEST_F(TextureSwapTest, DesignerBindingsPassTheName) {
    TextureSwap* swap = Make("");
    // Calls the method by its text name with a string argument, the way a binding in design data
    // does, and the name still matches in lower case.
    ASSERT_TRUE(CallOperation(*swap, "DoChangeTexture", std::string("angry")));
    EXPECT_EQ(Textures(*swap).at("_BaseMap"), "textures/slime_angry");
}

}  // namespace
