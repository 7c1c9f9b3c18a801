/*
 * Tests the check that refuses a canvas whose controls could not be pressed. Each row of a table
 * holds a small entity tree as JSON; the tree is registered as a template, loaded back through the
 * library and passed to the check, whose verdict and message are compared with the row. A second
 * test runs the whole check over the shipped assets, so a bad asset fails here as well.
 */
#include <gtest/gtest.h>

#include "app/AssetCheck.h"
#include "platform/engine/Template.h"

namespace {

// A canvas that holds a control must take pointer input, or the control shows but nothing
// can press it; every way a control can sit under a canvas is looked into.
TEST(AssetCheck, ACanvasHoldingAControlMustTakePointerInput) {
    // Defined before the cases because one of them pulls this button in by its template id; the
    // check must see through such a reference.
    TemplateLibrary::Get().Define("test/check/okbutton", Json::parse(R"({
        "name": "OkButton", "components": [{"type": "RectTransform"}, {"type": "Button"}]})"));
    struct Case {
        const char* what;
        const char* node;
        const char* control;  // named in the refusal; empty: accepted
    };
    // The rows pair refusals with near neighbours that pass: a raycaster present but disabled
    // counts as none, text alone needs none, and Go under Inner is covered by Inner's raycaster
    // though Outer has none.
    const Case cases[] = {
        {"a button under a canvas without a raycaster",
         R"({"name": "Talk", "components": [{"type": "Canvas"}], "children": [
             {"name": "Box", "components": [{"type": "RectTransform"}], "children": [
               {"name": "Next", "components": [{"type": "RectTransform"}, {"type": "Button"}]}]}]})",
         "Next"},
        {"a toggle counts too",
         R"({"name": "Page", "components": [{"type": "Canvas"}], "children": [
             {"name": "Sound", "components": [{"type": "RectTransform"}, {"type": "Toggle"}]}]})",
         "Sound"},
        {"a button brought in by another template",
         R"({"name": "Page", "components": [{"type": "Canvas"}],
             "children": [{"template": "test/check/okbutton"}]})",
         "OkButton"},
        {"a raycaster that is switched off",
         R"({"name": "Page", "components": [{"type": "Canvas"},
             {"type": "GraphicRaycaster", "enabled": false}], "children": [
             {"name": "Go", "components": [{"type": "RectTransform"}, {"type": "Button"}]}]})",
         "Go"},
        {"a canvas inside the scene's tree, below an entity without one",
         R"({"name": "Root", "children": [{"name": "Overlay", "components": [{"type": "Canvas"}],
             "children": [{"name": "Go", "components": [{"type": "RectTransform"},
             {"type": "Button"}]}]}]})",
         "Go"},
        {"with its raycaster",
         R"({"name": "Talk", "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
             "children": [{"name": "Next", "components": [{"type": "RectTransform"},
             {"type": "Button"}]}]})",
         ""},
        {"only pictures and words need none",
         R"({"name": "Hud", "components": [{"type": "Canvas"}], "children": [
             {"name": "Gold", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})",
         ""},
        {"a nested canvas with its own raycaster takes its own presses",
         R"({"name": "Outer", "components": [{"type": "Canvas"}], "children": [
             {"name": "Inner", "components": [{"type": "Canvas"}, {"type": "GraphicRaycaster"}],
              "children": [{"name": "Go", "components": [{"type": "RectTransform"},
              {"type": "Button"}]}]}]})",
         ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an id of its own, test/check/case0, test/check/case1 and so on, as the
        // templates share one library.
        std::string id = "test/check/case" + std::to_string(n++), error;
        TemplateLibrary::Get().Define(id, Json::parse(c.node));
        auto node = TemplateLibrary::Get().Load(id, error);
        ASSERT_TRUE(node) << error;
        bool ok = CheckCanvasesTakePointer(*node, "fixture.json", error);
        // An empty control means acceptance, so the two sides agree when the verdict is as the row
        // expects.
        EXPECT_EQ(ok, std::string(c.control).empty()) << error;
        if (!ok) {
            EXPECT_NE(error.find("fixture.json"), std::string::npos) << error;
            // The name is sought with its quotes, so 'Go' would not be satisfied by a longer name
            // such as 'Gold'.
            EXPECT_NE(error.find("'" + std::string(c.control) + "'"), std::string::npos) << error;
        }
    }
}

TEST(AssetCheck, TheShippedAssetsPass) {
    std::string error;
    EXPECT_TRUE(CheckAllAssets(error)) << error;
}

}  // namespace
