// A list of 5 000 rows scrolled a little every frame: the layout of the screen (and, for bound
// rows, the rebinding of rows that come into sight), per frame.

#include <benchmark/benchmark.h>

#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

// A full-screen canvas holding one list of rows with an icon and a label.
ScrollList* MakeList(Engine& engine) {
    TemplateLibrary::Get().Define("bench/list_row", Json::parse(R"({"name": "Row", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            {"type": "Image"}, {"type": "Button"}],
          "children": [
            {"name": "Icon", "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Image"}]},
            {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})"));
    Entity* canvas = engine.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    Entity* e = engine.CreateEntity("List", canvas);
    auto* rt = e->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->size = {-40, -400};
    auto* list = e->AddComponent<ScrollList>();
    list->rowTemplate = "bench/list_row";
    return list;
}

// Scrolls back and forth about a drag's worth a frame, laying the screen out each time.
void ScrollFrames(benchmark::State& state, Engine& engine, ScrollList* list) {
    LayoutScreen(engine, 1080, 1920);
    engine.RunFrames(1);
    float step = 37;
    size_t nodes = 0;
    for (auto _ : state) {
        list->ScrollBy(step, list->viewHeight());
        if (list->scroll <= 0 || list->scroll >= list->contentHeight() - list->viewHeight())
            step = -step;
        auto screen = LayoutScreen(engine, 1080, 1920);
        nodes = screen[0].nodes.size();
        benchmark::DoNotOptimize(screen);
    }
    state.counters["nodes"] = double(nodes);
}

void BM_ScrollListOf5000RowsPerFrame(benchmark::State& state) {
    Engine engine;
    ScrollList* list = MakeList(engine);
    list->SetItems(5000, [](Entity& row, int item) {
        row.transform().children()[1]->GetComponent<Text>()->text = std::to_string(item);
    });
    ScrollFrames(state, engine, list);
}
BENCHMARK(BM_ScrollListOf5000RowsPerFrame)->Unit(benchmark::kMicrosecond);

// The same 5 000 rows made as plain children, for comparison: every row is an entity the
// layout walks past each frame.
void BM_ScrollListOf5000PlainRowsPerFrame(benchmark::State& state) {
    Engine engine;
    ScrollList* list = MakeList(engine);
    for (int i = 0; i < 5000; ++i)
        list->AddRow();
    ScrollFrames(state, engine, list);
}
BENCHMARK(BM_ScrollListOf5000PlainRowsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
