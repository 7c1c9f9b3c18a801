// A list of 5 000 bound rows scrolled a little every frame: the layout of the screen and the
// rebinding of rows that come into sight, per frame.

#include <benchmark/benchmark.h>

#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

void DefineRow() {
    TemplateLibrary::Get().Define("bench/list_row", Json::parse(R"({"name": "Row", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
            {"type": "Image"}, {"type": "Button"}],
          "children": [
            {"name": "Icon", "components": [{"type": "RectTransform", "size": [100, 100]}, {"type": "Image"}]},
            {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]})"));
}

void BM_ScrollListOf5000RowsPerFrame(benchmark::State& state) {
    DefineRow();
    Engine engine;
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
    list->SetItems(5000, [](Entity& row, int item) {
        row.transform().children()[1]->GetComponent<Text>()->text = std::to_string(item);
    });
    LayoutScreen(engine, 1080, 1920);
    engine.RunFrames(1);
    float step = 37;  // about a drag's worth a frame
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
BENCHMARK(BM_ScrollListOf5000RowsPerFrame)->Unit(benchmark::kMicrosecond);

// The same 5 000 rows made as plain children, for comparison: every row is an entity the
// layout walks past each frame.
void BM_ScrollListOf5000PlainRowsPerFrame(benchmark::State& state) {
    DefineRow();
    Engine engine;
    Entity* canvas = engine.CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    Entity* e = engine.CreateEntity("List", canvas);
    auto* rt = e->AddComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->size = {-40, -400};
    auto* list = e->AddComponent<ScrollList>();
    list->rowTemplate = "bench/list_row";
    for (int i = 0; i < 5000; ++i)
        list->AddRow();
    LayoutScreen(engine, 1080, 1920);
    float step = 37;
    for (auto _ : state) {
        list->ScrollBy(step, list->viewHeight());
        if (list->scroll <= 0 || list->scroll >= list->contentHeight() - list->viewHeight())
            step = -step;
        benchmark::DoNotOptimize(LayoutScreen(engine, 1080, 1920));
    }
}
BENCHMARK(BM_ScrollListOf5000PlainRowsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
