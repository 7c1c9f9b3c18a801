// Engine hot paths: instantiating a template, a frame of many updating components, resuming
// many waiting sequences, and finding the few components of a type in a big world.

#include <benchmark/benchmark.h>

#include "platform/engine/Api.h"

namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    float speed = 1;
    void Update() override { ticks += 1; }
};

class Rare : public Component {};
class Absent : public Component {};

class Waiter : public Component {
public:
    long resumes = 0;
    Sequence Loop() {
        for (;;) {
            co_await NextFrame();
            ++resumes;
        }
    }
};

}  // namespace

VC_REGISTER_COMPONENT(Ticker) {
    return ComponentDef<Ticker>("Bench_Ticker").Field("speed", &Ticker::speed);
}

namespace {

void BM_InstantiateTemplateOfTenComponents(benchmark::State& state) {
    Engine engine;
    Json comps = Json::array();
    for (int i = 0; i < 10; ++i)
        comps.push_back({{"type", "Bench_Ticker"}, {"speed", i}});
    TemplateLibrary::Get().Define("bench/ten", Json{{"name", "Ten"}, {"components", comps}});
    std::string err;
    auto node = TemplateLibrary::Get().Load("bench/ten", err);
    std::vector<Entity*> made;
    made.reserve(1024);
    for (auto _ : state) {
        made.push_back(InstantiateNode(engine, node, nullptr, nullptr, nullptr));
        if (made.size() == 1024) {
            state.PauseTiming();
            for (Entity* e : made)
                engine.Destroy(e);
            engine.RunFrames(1);
            made.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateTemplateOfTenComponents);

void BM_FrameWithTenThousandUpdates(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 1000; ++i) {
        Entity* e = engine.CreateEntity("e");
        for (int k = 0; k < 10; ++k)
            e->AddComponent<Ticker>();
    }
    engine.RunFrames(2);  // starts done
    for (auto _ : state)
        engine.Frame(1.0f / 60.0f);
    state.counters["components"] = 10000;
}
BENCHMARK(BM_FrameWithTenThousandUpdates)->Unit(benchmark::kMicrosecond);

void BM_ResumeTenThousandSequences(benchmark::State& state) {
    Engine engine;
    auto* w = engine.CreateEntity("w")->AddComponent<Waiter>();
    for (int i = 0; i < 10000; ++i)
        w->StartSequence(w->Loop());
    engine.RunFrames(1);
    long before = w->resumes;
    for (auto _ : state)
        engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(w->resumes - before);  // items/s gives the cost per resume
}
BENCHMARK(BM_ResumeTenThousandSequences)->Unit(benchmark::kMicrosecond);

// A room's worth of entities (5 000, 4 components each) and three of the type looked for, as
// the bot looks for a panel or a boss among the crowd; and a type that is not there at all.
void BM_FindObjectsOfTypeAmongFiveThousand(benchmark::State& state) {
    Engine engine;
    for (int i = 0; i < 5000; ++i) {
        Entity* e = engine.CreateEntity("e");
        for (int k = 0; k < 4; ++k)
            e->AddComponent<Ticker>();
        if (i % 2000 == 1000) e->AddComponent<Rare>();
    }
    engine.RunFrames(1);
    size_t found = 0;
    for (auto _ : state) {
        found = engine.FindObjectsOfType<Rare>().size();
        benchmark::DoNotOptimize(engine.FindObjectOfType<Absent>());
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindObjectsOfTypeAmongFiveThousand)->Unit(benchmark::kMicrosecond);

}  // namespace
