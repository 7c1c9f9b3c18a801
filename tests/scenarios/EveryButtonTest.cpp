// Every button that a scene or a template with a canvas shows answers a click at the centre of
// its drawn rectangle: SDL mouse events pushed into a real window (the offscreen driver), through
// the window's event handling, the input queue and the hit test, to the button's operations.

#include <filesystem>

#include "support/WindowGame.h"

namespace {

struct Screen {
    std::string scene;       // opened after the boot
    std::string templateId;  // placed on it, if any
};

class EveryButtonTest : public WindowGame {
protected:
    void SetUp() override {
        WindowGame::SetUp();
        Button::Watch([this](const Button& b, const std::string& op) {
            if (&b == clicked.get()) ran.push_back(op);
        });
    }
    void TearDown() override {
        Button::Watch(nullptr);
        WindowGame::TearDown();
    }

    // A fresh game with `s` on screen. The boot's login offer waits for a click when the boot
    // itself is the screen.
    Entity* Open(const Screen& s) {
        Fresh(s.scene == "Boot" ? "" : "No");
        if (s.scene != "Boot") {
            EXPECT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() != "Boot"; }, 10));
            if (engine->activeSceneName() != s.scene) engine->LoadSceneNow(s.scene);
        }
        Entity* placed = s.templateId.empty() ? nullptr : Instantiate(s.templateId);
        // Long enough for the tutorial's first line, and a placed cutscene's, to show.
        Steps(150);
        return placed;
    }

    // The buttons a finger could press now, in creation order (under `root` when given).
    std::vector<Button*> Shown(Entity* root) const {
        std::vector<Button*> out;
        for (Button* b : engine->FindObjectsOfType<Button>()) {
            // Popped down to nothing is not shown; under a shown dialog it cannot be reached.
            std::optional<Rect> r = ScreenSpace::DrawnRect(b->entity());
            if (!IsPressable(b) || !r || r->width < 1 || r->height < 1) continue;
            Vector2 size = ScreenSpace::Size();
            PointerHit hit = HitTest(LayoutScreen(*engine, size.x, size.y), r->center());
            if (hit.control != b) {
                if (hit.entity && hit.entity->GetComponent<Image>())
                    continue;  // under something drawn over it
                ADD_FAILURE() << b->entity().name << " is drawn but its press goes elsewhere";
            }
            bool under = !root;
            for (Entity* e = &b->entity(); e && !under; e = e->transform().parentEntity())
                under = e == root;
            if (under) out.push_back(b);
        }
        return out;
    }

    static std::vector<std::string> OpsOf(const Button& b) {
        std::vector<std::string> ops;
        for (const OpBinding& binding : b.onClick)
            ops.push_back(binding.op);
        for (size_t i = 0; i < b.listeners.size(); ++i)
            ops.push_back("listener");
        return ops;
    }

    // Screens: every scene of the build list, and every template whose root is a canvas,
    // placed on the flat arena, the one scene without a canvas of its own to cover it.
    std::vector<Screen> Screens() {
        std::vector<Screen> out;
        for (int i = 0; const std::string* name = engine->SceneName(i); ++i)
            out.push_back({*name, ""});
        namespace fs = std::filesystem;
        fs::path root = AssetPaths::Root();
        std::vector<std::string> ids;
        for (const auto& f : fs::recursive_directory_iterator(root / "templates"))
            if (f.path().extension() == ".json")
                ids.push_back(fs::relative(f.path(), root).replace_extension().generic_string());
        std::sort(ids.begin(), ids.end());
        for (const std::string& id : ids) {
            std::string error;
            auto node = TemplateLibrary::Get().Load(id, error);
            if (!node) continue;
            for (const auto& c : node->components) {
                if (c.info && c.info->name == "Canvas") out.push_back({"Arena2D", id});
            }
        }
        return out;
    }

    Ref<Button> clicked;
    std::vector<std::string> ran;
};

TEST_F(EveryButtonTest, EveryShownButtonRunsItsOperationsWhenClickedWhereItIsDrawn) {
    StartGame("");
    int clickedAtAll = 0;
    for (const Screen& s : Screens()) {
        SCOPED_TRACE(s.scene + (s.templateId.empty() ? "" : " with " + s.templateId));
        size_t count = Shown(Open(s)).size();
        if (!s.templateId.empty()) {
            EXPECT_GT(count, 0u) << "a canvas template shows no button";
        }
        // Each press changes the screen (a dialog closes, a scene loads): a fresh game each.
        for (size_t i = 0; i < count; ++i) {
            Entity* placed = Open(s);
            std::vector<Button*> buttons = Shown(placed);
            ASSERT_EQ(buttons.size(), count);
            Button* b = buttons[i];
            SCOPED_TRACE(b->entity().name);
            std::vector<std::string> want = OpsOf(*b);
            ASSERT_FALSE(want.empty()) << "a shown button that does nothing";
            clicked = b;
            ran.clear();
            ClickButton(b->entity());
            EXPECT_EQ(ran, want);
            ++clickedAtAll;
        }
    }
    EXPECT_GT(clickedAtAll, 0);
}

}  // namespace
