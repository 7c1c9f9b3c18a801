// The renderer on this machine's GL (Mesa's software rasteriser under SDL's offscreen driver,
// or a virtual X display when DISPLAY is set): the real game booted into its first room, then
// crowded with 60 enemies carrying bars over their heads, 150 glowing shots, 40 rising damage
// numbers and six looping particle effects. One iteration is one whole frame: game frame,
// drawing, swap. The counters give the frame's percentiles and what the two drawing passes
// cost, each waited for to the end (glFinish) so the software rasteriser's threads count.
// Target: the renderer adds under 4 ms at p99. The counts (draw calls, GL state changes and
// vertices of the last frame) are the same on any machine.
//
// VIALCASTER_BENCH_PNG=DIR also writes the crowded room and the level-up choice as PNGs there.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "StressRoom.h"
#include "app/GameApp.h"
#include "app/HeadlessAnswerer.h"
#include "core/AppManager.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Services.h"
#include "platform/fx/Particles.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/ui/Widgets.h"
#include "ui/GUI_LevelUpSkills.h"

namespace {

// Walks in a slow circle, as a crowd in a fight keeps moving.
class Circler : public Component {
public:
    Vector3 centre;
    float radius = 1, speed = 1, phase = 0, height = 0;
    void Update() override {
        phase += speed * Time::deltaTime();
        transform().localPosition =
            centre + Vector3{radius * std::cos(phase), height, radius * std::sin(phase)};
    }
};

// Rises and starts again, like a damage number.
class Riser : public Component {
public:
    Vector3 start;
    float t = 0;
    void Update() override {
        t = std::fmod(t + Time::deltaTime(), 0.8f);
        transform().localPosition = start + Vector3{0, 2 * t, 0};
    }
};

Entity* Mesh(Engine& e, Entity* parent, MeshShape shape, Vector3 size, Color c, Vector3 at = {}) {
    Entity* m = e.CreateEntity("Mesh", parent);
    m->transform().localPosition = at;
    auto* r = m->AddComponent<MeshRenderer>();
    r->mesh = shape;
    r->size = size;
    r->material.color = c;
    return m;
}

struct Game {
    std::unique_ptr<Window> window;
    std::unique_ptr<Engine> engine;
    RenderSystem* renderer = nullptr;
    std::string error;

    bool Start() {
        const char* display = std::getenv("DISPLAY");
        if (!(display && *display)) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        AppManager::ResetToInitialValues();
        DataAssets::Clear();
        TemplateLibrary::Get().ClearCache();
        Services::SetStore(MakeMemorySettingsStore());
        Services::SetSocial(std::make_shared<LocalSocialSdk>(Json::object()));
        if (!GameApp::LoadConfig(std::nullopt, error)) return false;
        WindowOptions wo;
        wo.vsync = false;
        wo.fitDisplay = false;
        window = Window::Open(wo, error);
        if (!window) return false;
        engine = std::make_unique<Engine>();
        GameApp::InstallSystems(*engine, true);
        engine->AddSystem(std::make_unique<HeadlessAnswerer>("No"));
        if (!GameApp::InstallBuildList(*engine, error)) return false;
        auto r = RenderSystem::Create(*window, error);
        if (!r) return false;
        renderer = engine->AddSystem(std::move(r));
        engine->LoadSceneNow("Boot");
        if (!engine->RunUntil([&] { return engine->activeSceneName() == "Game"; }, 10)) {
            error = "the game did not reach its first room";
            return false;
        }
        engine->RunFrames(10);
        return true;
    }
    ~Game() {
        engine.reset();
        window.reset();
        Services::Reset();
    }

    void Crowd() {
        Engine& e = *engine;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> x(-6, 6), z(-11, 11), u(0, 1);
        Entity* canvas = e.FindWithTag("canvasmain");
        for (int i = 0; i < 60; ++i) {
            Entity* enemy = e.CreateEntity("Enemy");
            auto* c = enemy->AddComponent<Circler>();
            c->centre = {x(rng), 0, z(rng)};
            c->radius = 0.5f + u(rng);
            c->speed = 0.5f + u(rng);
            Mesh(e, enemy, MeshShape::Capsule, {0.9f, 1.3f, 0.9f}, {0.75f, 0.25f, 0.2f, 1},
                 {0, 0.65f, 0});
            Mesh(e, enemy, MeshShape::Sphere, {0.3f, 0.3f, 0.3f}, {1, 0.9f, 0.3f, 1},
                 {0, 1.0f, 0.4f});
            Entity* bar = e.CreateEntity("Bar", enemy);
            bar->transform().localPosition = {0, 2, 0};
            auto* s = bar->AddComponent<Slider>();
            s->value = u(rng);
            s->fillColor = {0.9f, 0.2f, 0.2f, 1};
            Entity* hp = e.CreateEntity("HP", bar);
            hp->AddComponent<Text>()->text = std::to_string(int(s->value * 300));
        }
        for (int i = 0; i < 150; ++i) {
            Entity* shot =
                Mesh(e, nullptr, MeshShape::Sphere, {0.35f, 0.35f, 0.35f}, {1, 0.5f, 0.1f, 1});
            auto* look = shot->GetComponent<MeshRenderer>();
            look->material.emission = {0.8f, 0.3f, 0, 1};
            look->castShadow = false;  // as the game's shots
            auto* c = shot->AddComponent<Circler>();
            c->centre = {x(rng), 0, z(rng)};
            c->radius = 1 + 3 * u(rng);
            c->speed = 3 + 3 * u(rng);
            c->height = 0.8f;
        }
        for (int i = 0; i < 40; ++i) {
            Entity* n = e.CreateEntity("DamageText", canvas);
            auto* t = n->AddComponent<Text>();
            t->text = std::to_string(100 + i * 7);
            t->color = i % 3 ? Color{1, 0.2f, 0.2f, 1} : Color{1, 1, 1, 1};
            t->fontSize = i % 5 ? 36 : 72;
            auto* r = n->AddComponent<Riser>();
            r->start = {x(rng), 2.5f, z(rng)};
            r->t = u(rng);
        }
        for (int i = 0; i < 6; ++i) {
            Entity* fx = e.CreateEntity("Effect");
            fx->transform().localPosition = {x(rng), 0.5f, z(rng)};
            auto* ps = fx->AddComponent<ParticleSystem>();
            ps->looping = true;
            ps->rateOverTime = 60;
            ps->startLifetime = {0.6f, 1.2f};
            ps->startSpeed = {1, 3};
            ps->startSize = {0.15f, 0.35f};
            ps->startColor = {1, 0.7f, 0.2f, 1};
            ps->endColor = {1, 0.2f, 0.1f, 0};
            ps->maxParticles = 100;
            ps->Play();
        }
        e.RunFrames(60);
    }

    void Png(const std::string& name) {
        const char* dir = std::getenv("VIALCASTER_BENCH_PNG");
        if (!dir || !*dir) return;
        engine->Frame(1.0f / 60);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        std::string err;
        if (!window->ReadPixels(rgba, w, h) ||
            !WritePng(std::string(dir) + "/" + name + ".png", rgba, w, h, err))
            std::fprintf(stderr, "cannot write %s: %s\n", name.c_str(), err.c_str());
        window->Present(0);
    }
};

// range(0): 0 draws nothing (the game's own frame, the baseline), 1 draws the frame as the
// game does, 2 waits for each pass to finish to tell the world's cost from the UI's.
void BM_RenderBusyRoom(benchmark::State& state) {
    Game g;
    if (!g.Start()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    g.Crowd();
    const int mode = int(state.range(0));
    if (mode == 1) g.Png("busy_room");
    g.renderer->drawWorld = mode > 0;
    g.renderer->measurePasses = mode == 2;
    std::vector<double> frames, world, ui;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        g.window->PumpEvents(*g.engine);
        g.engine->Frame(1.0f / 60);
        g.window->Present(0);
        double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(f);
        frames.push_back(f * 1e3);
        world.push_back(g.renderer->stats().worldMs);
        ui.push_back(g.renderer->stats().uiMs);
    }
    const RenderStats& s = g.renderer->stats();
    state.counters["frame_p50_ms"] = stress::Percentile(frames, 0.50);
    state.counters["frame_p99_ms"] = stress::Percentile(frames, 0.99);
    if (mode == 2) {
        state.counters["world_p50_ms"] = stress::Percentile(world, 0.50);
        state.counters["world_p99_ms"] = stress::Percentile(world, 0.99);
        state.counters["ui_p50_ms"] = stress::Percentile(ui, 0.50);
        state.counters["ui_p99_ms"] = stress::Percentile(ui, 0.99);
    }
    if (mode > 0) {
        state.counters["meshes"] = s.meshes;
        state.counters["particles"] = s.particles;
        state.counters["widgets"] = s.widgets;
        state.counters["draw_calls"] = s.drawCalls;
        state.counters["state_changes"] = s.stateChanges;
        state.counters["vertices"] = double(s.vertices);
    }
    state.SetLabel(std::string(mode == 0   ? "no drawing"
                               : mode == 1 ? "drawn"
                                           : "passes timed") +
                   ", " + std::to_string(g.window->width()) + "x" +
                   std::to_string(g.window->height()));

    // The level-up choice over the same room, for a look at the panels.
    auto* choice = g.engine->FindObjectOfType<GUI_LevelUpSkills>();
    if (mode == 1 && choice) {
        choice->levelsGained = 1;
        choice->DoActivate();
        g.engine->RunFrames(2);
        g.Png("level_up");
    }
}
BENCHMARK(BM_RenderBusyRoom)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

}  // namespace
