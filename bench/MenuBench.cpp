// A frame of the menu with the hub open, as the bot spends it while it waits for energy: one
// headless frame, the screen laid out for a tap and the tap's hit test.

#include <benchmark/benchmark.h>

#include "GameBench.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"

namespace {

void BM_MenuFrameWithHub(benchmark::State& state) {
    Engine engine;
    std::string error;
    if (!gamebench::Boot(engine, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.LoadSceneNow("Menu");
    engine.RunFrames(10);
    Entity* start = engine.Find("Canvas/StartButton");
    if (!engine.Find("Canvas/Hub") || !start) {
        state.SkipWithError("the menu has no hub");
        return;
    }
    Vector2 size = ScreenSpace::Size();
    size_t nodes = 0;
    for (auto _ : state) {
        engine.RunFrames(1);
        std::optional<Rect> r = ScreenSpace::DrawnRect(*start);
        auto screen = LayoutScreen(engine, size.x, size.y);
        PointerHit hit = HitTest(screen, r ? r->center() : Vector2{size.x / 2, size.y / 2});
        benchmark::DoNotOptimize(hit);
        nodes = 0;
        for (const CanvasLayout& c : screen)
            nodes += c.nodes.size();
    }
    state.counters["entities"] = double(engine.entityCount());
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_MenuFrameWithHub)->Unit(benchmark::kMicrosecond);

}  // namespace
