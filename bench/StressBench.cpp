// The whole engine under load: 300 path-following agents chasing a moving target through the
// stress room while 2000 small bodies bounce around them. One iteration is one headless frame
// (fixed steps, updates, agent movement, contacts). The counters split it into the time inside
// Box2D's step, the agents' movement (Detour corridors and steering) and the rest: the engine's
// own work. Target: p99 frame under 4 ms on one core, and the engine's share under the
// libraries' share.

#include <benchmark/benchmark.h>

#include <chrono>

#include "StressRoom.h"
#include "platform/nav/NavFromPhysics.h"
#include "platform/nav/Navigation.h"

namespace {

class Wander : public Component {
public:
    float t = 0;
    void Update() override {
        t += Time::deltaTime();
        transform().localPosition = {12 * std::cos(t * 0.4f), 0, 12 * std::sin(t * 0.3f)};
    }
};

void BM_StressFrame(benchmark::State& state) {
    Engine engine;
    auto* physics = engine.AddSystem(std::make_unique<PhysicsSystem>());
    auto* nav = engine.AddSystem(std::make_unique<NavigationSystem>());
    stress::BuildRoom(engine, 2000);
    // The bouncing bodies pass through the agents, as shots pass through a crowd they do not
    // hit; kinematic agents would otherwise bulldoze them into one packed heap.
    Physics::IgnoreLayerCollision(11, 14);
    engine.RunFrames(2);
    nav->Rebuild(NavInputFromColliders(Bounds({0, 1, 0}, {40, 4, 40})));
    Entity* target = engine.CreateEntity("Target");
    target->AddComponent<Wander>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> inside(-18.0f, 18.0f);
    for (int i = 0; i < 300; ++i) {
        Entity* e = engine.CreateEntity("Agent");
        e->transform().localPosition = {inside(rng), 0, inside(rng)};
        e->layer = 14;
        auto* rb = e->AddComponent<Rigidbody>();
        rb->isKinematic = true;
        e->AddComponent<CapsuleCollider>()->radius = 0.4f;
        auto* agent = e->AddComponent<PathAgent>();
        agent->maxSpeed = 3.5f;
        e->AddComponent<DestinationSetter>()->target = target;
    }
    for (int i = 0; i < 60; ++i)
        engine.Frame(1.0f / 60);
    std::vector<double> frames, box2d, agents;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double stepBefore = physics->lastStep().solverSeconds;
        engine.Frame(1.0f / 60);
        double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A frame runs zero or one fixed step at this frame time; count Box2D only when it ran.
        double solver =
            physics->lastStep().solverSeconds != stepBefore ? physics->lastStep().solverSeconds : 0;
        state.SetIterationTime(f);
        frames.push_back(f);
        box2d.push_back(solver);
        agents.push_back(nav->lastStepSeconds());
    }
    double sf = 0, sb = 0, sa = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        sf += frames[i];
        sb += box2d[i];
        sa += agents[i];
    }
    state.counters["p50_ms"] = stress::Percentile(frames, 0.50) * 1e3;
    state.counters["p99_ms"] = stress::Percentile(frames, 0.99) * 1e3;
    // Box2D's step alone, over the frames that ran one: when its own p99 stands as far above
    // its p50 as the frame's does, the slow frames are the same work done slower.
    std::vector<double> steps;
    for (double b : box2d)
        if (b > 0) steps.push_back(b);
    state.counters["box2d_p50_ms"] = stress::Percentile(steps, 0.50) * 1e3;
    state.counters["box2d_p99_ms"] = stress::Percentile(steps, 0.99) * 1e3;
    state.counters["box2d_share"] = sb / sf;
    state.counters["agents_share"] = sa / sf;
    state.counters["engine_share"] = (sf - sb - sa) / sf;
}
BENCHMARK(BM_StressFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace
