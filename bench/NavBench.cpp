// Navigation: building a room's mesh (a 40 x 40 floor with 30 obstacles, target under 20 ms)
// and a frame with 300 agents walking it (half chasing a hero who walks a loop, half
// wandering between random points), reported as per-frame percentiles.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/nav/Navigation.h"

namespace {

// A fixed little generator so every run builds the same room.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : state_(seed) {}
    float Next(float lo, float hi) {
        // Unsigned arithmetic wraps at 2^32, so the overflow here is well defined and gives the
        // same sequence on each run.
        state_ = state_ * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly, so the fraction runs from 0 up to but not including
        // 1. With lo = -17 and hi = 17, a fraction of 0.5 gives 0.
        return lo + (hi - lo) * static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }

private:
    uint32_t state_;
};

NavBuildInput Room40WithObstacles(int count) {
    NavBuildInput in;
    in.boundsMin = {-20, 0, -20};
    in.boundsMax = {20, 0, 20};
    Lcg rng(7);
    for (int i = 0; i < count; ++i) {
        NavObstacle o;
        // A braced list is evaluated left to right, so x is drawn before z. As plain call
        // arguments the order would be up to the compiler, and the room could differ.
        o.center = {rng.Next(-17, 17), 1, rng.Next(-17, 17)};
        // Of 30 obstacles, 10 are circles (i = 2, 5, 8 and so on) and 20 are boxes.
        if (i % 3 == 2) {
            o.shape = NavObstacle::Circle;
            o.radius = rng.Next(0.4f, 1.5f);
        } else {
            o.halfExtents = {rng.Next(0.3f, 2.5f), 1, rng.Next(0.3f, 2.5f)};
            // Only odd boxes draw a yaw, so changing this test also shifts the numbers the later
            // obstacles get.
            o.yawDegrees = i % 2 ? rng.Next(0, 90) : 0;
        }
        in.obstacles.push_back(o);
    }
    return in;
}

void BM_NavRebuildRoom40x40With30Obstacles(benchmark::State& state) {
    Engine engine;
    auto* nav = engine.AddSystem(std::make_unique<NavigationSystem>());
    const NavBuildInput in = Room40WithObstacles(30);
    for (auto _ : state) {
        bool ok = nav->Rebuild(in);
        benchmark::DoNotOptimize(ok);
    }
    if (!nav->hasMesh()) state.SkipWithError("the room did not build");
    state.counters["polygons"] = nav->polygonCount();
}
BENCHMARK(BM_NavRebuildRoom40x40With30Obstacles)->Unit(benchmark::kMillisecond);

// Walks from one random reachable point to the next.
class Wanderer : public PathAgent {
public:
    uint32_t seed = 1;
    void PickNext() {
        // A fresh generator per trip makes the targets depend on this walker's own seed, not on
        // the order in which agents arrive.
        Lcg rng(seed);
        seed = seed * 747796405u + 2891336453u;
        SetDestination({rng.Next(-19, 19), 0, rng.Next(-19, 19)});
    }

protected:
    void OnTargetReached() override { PickNext(); }
};

void BM_NavFrame300Agents(benchmark::State& state) {
    Engine engine;
    auto* nav = engine.AddSystem(std::make_unique<NavigationSystem>());
    if (!nav->Rebuild(Room40WithObstacles(30))) {
        state.SkipWithError("the room did not build");
        return;
    }
    Entity* hero = engine.CreateEntity("hero");
    Lcg rng(11);
    std::vector<PathAgent*> agents;
    for (int i = 0; i < 300; ++i) {
        Entity* e = engine.CreateEntity("enemy");
        e->transform().SetPosition({rng.Next(-19, 19), 0, rng.Next(-19, 19)});
        if (i % 2 == 0) {
            auto* a = e->AddComponent<PathAgent>();
            a->endReachedDistance = 1.5f;
            e->AddComponent<DestinationSetter>()->target = hero;
            agents.push_back(a);
        } else {
            auto* w = e->AddComponent<Wanderer>();
            // The seed must be set first: PickNext reads it, and with the default of 1 the
            // wanderers would share one first target.
            w->seed = static_cast<uint32_t>(i);
            w->PickNext();
            agents.push_back(w);
        }
        agents.back()->maxSpeed = rng.Next(1.5f, 3.5f);
    }
    float angle = 0;
    auto frame = [&] {
        // 0.01 rad on a circle of radius 12 is 0.12 units a frame, or 7.2 a second, above the
        // agents' top speed of 3.5.
        angle += 0.01f;
        hero->transform().SetPosition({12 * std::cos(angle), 0, 12 * std::sin(angle)});
        engine.Frame(1.0f / 60.0f);
    };
    for (int i = 0; i < 120; ++i)  // paths found, crowds formed
        frame();

    std::vector<double> micros;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        frame();
        auto t1 = std::chrono::steady_clock::now();
        double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        micros.push_back(us);
        state.SetIterationTime(us * 1e-6);
    }
    std::sort(micros.begin(), micros.end());
    auto pct = [&](double p) {
        // Relies on the sort above. The rank is truncated: for 1000 samples p99 is 0.99 * 999 =
        // 989.01, so index 989. The empty check keeps size() - 1 from wrapping.
        return micros.empty() ? 0.0 : micros[static_cast<size_t>(p * (micros.size() - 1))];
    };
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    int walking = 0;
    for (auto* a : agents)
        walking += a->velocity().sqrMagnitude() > 0;
    state.counters["walking"] = walking;
}
BENCHMARK(BM_NavFrame300Agents)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
