// Entering a room of a run: the "Game" scene load, the room's spawn, the navigation mesh
// rebuild and the enemy spawn, as the door does it. Target: under 30 ms.

#include <benchmark/benchmark.h>

#include "app/GameApp.h"
#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/sdk/SocialSdk.h"

namespace {

void BM_EnterRoom(benchmark::State& state) {
    // Missing enemy templates would log on every spawn; keep the console out of the timing.
    Log::ClearSinks();
    AppManager::ResetToInitialValues();
    auto store = MakeMemorySettingsStore();
    store->SetString("istutorialcleared", "true");
    Services::SetStore(std::move(store));
    Services::SetSocial(std::make_shared<LocalSocialSdk>(Json::object()));
    std::string error;
    GameApp::LoadConfig(std::nullopt, error);
    Engine engine;
    GameApp::InstallSystems(engine, true);
    if (!GameApp::InstallBuildList(engine, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.LoadSceneNow("Boot");
    engine.RunFrames(2);
    AppManager::selectedWorldIndex = 0;
    int room = 1;
    for (auto _ : state) {
        // Rooms 1..14 of the first world, as a run walks them.
        AppManager::currentLevelRoomIndex = room;
        room = room % 14 + 1;
        if (room == 1) GameDataManager::instance->worldLevelsData->loadedLevels.clear();
        engine.LoadSceneNow("Game");
        engine.Frame(1.0f / 60);  // the first frame spawns the enemies
    }
    Services::Reset();
}
BENCHMARK(BM_EnterRoom)->Unit(benchmark::kMillisecond);

}  // namespace
