// Clip synthesis at load: every effect and track the game ships, rendered from its preset or
// note pattern with nothing cached. The boot pays this once; it should stay well under a second.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/audio/Audio.h"
#include "platform/audio/Synth.h"

namespace {

size_t LoadFolderUncached(benchmark::State& state, const char* folder) {
    AudioLibrary::ClearCache();
    std::string error;
    auto clips = AudioLibrary::LoadFolder(folder, error);
    if (clips.empty()) state.SkipWithError(error.c_str());
    size_t samples = 0;
    for (const auto& c : clips)
        samples += c->samples().size();
    return samples;
}

void BM_LoadAllGameClips(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        samples = LoadFolderUncached(state, "sfx");
        samples += LoadFolderUncached(state, "music");
    }
    state.counters["seconds_of_audio"] = static_cast<double>(samples) / kSynthSampleRate;
    AudioLibrary::ClearCache();
}
BENCHMARK(BM_LoadAllGameClips)->Unit(benchmark::kMillisecond);

void BM_LoadEffects(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadFolderUncached(state, "sfx"));
    AudioLibrary::ClearCache();
}
BENCHMARK(BM_LoadEffects)->Unit(benchmark::kMillisecond);

// The dearest voice: a filtered four-note saw chord held for 16 s (items = seconds of sound).
void BM_RenderPadSecond(benchmark::State& state) {
    std::string error;
    auto pattern = ParseMusicPattern(Json::parse(R"({"tempo": 60, "bars": 4, "voices": [
        {"waveform": "saw", "lowpass": 1200, "vibratoRate": 5, "vibratoDepth": 0.1,
         "notes": "C3+E3+G3+B3 1"}]})"),
                                     "bench", error);
    if (!pattern) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderMusicPattern(*pattern).data());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 16);  // seconds
}
BENCHMARK(BM_RenderPadSecond)->Unit(benchmark::kMillisecond);

}  // namespace
