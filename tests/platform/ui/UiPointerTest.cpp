#include <gtest/gtest.h>

#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiPointer.h"
#include "platform/ui/Widgets.h"

namespace {

// A 540 x 960 window over a 1080 x 1920 canvas: one pixel is two canvas units.
class PointerFixture : public ::testing::Test {
protected:
    static constexpr float kW = 540, kH = 960;

    void SetUp() override {
        canvas = engine.CreateEntity("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        Entity* j = engine.CreateEntity("Joystick", canvas);
        joystick = j->AddComponent<VirtualJoystick>();
        joystick->handleRange = 100;
    }
    Entity* Widget(const char* name, Rect r, Entity* parent = nullptr) {
        Entity* e = engine.CreateEntity(name, parent ? parent : canvas);
        auto* rt = e->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->size = {r.width, r.height};
        return e;
    }
    Button* MakeButton(Rect r) {
        Entity* e = Widget("Button", r);
        e->AddComponent<Image>();
        return e->AddComponent<Button>();
    }
    // Pointer gestures in canvas units.
    void Down(Vector2 u) { pointer.Down(engine, Screen(), u * 0.5f, kW, kH); }
    void Move(Vector2 u) { pointer.Move(Screen(), u * 0.5f); }
    void Up(Vector2 u) { pointer.Up(Screen(), u * 0.5f); }
    std::vector<CanvasLayout> Screen() { return LayoutScreen(engine, kW, kH); }

    Engine engine;
    Entity* canvas = nullptr;
    VirtualJoystick* joystick = nullptr;
    UiPointer pointer;
};

TEST_F(PointerFixture, AButtonActsOnReleaseOverItselfAndLooksPressedWhileHeld) {
    Button* b = MakeButton({300, 1200, 400, 200});
    struct Case {
        const char* what;
        Vector2 down, up;
        int clicks;
    };
    const Case cases[] = {
        {"press and release on it", {400, 1300}, {650, 1350}, 1},
        {"slide off before letting go", {400, 1300}, {400, 1000}, 0},
        {"press elsewhere, release on it", {400, 1700}, {400, 1300}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int before = b->clickCount();
        Down(c.down);
        Up(c.up);
        EXPECT_EQ(b->clickCount() - before, c.clicks);
        EXPECT_EQ(pointer.pressed(), nullptr);
    }

    Down({400, 1300});
    EXPECT_EQ(pointer.pressed(), b);
    Move({400, 900});
    EXPECT_EQ(pointer.pressed(), nullptr);  // off the button: the pressed look goes
    Move({420, 1280});
    EXPECT_EQ(pointer.pressed(), b);
    Up({420, 1280});
    EXPECT_EQ(b->clickCount(), 2);
}

TEST_F(PointerFixture, AButtonThatStopsBeingUsableWhileHeldDoesNotAct) {
    Button* b = MakeButton({300, 1200, 400, 200});
    Down({400, 1300});
    b->interactable = false;
    Up({400, 1300});
    Down({400, 1300});
    b->interactable = true;
    b->entity().SetActive(false);
    Up({400, 1300});
    EXPECT_EQ(b->clickCount(), 0);
}

TEST_F(PointerFixture, TogglesFlipOnReleaseAndSlidersFollowTheDrag) {
    Entity* te = Widget("Toggle", {100, 1500, 120, 120});
    auto* toggle = te->AddComponent<Toggle>();
    Entity* se = Widget("Slider", {100, 1200, 800, 60});
    auto* slider = se->AddComponent<Slider>();
    slider->minValue = 0;
    slider->maxValue = 10;

    Down({150, 1550});
    EXPECT_FALSE(toggle->isOn);
    Up({150, 1550});
    EXPECT_TRUE(toggle->isOn);

    Down({300, 1230});  // a quarter of the way along
    EXPECT_NEAR(slider->value, 2.5f, 1e-4);
    Move({2000, 100});  // far past the end, and off the bar
    EXPECT_NEAR(slider->value, 10, 1e-4);
    Up({2000, 100});
    slider->interactable = false;
    Down({100, 1230});
    EXPECT_NEAR(slider->value, 10, 1e-4);
}

TEST_F(PointerFixture, TheJoystickAppearsWhereAPressLandsOnNothingInTheLowerPart) {
    struct Case {
        const char* what;
        Vector2 at;
        bool placed;
    };
    const Case cases[] = {
        {"low on the screen", {300, 400}, true},
        {"just under the 60 % line", {540, 1150}, true},
        {"above it", {540, 1200}, false},
        {"on a button down low", {800, 300}, false},
    };
    MakeButton({700, 200, 300, 200});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Down(c.at);
        EXPECT_EQ(joystick->isPressed(), c.placed);
        EXPECT_EQ(pointer.joystick() != nullptr, c.placed);
        if (c.placed) {
            EXPECT_NEAR(joystick->basePosition().x, c.at.x, 1e-3);
            EXPECT_NEAR(joystick->basePosition().y, c.at.y, 1e-3);
        }
        Up(c.at);
        EXPECT_FALSE(joystick->isPressed());
    }
}

TEST_F(PointerFixture, DraggingTheJoystickDeflectsItsAxesUntilRelease) {
    Down({500, 500});
    Move({550, 500});  // half the handle range to the right
    EXPECT_NEAR(joystick->Horizontal(), 0.5f, 1e-4);
    EXPECT_NEAR(joystick->Vertical(), 0, 1e-4);
    Move({500, 900});  // far up: clamped to full deflection
    EXPECT_NEAR(joystick->Vertical(), 1, 1e-4);
    Up({500, 900});
    EXPECT_FALSE(joystick->isPressed());
    EXPECT_EQ(joystick->Direction(), Vector2{});

    Down({500, 500});
    Move({600, 500});
    pointer.Cancel();  // focus lost mid-drag
    EXPECT_FALSE(joystick->isPressed());
    EXPECT_EQ(joystick->Horizontal(), 0);
}

TEST_F(PointerFixture, PanelsAPausedCanvasAndTheJoysticksOwnAreaKeepItAway) {
    // A full-screen panel over the lower part swallows the press.
    Entity* panel = Widget("Panel", {0, 0, 1080, 1920});
    panel->AddComponent<Image>()->color = {0, 0, 0, 0.6f};
    Down({300, 300});
    EXPECT_FALSE(joystick->isPressed());
    Up({300, 300});
    panel->SetActive(false);

    // No pointer input on the canvas (a paused run): the joystick does not come either.
    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    Down({300, 300});
    EXPECT_FALSE(joystick->isPressed());
    Up({300, 300});
    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(true);

    // A joystick laid out on the right half takes presses only there.
    auto* rt = joystick->entity().AddComponent<RectTransform>();
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {1, 0.5f};
    rt->size = {0, 0};
    Down({300, 300});
    EXPECT_FALSE(joystick->isPressed());
    Up({300, 300});
    Down({800, 300});
    EXPECT_TRUE(joystick->isPressed());
}

}  // namespace

// ---- scroll lists -----------------------------------------------------------------------

// A list 400 units tall at (100, 1000) with five rows 150 tall, 10 apart (790 of content),
// each row a button across it.
class ScrollListFixture : public PointerFixture {
protected:
    void SetUp() override {
        PointerFixture::SetUp();
        Entity* e = Widget("List", {100, 1000, 600, 400});
        e->AddComponent<Image>();
        list = e->AddComponent<ScrollList>();
        list->rowHeight = 150;
        list->spacing = 10;
        for (int i = 0; i < 5; ++i) {
            Entity* row = engine.CreateEntity("Row" + std::to_string(i), e);
            auto* rt = row->AddComponent<RectTransform>();
            rt->anchorMin = {0, 0};
            rt->anchorMax = {1, 1};
            rt->size = {0, 0};
            row->AddComponent<Image>();
            rows.push_back(row->AddComponent<Button>());
        }
    }
    const UiNode* Node(const Component* c) {
        for (const auto& canvasLayout : screen = Screen())
            for (const auto& n : canvasLayout.nodes)
                if (n.entity == &c->entity()) return &n;
        return nullptr;
    }

    ScrollList* list = nullptr;
    std::vector<Button*> rows;
    std::vector<CanvasLayout> screen;
};

TEST_F(ScrollListFixture, RowsStackFromTheTopAndOnlyTheVisibleOnesAreLaidOut) {
    struct Case {
        float scroll;
        float wantScroll;        // after clamping to the content
        std::vector<int> shown;  // rows laid out
        float firstTop;          // top edge of the first row shown
    };
    const Case cases[] = {
        {0, 0, {0, 1, 2}, 1400},
        {150, 150, {1, 2, 3}, 1390},  // row 0 has just left: its bottom is on the top edge
        {-50, 0, {0, 1, 2}, 1400},
        {5000, 390, {2, 3, 4}, 1470},  // the last row rests on the bottom edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scroll);
        list->scroll = c.scroll;
        std::vector<int> shown;
        float firstTop = 0;
        for (int i = 0; i < 5; ++i)
            if (const UiNode* n = Node(rows[size_t(i)])) {
                if (shown.empty()) firstTop = n->rect.y + n->rect.height;
                shown.push_back(i);
                EXPECT_TRUE(n->clipped);
                EXPECT_EQ(n->clip, (Rect{100, 1000, 600, 400}));
                EXPECT_FLOAT_EQ(n->rect.height, 150);
            }
        EXPECT_FLOAT_EQ(list->scroll, c.wantScroll);
        EXPECT_EQ(shown, c.shown);
        EXPECT_FLOAT_EQ(firstTop, c.firstTop);
    }
}

TEST_F(ScrollListFixture, ADragScrollsWithoutPressingAndAShortPressClicks) {
    // Row 2 spans 930..1080, below the list's bottom edge at 1000: only its visible part takes
    // a press.
    Down({300, 1010});
    Up({300, 1010});
    EXPECT_EQ(rows[2]->clickCount(), 1);
    Down({300, 950});
    Up({300, 950});
    EXPECT_EQ(rows[2]->clickCount(), 1);
    Down({300, 1300});  // row 0
    Move({300, 1310});  // a tremble below the threshold
    Up({300, 1310});
    EXPECT_EQ(rows[0]->clickCount(), 1);
    EXPECT_FLOAT_EQ(list->scroll, 0);

    Down({300, 1100});
    Move({300, 1200});
    Move({300, 1300});
    EXPECT_EQ(pointer.pressed(), nullptr);
    Up({300, 1300});
    EXPECT_FLOAT_EQ(list->scroll, 200);
    EXPECT_EQ(rows[1]->clickCount(), 0) << "the drag started on row 1 and clicked it";

    // Dragging past the end stops at the last row; the wheel goes back up.
    Down({300, 1100});
    Move({300, 1900});
    Up({300, 1900});
    EXPECT_FLOAT_EQ(list->scroll, 390);
    pointer.Wheel(Screen(), Vector2{300, 1200} * 0.5f, 2);
    EXPECT_FLOAT_EQ(list->scroll, 230);
    pointer.Wheel(Screen(), Vector2{300, 600} * 0.5f, 2);  // not over the list
    EXPECT_FLOAT_EQ(list->scroll, 230);
}

TEST_F(ScrollListFixture, AddingAndClearingRowsFromATemplate) {
    TemplateLibrary::Get().Define("test/list_row", Json::parse(R"({
        "name": "Row", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                                       "anchorMax": [1, 1], "size": [0, 0]},
                                      {"type": "Text", "text": "row"}]})"));
    list->Clear();
    engine.RunFrames(1);
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FLOAT_EQ(list->contentHeight(), 0);
    list->rowTemplate = TemplateRef{"test/list_row"};
    ASSERT_NE(list->AddRow(), nullptr);
    ASSERT_NE(list->AddRow(), nullptr);
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_FLOAT_EQ(list->contentHeight(), 310);
    list->rowTemplate = TemplateRef{"test/no_such_row"};
    EXPECT_EQ(list->AddRow(), nullptr);
    EXPECT_EQ(list->rowCount(), 2);
}

namespace {

// Fingers through the input queue, as the window hands touch on: each finger is its own
// pointer, so a tap on a button with a second finger leaves the first finger's walk as it was.
TEST_F(PointerFixture, ASecondFingerPressesAButtonWithoutBreakingTheWalk) {
    ScreenSpace::SetSize({kW, kH});
    Button* b = MakeButton({700, 1500, 300, 200});  // upper right, out of the joystick's area
    UiInput& in = UiInput::Of(engine);
    using K = InputEvent::Kind;
    auto px = [](Vector2 units) { return units * 0.5f; };
    struct Step {
        const char* what;
        std::vector<InputEvent> events;
        bool walking;
        int clicks;
    };
    const Step steps[] = {
        {"the first finger walks up",
         {InputEvent::Pointer(K::PointerDown, px({300, 400}), 1),
          InputEvent::Pointer(K::PointerMove, px({300, 500}), 1)},
         true,
         0},
        {"a second finger taps the button",
         {InputEvent::Pointer(K::PointerDown, px({850, 1600}), 2),
          InputEvent::Pointer(K::PointerUp, px({850, 1600}), 2)},
         true,
         1},
        {"a third finger lands beside the widgets: the walk stays the first finger's",
         {InputEvent::Pointer(K::PointerDown, px({800, 300}), 3),
          InputEvent::Pointer(K::PointerMove, px({900, 300}), 3),
          InputEvent::Pointer(K::PointerUp, px({900, 300}), 3)},
         true,
         1},
        {"the first finger lets go",
         {InputEvent::Pointer(K::PointerUp, px({300, 500}), 1)},
         false,
         1},
    };
    const int before = b->clickCount();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        for (const InputEvent& e : s.events)
            in.Push(e);
        engine.RunFrames(1);
        EXPECT_EQ(joystick->isPressed(), s.walking);
        if (s.walking) {
            EXPECT_GT(joystick->Vertical(), 0.5f) << "the walk went somewhere else";
        }
        EXPECT_EQ(b->clickCount() - before, s.clicks);
    }
    ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
}

}  // namespace
