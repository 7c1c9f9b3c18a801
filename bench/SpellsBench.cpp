// A volley storm in the real "Game" scene: the hero with 3 front, 3 diagonal, 3 side and 3 rear
// shots and 4 volleys per attack (72 projectiles every 0.8 s) against 50 enemies that do not
// die, for several slot pairs. One iteration is one headless frame: physics, contacts, every
// hit's handlers, splashes, bounces, particles and sounds. Target: p99 under 2 ms on one core.

#include <benchmark/benchmark.h>

#include <chrono>

#include "GameBench.h"
#include "StressRoom.h"
#include "app/GameApp.h"
#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "enemies/Enemy_Health.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/sdk/SocialSdk.h"
#include "player/Projectile_Player_Normal.h"
#include "run/LevelManager.h"

namespace {

// Fifty spawn points in 10 columns and 5 rows, 2 units apart: x runs from -9 to 9 and z from 2 to
// 10. Row 4, column 9 gives "P49" at (9, 0, 10). Each names "bench/enemy", so that template has to
// be defined before a scene using this room loads.
Json StormRoom() {
    Json spawns = Json::array();
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 10; ++col)
            spawns.push_back(
                {{"name", "P" + std::to_string(row * 10 + col)},
                 {"position", {-9.0 + 2.0 * col, 0, 2.0 + 2.0 * row}},
                 {"components",
                  {{{"type", "SpawnPoint"}, {"fixedSpawnTargetTemplate", "bench/enemy"}}}}});
    return gamebench::Arena("Storm", spawns);
}

// Indexed by the benchmark's argument; a pair added here runs only if the DenseRange below grows
// with it.
const std::pair<Element, Element> kPairs[] = {{Element::Fire, Element::Fire},
                                              {Element::Ice, Element::Wind},
                                              {Element::Earth, Element::Wind},
                                              {Element::Wind, Element::Wind},
                                              {Element::Lightning, Element::Earth}};

void BM_VolleyStorm(benchmark::State& state) {
    Engine engine;
    std::string error;
    if (!gamebench::Boot(engine, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // At 300 attack damage, 2 000 000 000 health is over six million plain hits, so the crowd
    // outlasts the run and the load stays even.
    TemplateLibrary::Get().Define("bench/enemy", Json::parse(R"({
        "name": "Enemy", "tag": "enemy",
        "components": [
            {"type": "EnemyAI_Basic", "expWorth": 0},
            {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.5, "height": 1.8,
             "center": [0, 0.9, 0]},
            {"type": "Enemy_Health", "maxHealth": 2000000000, "model": "#Model"}],
        "children": [{"name": "Model", "components": [{"type": "MeshRenderer"}]}]})"));
    TemplateLibrary::Get().Define("bench/storm", StormRoom());
    World& w = GameDataManager::instance->worldLevelsData->worldList[0];
    // Rooms 0 and 1 are both Normal and the only level listed is a Normal one, the storm.
    w.roomType = {RoomType::Normal, RoomType::Normal};
    w.levelList = {{true, RoomType::Normal, "bench/storm"}};
    AppManager::selectedWorldIndex = 0;
    AppManager::currentLevelRoomIndex = 0;
    engine.LoadSceneNow("Game");
    engine.RunFrames(2);

    auto [e0, e1] = kPairs[state.range(0)];
    auto* table = GameDataManager::instance->spellElementsData.get();
    // The elements are set between the two loads, so room 1 is entered with the pair already
    // chosen.
    AppManager::currentElements = {table->DoGetSpellElementByElement(e0),
                                   table->DoGetSpellElementByElement(e1)};
    AppManager::currentLevelRoomIndex = 1;
    engine.LoadSceneNow("Game");
    // Written after the last load, so nothing the load sets for these values can replace them. The
    // 72 projectiles come out with diagonal and side shots counted on both sides: (3 + 6 + 6 + 3)
    // x 4 volleys.
    AppManager::shotFrontCount = AppManager::shotDiagonalCount = AppManager::shotSideCount =
        AppManager::shotRearCount = 3;
    AppManager::shotMultiCount = 4;
    AppManager::playerCurrentAttackDamage = 300;
    // 0.8 s is 48 frames of 1/60 s, so the 240 warm-up frames span five attack intervals and the
    // 1200 timed ones span 25.
    AppManager::playerCurrentAttackInterval = 0.8f;
    AppManager::playerCurrentCriticalChance = 10;
    for (int i = 0; i < 240; ++i)  // four seconds: the storm at full strength
        engine.Frame(1.0f / 60);

    std::vector<double> frames;
    size_t projectiles = 0, entities = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine.Frame(1.0f / 60);
        double f = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only the Frame call lies between the clock reads; the object search and the counting
        // below stay out of the reported time.
        state.SetIterationTime(f);
        frames.push_back(f);
        // Peaks over all the timed frames, since the number in flight rises and falls with each
        // attack.
        projectiles =
            std::max(projectiles, engine.FindObjectsOfType<Projectile_Player_Normal>().size());
        entities = std::max(entities, engine.entityCount());
    }
    state.SetLabel(std::string(EnumName(e0)) + "/" + EnumName(e1));
    state.counters["p50_ms"] = stress::Percentile(frames, 0.50) * 1e3;
    // Of 1200 sorted frames this takes the 1188th, leaving 12 slower ones above it.
    state.counters["p99_ms"] = stress::Percentile(frames, 0.99) * 1e3;
    state.counters["max_projectiles"] = static_cast<double>(projectiles);
    state.counters["max_entities"] = static_cast<double>(entities);
    // Read after the last frame: a figure under 50 means the storm ran against a smaller crowd
    // than intended.
    state.counters["enemies"] = static_cast<double>(LevelManager::instance->enemiesList.size());
    Services::Reset();
}
// The frame count is fixed so that every pair is measured over the same 20 seconds of game time.
// DenseRange includes both ends, giving indexes 0 to 4.
BENCHMARK(BM_VolleyStorm)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1200);

}  // namespace
