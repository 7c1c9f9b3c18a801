// The UI pass of a list of rows that each show a profile picture (a 96 x 96 picture in a row's
// square, as the leaderboard's rows do), on this machine's GL under SDL's offscreen driver.
// One iteration is one whole frame: drawing and swap, the UI pass waited for to its end. The
// counters give its percentiles and the frame's draw calls and vertices.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "StressRoom.h"
#include "platform/engine/Api.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Widgets.h"

namespace {

std::shared_ptr<const ImagePixels> Portrait(int seed) {
    auto p = std::make_shared<ImagePixels>();
    p->width = p->height = 96;
    p->rgba.resize(96 * 96 * 4);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            uint8_t* px = &p->rgba[(size_t(y) * 96 + x) * 4];
            px[0] = uint8_t(x * 2 + seed * 40);
            px[1] = uint8_t(y * 2);
            px[2] = uint8_t((x ^ y) + seed * 17);
            px[3] = 255;
        }
    return p;
}

// range(0): rows on screen.
void BM_RenderPictureRows(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    WindowOptions wo;
    wo.vsync = false;
    wo.fitDisplay = false;
    auto window = Window::Open(wo, error);
    if (!window) return state.SkipWithError(error.c_str());
    auto engine = std::make_unique<Engine>();
    RenderSystem* renderer = engine->AddSystem(RenderSystem::Create(*window, error));
    if (!renderer) return state.SkipWithError(error.c_str());
    renderer->measurePasses = true;
    Entity* canvas = engine->CreateEntity("Canvas");
    canvas->AddComponent<Canvas>();
    const int rows = int(state.range(0));
    for (int i = 0; i < rows; ++i) {
        Entity* row = engine->CreateEntity("Row", canvas);
        auto* rt = row->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {40, 1800 - 130.0f * float(i + 1)};
        rt->size = {1000, 110};
        row->AddComponent<Image>()->color = {0.17f, 0.2f, 0.28f, 1};
        Entity* photo = engine->CreateEntity("Photo", row);
        auto* prt = photo->AddComponent<RectTransform>();
        prt->anchorMin = prt->anchorMax = prt->pivot = {0, 0};
        prt->anchoredPosition = {110, 10};
        prt->size = {90, 90};
        photo->AddComponent<Image>()->pixels = Portrait(i);
        Entity* name = engine->CreateEntity("Name", row);
        name->AddComponent<RectTransform>()->size = {400, 80};
        name->AddComponent<Text>()->text = "Player " + std::to_string(i + 1);
    }
    std::vector<double> ui;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        window->PumpEvents(*engine);
        engine->Frame(1.0f / 60);
        window->Present(0);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        ui.push_back(renderer->stats().uiMs);
    }
    const RenderStats& s = renderer->stats();
    state.counters["ui_p50_ms"] = stress::Percentile(ui, 0.50);
    state.counters["ui_p99_ms"] = stress::Percentile(ui, 0.99);
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["vertices"] = double(s.vertices);
    engine.reset();
}
BENCHMARK(BM_RenderPictureRows)->Arg(12)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
