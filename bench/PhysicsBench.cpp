// The physics stress scene: small dynamic bodies bouncing in a 40 x 40 walled room with 30
// obstacles. The time of a benchmark iteration is one physics step (the system's FixedStep:
// sync, Box2D's Step, write-back, contact bookkeeping and callbacks); the counters give its
// p50 and p99 and the share of it spent inside Box2D's Step. Target: p99 well under 4 ms for
// 2000 bodies on one core.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/physics/Physics.h"

namespace {

// Counts contact callbacks, as a game component listening for hits would.
class HitCounter : public Component {
public:
    static inline long hits = 0;
    void OnCollisionEnter(const Collision& c) override {
        hits += static_cast<long>(c.contacts.size());
    }
};

Entity* StaticBox(Engine& engine, Vector3 at, Vector3 size, int layer) {
    Entity* e = engine.CreateEntity("Wall");
    e->transform().localPosition = at;
    e->layer = layer;
    e->AddComponent<BoxCollider>()->size = size;
    return e;
}

void BuildRoom(Engine& engine, int bodies) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> inside(-19.0f, 19.0f), unit(0, 1);
    const float h = 2;
    StaticBox(engine, {0, 1, 20.5f}, {42, h, 1}, 9);
    StaticBox(engine, {0, 1, -20.5f}, {42, h, 1}, 9);
    StaticBox(engine, {20.5f, 1, 0}, {1, h, 42}, 9);
    StaticBox(engine, {-20.5f, 1, 0}, {1, h, 42}, 9);
    for (int i = 0; i < 30; ++i) {
        Vector3 at{inside(rng), 1, inside(rng)};
        if (i % 2) {
            StaticBox(engine, at, {0.5f + 2 * unit(rng), h, 0.5f + 2 * unit(rng)}, 9)
                ->transform()
                .localRotation = Quaternion::Euler(0, 360 * unit(rng), 0);
        } else {
            Entity* e = engine.CreateEntity("Pillar");
            e->transform().localPosition = at;
            e->layer = 9;
            e->AddComponent<CapsuleCollider>()->radius = 0.3f + unit(rng);
        }
    }
    for (int i = 0; i < bodies; ++i) {
        Entity* e = engine.CreateEntity("Ball");
        e->transform().localPosition = {inside(rng), 0.5f, inside(rng)};
        e->layer = 11;
        auto* shape = e->AddComponent<SphereCollider>();
        shape->radius = 0.15f;
        shape->bounciness = 1;
        shape->friction = 0;
        auto* rb = e->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->angularDrag = 0;
        float angle = 2 * kPi * unit(rng), speed = 3 + 5 * unit(rng);
        rb->velocity = {speed * std::cos(angle), 0, speed * std::sin(angle)};
        e->AddComponent<HitCounter>();
    }
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

void BM_PhysicsStressStep(benchmark::State& state) {
    Engine engine;
    auto* physics = engine.AddSystem(std::make_unique<PhysicsSystem>());
    BuildRoom(engine, static_cast<int>(state.range(0)));
    const float dt = engine.time().fixedDeltaTime;
    for (int i = 0; i < 100; ++i)  // settle the overlaps of the random start
        engine.Frame(dt);
    HitCounter::hits = 0;
    std::vector<double> totals, solver;
    totals.reserve(4096);
    solver.reserve(4096);
    for (auto _ : state) {
        engine.Frame(dt);  // exactly one physics step per frame
        const auto& t = physics->lastStep();
        state.SetIterationTime(t.totalSeconds);
        totals.push_back(t.totalSeconds);
        solver.push_back(t.solverSeconds);
    }
    double sumTotal = 0, sumSolver = 0;
    for (size_t i = 0; i < totals.size(); ++i) {
        sumTotal += totals[i];
        sumSolver += solver[i];
    }
    state.counters["p50_ms"] = Percentile(totals, 0.50) * 1e3;
    state.counters["p99_ms"] = Percentile(totals, 0.99) * 1e3;
    state.counters["box2d_share"] = sumTotal > 0 ? sumSolver / sumTotal : 0;
    state.counters["hits_per_step"] =
        totals.empty() ? 0
                       : static_cast<double>(HitCounter::hits) / static_cast<double>(totals.size());
}
BENCHMARK(BM_PhysicsStressStep)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

}  // namespace
