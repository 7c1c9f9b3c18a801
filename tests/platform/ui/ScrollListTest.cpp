#include <gtest/gtest.h>

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiPointer.h"
#include "platform/ui/Widgets.h"

namespace {

// A list 400 units tall at (100, 1000) on a 540 x 960 window (two canvas units a pixel), rows
// 150 tall and 10 apart, each row a button with a label, bound to `items` items.
class BoundListFixture : public ::testing::Test {
protected:
    static constexpr float kW = 540, kH = 960;

    void SetUp() override {
        TemplateLibrary::Get().Define("test/list_row",
                                      Json::parse(R"({"name": "Row", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                {"type": "Image"}, {"type": "Button"}],
              "children": [{"name": "Label", "components": [{"type": "Text"}]}]})"));
        Entity* canvas = engine.CreateEntity("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        Entity* e = engine.CreateEntity("List", canvas);
        auto* rt = e->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {100, 1000};
        rt->size = {600, 400};
        e->AddComponent<Image>();
        list = e->AddComponent<ScrollList>();
        list->rowTemplate = "test/list_row";
        list->rowHeight = 150;
        list->spacing = 10;
    }
    void TearDown() override { Input::SetKey(KeyCode::Down, false); }

    void Bind(int items) {
        list->SetItems(items, [this](Entity& row, int item) {
            ++binds;
            row.transform().children()[0]->GetComponent<Text>()->text = std::to_string(item);
        });
    }
    // The items laid out, in order, as their rows' labels say.
    std::vector<int> Shown() {
        std::vector<int> out;
        for (const auto& c : LayoutScreen(engine, kW, kH))
            for (const auto& n : c.nodes)
                if (n.entity->name == "Row") {
                    EXPECT_TRUE(n.clipped);
                    EXPECT_EQ(n.clip, (Rect{100, 1000, 600, 400}));
                    out.push_back(list->ItemOf(*n.entity));
                    EXPECT_EQ(n.entity->transform().children()[0]->GetComponent<Text>()->text,
                              std::to_string(out.back()));
                }
        std::sort(out.begin(), out.end());
        return out;
    }
    void Frame() {
        LayoutScreen(engine, kW,
                     kH);  // the window lays out every frame; so the list learns its height
        engine.RunFrames(1);
    }

    Engine engine;
    ScrollList* list = nullptr;
    int binds = 0;
};

TEST_F(BoundListFixture, ThousandsOfItemsShowThroughAScreenfulOfRows) {
    Bind(5000);
    Frame();
    // 400 units at 160 a row: parts of four rows can be in sight at once.
    int made = 0;
    for (Entity* child : list->transform().children())
        made += child->name == "Row" ? 1 : 0;
    EXPECT_EQ(made, 4);
    struct Case {
        float scrollBy;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {0, {0, 1, 2}},
        {160 * 50 + 80, {50, 51, 52}},  // half of item 50 above the top edge, 52 cut at the bottom
        {1e9f, {4997, 4998, 4999}},     // the last item rests on the bottom edge
        {-1e9f, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrollBy);
        list->ScrollBy(c.scrollBy, 400);
        EXPECT_EQ(Shown(), c.shown);
    }
    EXPECT_FLOAT_EQ(list->contentHeight(), 5000 * 150 + 4999 * 10);

    // Rebinding is only for rows that come to show another item.
    binds = 0;
    list->ScrollBy(160, 400);
    EXPECT_EQ(binds, 1);
}

TEST_F(BoundListFixture, FewerItemsHideTheSpareRowsAndPullTheScrollBack) {
    Bind(40);
    Frame();
    list->ScrollBy(1e9f, 400);
    Bind(2);
    EXPECT_FLOAT_EQ(list->scroll, 0);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));
    Bind(0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(list->RowOf(0), nullptr);
}

TEST_F(BoundListFixture, WheelDragAndHeldDownKeyScrollAndAPressReachesTheRightItem) {
    Bind(100);
    Frame();
    UiPointer pointer;
    auto screen = LayoutScreen(engine, kW, kH);
    pointer.Wheel(screen, {200, 600}, -2);  // two notches toward the reader: one row on
    EXPECT_FLOAT_EQ(list->scroll, 160);
    EXPECT_EQ(Shown().front(), 1);

    screen = LayoutScreen(engine, kW, kH);
    pointer.Down(engine, screen, {200, 550}, kW, kH);
    pointer.Move(screen, {200, 630});  // 160 units up
    pointer.Up(screen, {200, 630});
    EXPECT_FLOAT_EQ(list->scroll, 320);

    Input::SetKey(KeyCode::Down, true);
    engine.RunFrames(30);  // half a second at 1800 units a second
    Input::SetKey(KeyCode::Down, false);
    EXPECT_NEAR(list->scroll, 320 + 900, 1);

    // A tap at the top row lands on the item it shows.
    list->ScrollTo(42);
    Entity* row = list->RowOf(42);
    ASSERT_NE(row, nullptr);
    int pressed = -1;
    row->GetComponent<Button>()->AddListener([&] { pressed = list->ItemOf(*row); });
    screen = LayoutScreen(engine, kW, kH);
    for (const auto& c : screen)
        for (const auto& n : c.nodes)
            if (n.entity == row) {
                Vector2 at = c.space.ToPixels(n.rect.center());
                pointer.Down(engine, screen, at, kW, kH);
                pointer.Up(screen, at);
            }
    EXPECT_EQ(pressed, 42);
}

}  // namespace
