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

#include "StressRoom.h"
#include "platform/engine/Api.h"
#include "platform/physics/Physics.h"

namespace {

using stress::BuildRoom;
using stress::HitCounter;
using stress::Percentile;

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
