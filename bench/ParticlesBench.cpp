/*
 * Times the particle simulation alone by calling Simulate directly on 16 or 64 emitters, with no
 * engine frame run.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/fx/Particles.h"

// A busy room: many looping emitters, each kept near its particle cap.
static void BM_ParticleStep(benchmark::State& state) {
    Engine engine;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < state.range(0); ++i) {
        auto* ps = engine.CreateEntity("Emitter")->AddComponent<ParticleSystem>();
        ps->looping = true;
        // 200 a second times a mean life of about 1 s gives some 200 live particles, right at the
        // cap.
        ps->rateOverTime = 200;
        ps->startLifetime = {0.8f, 1.2f};
        ps->gravity = 2;
        ps->orbitalSpeed = 90;
        ps->maxParticles = 200;
        ps->simulationSpace = i % 2 ? SimulationSpace::World : SimulationSpace::Local;
        systems.push_back(ps);
    }
    // 90 steps of 1/60 s make 1.5 s, more than the longest life of 1.2 s, so particles are already
    // expiring when timing starts.
    for (int warm = 0; warm < 90; ++warm)
        for (auto* ps : systems)
            ps->Simulate(1.0f / 60);
    for (auto _ : state) {
        for (auto* ps : systems)
            ps->Simulate(1.0f / 60);
        benchmark::ClobberMemory();
    }
    int64_t particles = 0;
    for (auto* ps : systems)
        particles += ps->particleCount();
    state.counters["particles"] = static_cast<double>(particles);
}
BENCHMARK(BM_ParticleStep)->Arg(16)->Arg(64);
