#pragma once
// What the benchmarks in the real "Game" scene share: a booted game on a memory store, and the
// 24 x 36 walled arena whose spawn points they fill.

#include <string>

#include "app/GameApp.h"
#include "core/AppManager.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/sdk/SocialSdk.h"

namespace gamebench {

// Boots `engine` past the tutorial with a fresh memory store; false (with `error`) when the
// build list cannot be installed. The console is kept out of the timing.
inline bool Boot(Engine& engine, std::string& error) {
    Log::ClearSinks();
    AppManager::ResetToInitialValues();
    auto store = MakeMemorySettingsStore();
    store->SetString("istutorialcleared", "true");
    Services::SetStore(std::move(store));
    Services::SetSocial(std::make_shared<LocalSocialSdk>(Json::object()));
    GameApp::LoadConfig(std::nullopt, error);
    GameApp::InstallSystems(engine, true);
    if (!GameApp::InstallBuildList(engine, error)) return false;
    engine.LoadSceneNow("Boot");
    engine.RunFrames(2);
    return true;
}

// A room template: the arena with `spawns` as the children of its spawn positions.
inline Json Arena(const std::string& name, Json spawns) {
    auto wall = [](const char* wallName, Vector3 at, Vector3 size) {
        return Json{
            {"name", wallName},
            {"tag", "wall"},
            {"position", {at.x, at.y, at.z}},
            {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
    };
    Json children = Json::array({
        {{"name", "Area"},
         {"position", {0, 3, 2}},
         {"components",
          {{{"type", "BoxCollider"},
            {"enabled", false},
            {"isTrigger", true},
            {"size", {24, 6, 36}}}}}},
        wall("WallWest", {-12.5f, 1.5f, 2}, {1, 3, 38}),
        wall("WallEast", {12.5f, 1.5f, 2}, {1, 3, 38}),
        wall("WallSouth", {0, 1.5f, -16.5f}, {26, 3, 1}),
        wall("WallNorth", {0, 1.5f, 20.5f}, {26, 3, 1}),
        {{"name", "Spawns"},
         {"components", {{{"type", "SpawnPositions"}}}},
         {"children", std::move(spawns)}},
    });
    return {{"name", name},
            {"components",
             {{{"type", "LevelRoom"}, {"room", "#Area"}, {"enemySpawnPositions", "#Spawns"}}}},
            {"children", children}};
}

}  // namespace gamebench
