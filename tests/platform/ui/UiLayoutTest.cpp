#include <gtest/gtest.h>

#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

void ExpectRect(const Rect& r, const Rect& want) {
    EXPECT_NEAR(r.x, want.x, 1e-3);
    EXPECT_NEAR(r.y, want.y, 1e-3);
    EXPECT_NEAR(r.width, want.width, 1e-3);
    EXPECT_NEAR(r.height, want.height, 1e-3);
}

TEST(RectLayout, AnchorsPivotAndStretchPlaceTheWidgetInItsParent) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, size;
        Rect parent, want;
    };
    const Rect screen{0, 0, 1000, 2000};
    const Case cases[] = {
        {"fixed, centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {100, 50},
         screen,
         {460, 995, 100, 50}},
        {"fixed to the top-left corner by its own top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {16, -36},
         {300, 70},
         screen,
         {16, 1894, 300, 70}},
        {"fixed inside an offset parent",
         {1, 0},
         {1, 0},
         {1, 0},
         {-5, 5},
         {40, 40},
         {100, 200, 800, 600},
         {855, 205, 40, 40}},
        {"stretched over the whole parent",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {100, 200, 800, 600},
         {100, 200, 800, 600}},
        {"a top band with side margins",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -146},
         {-72, 58},
         screen,
         {36, 1796, 928, 58}},
        // A stretched widget hangs from the corner its pivot names, not from the anchors'
        // middle: the lower 60 % of the screen starts at the left edge.
        {"stretched, pivot bottom-left",
         {0, 0},
         {1, 0.6f},
         {0, 0},
         {10, 0},
         {0, 0},
         screen,
         {10, 0, 1000, 1200}},
        {"stretched on one axis, pivot on the right",
         {0, 0.5f},
         {1, 1},
         {1, 0.5f},
         {-30, -4},
         {-240, -8},
         {0, 0, 920, 210},
         {210, 105, 680, 97}},
    };
    Engine engine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* rt = engine.CreateEntity("W")->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.position;
        rt->size = c.size;
        ExpectRect(rt->RectIn(c.parent), c.want);
    }
}

TEST(RectLayout, NestedWidgetsLayOutInsideTheNearestWidgetAbove) {
    Engine engine;
    Entity* canvas = engine.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    Entity* panel = engine.CreateEntity("Panel", canvas);
    auto* prt = panel->AddComponent<RectTransform>();
    prt->size = {400, 200};                               // centred in 1080 x 1920
    Entity* group = engine.CreateEntity("Group", panel);  // no rectangle of its own
    Entity* label = engine.CreateEntity("Label", group);
    auto* lrt = label->AddComponent<RectTransform>();
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 0.5f};
    lrt->pivot = {0, 0};
    lrt->size = {-20, 0};
    Rect c = Canvas::Reference(canvas->GetComponent<Canvas>());
    ExpectRect(lrt->WorldRect(c), {340, 860, 380, 100});

    auto screen = LayoutScreen(engine, 540, 960);
    ASSERT_EQ(screen.size(), 1u);
    ASSERT_EQ(screen[0].nodes.size(), 2u);
    EXPECT_EQ(screen[0].nodes[0].entity, panel);
    ExpectRect(screen[0].nodes[1].rect, {340, 860, 380, 100});
}

// A panel popping in scales about its pivot, and what it holds shrinks with it: a fixed-size
// child keeps its place inside, and its text size follows.
TEST(RectLayout, AScaledPanelShrinksWithItsChildrenAboutItsPivot) {
    Engine engine;
    Entity* canvas = engine.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    Entity* panel = engine.CreateEntity("Panel", canvas);
    auto* prt = panel->AddComponent<RectTransform>();
    prt->anchorMin = prt->anchorMax = {0, 0};
    prt->pivot = {0, 0};
    prt->anchoredPosition = {100, 100};
    prt->size = {400, 200};
    panel->transform().localScale = {0.5f, 0.25f, 1};
    Entity* button = engine.CreateEntity("Button", panel);
    auto* brt = button->AddComponent<RectTransform>();
    brt->anchorMin = brt->anchorMax = {1, 1};
    brt->pivot = {1, 1};
    brt->size = {100, 40};

    auto screen = LayoutScreen(engine, 1080, 1920);
    ASSERT_EQ(screen[0].nodes.size(), 2u);
    ExpectRect(screen[0].nodes[0].rect, {100, 100, 200, 50});
    ExpectRect(screen[0].nodes[1].rect, {250, 140, 50, 10});
    EXPECT_FLOAT_EQ(screen[0].nodes[1].scale.y, 0.25f);

    // Scaled back to full size, nothing is left over from the pop.
    panel->transform().localScale = Vector3::one();
    screen = LayoutScreen(engine, 1080, 1920);
    ExpectRect(screen[0].nodes[1].rect, {400, 260, 100, 40});
}

TEST(RectLayout, TheCanvasFitsPortraitAndLandscapeWindows) {
    struct Case {
        float width, height;
        float scale, unitsWide, unitsTall;
        float share = CanvasSpace::kMinHeightShare;
    };
    const Case cases[] = {
        {540, 960, 0.5f, 1080, 1920},        // the reference shape
        {1080, 2400, 1, 1080, 2400},         // a taller phone: more room top to bottom
        {1280, 720, 0.6f, 2133.333f, 1200},  // landscape: 1200 units tall, wider
        {1000, 1000, 0.8333f, 1200, 1200},   // square: the height rule decides
        // A canvas that keeps its whole height shrinks in landscape instead.
        {1280, 720, 0.375f, 3413.333f, 1920, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + "x" + std::to_string(int(c.height)));
        CanvasSpace s = CanvasSpace::For({1080, 1920}, c.width, c.height, c.share);
        EXPECT_NEAR(s.scale, c.scale, 1e-3);
        EXPECT_NEAR(s.rect.width, c.unitsWide, 0.1);
        EXPECT_NEAR(s.rect.height, c.unitsTall, 0.1);
        EXPECT_GE(s.rect.width, 1080 - 0.01);
        EXPECT_GE(s.rect.height, 1200 - 0.01);
    }
}

// ---- hit testing ------------------------------------------------------------------------

class HitTestFixture : public ::testing::Test {
protected:
    // A clean screen.
    void Reset() {
        engine.reset();
        engine = std::make_unique<Engine>();
    }
    Entity* MakeCanvas(int sortOrder, bool raycaster = true) {
        Entity* c = engine->CreateEntity("Canvas");
        c->AddComponent<Canvas>()->sortOrder = sortOrder;
        if (raycaster) c->AddComponent<GraphicRaycaster>();
        return c;
    }
    // A button with an image over the given canvas rectangle.
    Button* MakeButton(Entity* parent, const char* name, Rect r) {
        Entity* e = engine->CreateEntity(name, parent);
        auto* rt = e->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->size = {r.width, r.height};
        e->AddComponent<Image>();
        return e->AddComponent<Button>();
    }
    PointerHit HitAt(Vector2 units) {
        screen = LayoutScreen(*engine, 540, 960);
        return HitTest(screen, units * 0.5f);  // 540 x 960 pixels is half the canvas
    }
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<CanvasLayout> screen;
};

TEST_F(HitTestFixture, TheTopmostWidgetTakesThePress) {
    Entity* low = MakeCanvas(0);
    Entity* high = MakeCanvas(5);
    Entity* later = MakeCanvas(0);  // created last, yet below the sort order 5 canvas
    Button* under = MakeButton(low, "Under", {100, 100, 400, 400});
    Button* over = MakeButton(low, "Over", {300, 300, 400, 400});
    Button* laterOne = MakeButton(later, "Later", {100, 100, 400, 400});
    Button* top = MakeButton(high, "Top", {450, 450, 100, 100});

    EXPECT_EQ(HitAt({150, 450}).control, laterOne);  // same order: the later canvas is on top
    EXPECT_EQ(HitAt({650, 650}).control, over);      // later sibling over earlier
    EXPECT_EQ(HitAt({480, 480}).control, top);       // higher sort order over both
    laterOne->entity().SetActive(false);
    EXPECT_EQ(HitAt({150, 150}).control, under);
    EXPECT_EQ(HitAt({900, 900}).entity, nullptr);
}

TEST_F(HitTestFixture, APressOnALabelBelongsToItsButton) {
    Entity* c = MakeCanvas(0);
    Button* b = MakeButton(c, "Button", {100, 100, 400, 200});
    Entity* label = engine->CreateEntity("Label", &b->entity());
    auto* rt = label->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->size = {0, 0};
    label->AddComponent<Text>()->text = "OK";
    label->AddComponent<Image>()->color = {1, 1, 1, 0.5f};  // catches, but has no control

    PointerHit hit = HitAt({300, 200});
    EXPECT_EQ(hit.entity, label);
    EXPECT_EQ(hit.control, b);
    EXPECT_NEAR(hit.rect.width, 400, 1e-3);  // the button's rectangle, for the release test
}

TEST_F(HitTestFixture, WhatCannotBePressedIsLookedThroughOrBlocks) {
    struct Case {
        const char* what;
        void (*change)(Button& top, Entity& topCanvas);
        bool reachesBelow;  // the button under it gets the press
    };
    const Case cases[] = {
        {"inactive", [](Button& b, Entity&) { b.entity().SetActive(false); }, true},
        {"transparent and without a control",
         [](Button& b, Entity&) {
             b.entity().GetComponent<Image>()->color = Color::clear();
             Destroy(&b);
         },
         true},
        {"its canvas's raycaster disabled",
         [](Button&, Entity& c) { c.GetComponent<GraphicRaycaster>()->SetEnabled(false); }, true},
        {"its canvas has no raycaster",
         [](Button&, Entity& c) { Destroy(c.GetComponent<GraphicRaycaster>()); }, true},
        // A screen-wide effect such as the hit flash must never swallow a press.
        {"a shown image that does not catch the pointer",
         [](Button& b, Entity&) {
             b.entity().GetComponent<Image>()->raycastTarget = false;
             Destroy(&b);
         },
         true},
        // Shown but unusable: it takes nothing and lets nothing through.
        {"not interactable", [](Button& b, Entity&) { b.interactable = false; }, false},
        {"button component disabled", [](Button& b, Entity&) { b.SetEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Entity* below = MakeCanvas(0);
        Entity* above = MakeCanvas(1);
        Button* under = MakeButton(below, "Under", {0, 0, 1080, 1920});
        Button* top = MakeButton(above, "Top", {200, 200, 400, 400});
        c.change(*top, *above);
        engine->RunFrames(1);  // destruction is deferred to the end of a frame
        PointerHit hit = HitAt({400, 400});
        if (c.reachesBelow) {
            EXPECT_EQ(hit.control, under);
        } else {
            EXPECT_EQ(hit.entity, &top->entity());
            EXPECT_EQ(hit.control, nullptr);
        }
    }
}

// Where a widget is said to be drawn is where it takes the press: a popping panel and a
// scrolled list move both alike, and the part of the unscaled rectangle the pop leaves empty
// takes nothing.
TEST_F(HitTestFixture, AButtonTakesThePressWhereItIsDrawn) {
    struct Case {
        const char* what;
        bool inList;
        Vector3 scale;
        Vector2 empty;  // canvas units: inside the button's unscaled place, outside its drawing
    };
    const Case cases[] = {
        {"popping in at half size", false, {0.5f, 0.5f, 1}, {550, 550}},
        {"the second row of a scrolled list", true, {1, 1, 1}, {210, 1250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Entity* canvas = MakeCanvas(0);
        Entity* parent = canvas;
        if (c.inList) {
            parent = engine->CreateEntity("List", canvas);
            auto* rt = parent->AddComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
            rt->anchoredPosition = {200, 1000};
            rt->size = {400, 600};
            auto* list = parent->AddComponent<ScrollList>();
            list->rowHeight = 200;
            list->spacing = 0;
            list->scroll = 100;
            MakeButton(parent, "Row0", {0, 0, 400, 200});
        }
        Button* b = MakeButton(parent, "Button", {200, 200, 400, 400});
        if (c.inList) {
            // Rows enough to scroll by.
            MakeButton(parent, "Row2", {0, 0, 400, 200});
            MakeButton(parent, "Row3", {0, 0, 400, 200});
            auto* rt = b->GetComponent<RectTransform>();
            rt->anchorMin = {0, 0};
            rt->anchorMax = {1, 1};
            rt->anchoredPosition = {};
            rt->size = {};
        }
        b->transform().localScale = c.scale;
        ScreenSpace::SetSize({540, 960});
        std::optional<Rect> drawn = ScreenSpace::DrawnRect(b->entity());
        ASSERT_TRUE(drawn);
        screen = LayoutScreen(*engine, 540, 960);
        EXPECT_EQ(HitTest(screen, drawn->center()).control, b);
        EXPECT_EQ(HitTest(screen, {drawn->x + 1, drawn->y + 1}).control, b);
        EXPECT_NE(HitTest(screen, c.empty * 0.5f).control, b);
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
    }
}

}  // namespace
