// Engine hot paths: instantiating a template, a frame of many updating components, and
// resuming many waiting sequences.

#include <benchmark/benchmark.h>

#include "platform/engine/Api.h"

namespace {

class Ticker : public Component {
public:
    int ticks = 0;
    float speed = 1;
    void Update() override { ticks += 1; }
};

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

}  // namespace
