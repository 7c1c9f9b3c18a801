// A crowded room in the real "Game" scene: 60 enemies of the five minion kinds from their real
// templates, chasing, wandering, burrowing and shooting at a hero who keeps walking a circle
// and cannot be hurt and never fires, so the shots keep coming. One iteration is one headless
// frame: behaviour timers, attack sequences, path agents, enemy shots and lobs, contacts and
// animators. Target: p99 under 4 ms on one core.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "GameBench.h"
#include "StressRoom.h"
#include "app/GameApp.h"
#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "enemies/Projectile_Enemy.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/input/Joystick.h"
#include "platform/sdk/SocialSdk.h"
#include "run/LevelManager.h"

namespace {

const char* const kKinds[] = {"walker", "ranged", "pollenator", "beetsaber", "creeper"};

Json CrowdRoom() {
    Json spawns = Json::array();
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 10; ++col) {
            int i = row * 10 + col;
            spawns.push_back({{"name", "P" + std::to_string(i)},
                              {"position", {-9.0 + 2.0 * col, 0, 4.0 + 2.4 * row}},
                              {"components",
                               {{{"type", "SpawnPoint"},
                                 {"fixedSpawnTargetTemplate",
                                  std::string("templates/enemies/") + kKinds[i % 5]}}}}});
        }
    return gamebench::Arena("Crowd", spawns);
}

void BM_EnemyCrowd(benchmark::State& state) {
    Engine engine;
    std::string error;
    if (!gamebench::Boot(engine, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    TemplateLibrary::Get().Define("bench/crowd", CrowdRoom());
    World& w = GameDataManager::instance->worldLevelsData->worldList[0];
    w.roomType = {RoomType::Normal, RoomType::Normal};
    w.levelList = {{true, RoomType::Normal, "bench/crowd"}};
    AppManager::selectedWorldIndex = 0;
    AppManager::currentLevelRoomIndex = 1;
    engine.LoadSceneNow("Game");
    // Every shot is dodged: the hero lives and the crowd keeps attacking.
    AppManager::playerCurrentDodgeChance = 100;
    AppManager::playerCurrentAttackDamage = 0;
    AppManager::playerCurrentAttackInterval = 1e6f;  // and holds its fire
    float t = 0;
    auto walk = [&] {
        t += 1.0f / 60;
        if (auto* stick = engine.FindObjectOfType<VirtualJoystick>())
            stick->SetAxes(std::cos(t * 0.8f), std::sin(t * 0.8f));
        engine.Frame(1.0f / 60);
    };
    for (int i = 0; i < 240; ++i)
        walk();  // four seconds: every kind has attacked

    std::vector<double> frames;
    size_t shots = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        walk();
        double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(f);
        frames.push_back(f);
        shots = std::max(shots, engine.FindObjectsOfType<Projectile_Enemy_Normal>().size());
    }
    state.counters["p50_ms"] = stress::Percentile(frames, 0.50) * 1e3;
    state.counters["p99_ms"] = stress::Percentile(frames, 0.99) * 1e3;
    state.counters["max_shots"] = static_cast<double>(shots);
    state.counters["enemies"] =
        static_cast<double>(engine.FindObjectsOfType<EnemyAI_Basic>().size());
    Services::Reset();
}
BENCHMARK(BM_EnemyCrowd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1500);

}  // namespace
