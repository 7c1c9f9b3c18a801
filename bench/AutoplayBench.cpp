// How fast the headless bot plays: game seconds per wall second over whole runs, measured on
// the real program so nothing the player's build does is left out. Target: at least 100x.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/json/Json.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

void BM_AutoplaySpeed(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    int runs = 0;
    int seed = 1;
    for (auto _ : state) {
        TempDir dir;
        // Runs only: the tutorial is a different pace and plays once per save.
        std::string skipTutorial = std::string(VIALCASTER_BINARY) +
                                   " store set istutorialcleared true --type string --data-dir " +
                                   dir.path() + " >/dev/null 2>&1";
        if (std::system(skipTutorial.c_str()) != 0) {
            state.SkipWithError("cannot prepare the data directory");
            return;
        }
        std::string cmd = std::string(VIALCASTER_BINARY) +
                          " --headless --autoplay --runs 1 --seed " + std::to_string(seed++) +
                          " --data-dir " + dir.path() + " 2>/dev/null";
        auto start = std::chrono::steady_clock::now();
        const std::string out = RunCommand(cmd).out;
        wallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            Json line = Json::parse(out.substr(at, end - at), nullptr, false);
            if (line.is_object() && line.contains("gameSeconds")) {
                gameSeconds += line["gameSeconds"].get<double>();
                ++runs;
            }
            at = end + 1;
        }
    }
    if (runs == 0) {
        state.SkipWithError("the bot reported no run");
        return;
    }
    state.counters["runs"] = runs;
    state.counters["gameSeconds"] = gameSeconds;
    state.counters["speedup"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_AutoplaySpeed)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
