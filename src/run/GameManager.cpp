/*
 * Carries a run from room to room and closes it by defeat, victory or quitting. Progress lives in
 * AppManager's static members, which this code reads, advances and resets, while the store keeps a
 * saved copy of the run. DoUpdateLevelRoomIndex saves after each advance short of the end. Defeat
 * and victory share EndRun and the isGameEnded_ flag, then update the player data, delete the
 * saved run and report the result. Other code reaches this object through instance, which is set
 * from Awake until OnDestroy.
 */
#include "run/GameManager.h"

#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/APIManager.h"
#include "online/FacebookManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Services.h"
#include "player/Player_Health.h"
#include "presentation/FlashManager.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"
#include "run/SaveRunData.h"

GameManager* GameManager::instance = nullptr;

void GameManager::Awake() {
    instance = this;
    // Goes through DoSetVolume so that AppManager, the store and the listener hold the same value;
    // the default is 1.
    DoSetVolume(Services::store().GetFloat("volumelevel", 1));
}

void GameManager::OnDestroy() {
    // Another manager may have set instance in its own Awake already, and that one must not be
    // cleared.
    if (instance == this) instance = nullptr;
}

void GameManager::OnApplicationFocus(bool focus) {
    if (focus) return;
    Entity* hero = engine().FindWithTag("Player");
    Player_Health* health = hero ? hero->GetComponent<Player_Health>() : nullptr;
    // Saves when the game loses focus, but only with a hero present and health above 0, so a run
    // already lost is not stored.
    if (health && AppManager::playerCurrentHealth > 0) SaveRunData();
}

void GameManager::DoSetVolume(float volume) {
    AppManager::volumeLevel = volume;
    Services::store().SetFloat("volumelevel", volume);
    AudioListener::SetVolume(volume);
}

void GameManager::SaveRunData() {
    // A finished run has booked its rewards; saving it would offer to play it again.
    if (isGameEnded_) return;
    LevelManager* lm = LevelManager::instance;
    // Tutorial rooms are never saved.
    if (lm && lm->DoGetCurrentRoomType() == RoomType::Tutorial) return;
    Log::Info("SaveRunData");
    Services::store().SetString(SaveRunData::kKey, WriteToJsonText(SaveRunData::FromCurrentRun()));
}

void GameManager::DoReset() {
    // A paused game has a time scale of 0, which must not be in force when the scene starts again.
    Time::SetTimeScale(1);
    engine().LoadScene("Game");
}

void GameManager::DoPauseGame(bool showPauseGUI) {
    // Dialogs pass false to stop time without the pause panel, and DoUnpauseGame undoes either
    // kind of pause.
    Time::SetTimeScale(0);
    if (panelPause) panelPause->SetActive(showPauseGUI);
    AppManager::isGamePaused = true;
}

void GameManager::DoUnpauseGame() {
    Time::SetTimeScale(1);
    if (panelPause) panelPause->SetActive(false);
    AppManager::isGamePaused = false;
}

void GameManager::DoSaveSpellElements() {
    for (int slot = 0; slot < 2; ++slot) {
        // The current elements become the next initial ones and are also stored by name. An empty
        // slot is stored under the name of Element::None, which replaces an older choice.
        AppManager::initialElements[slot] = AppManager::currentElements[slot];
        Element e = AppManager::currentElements[slot] ? AppManager::currentElements[slot]->element
                                                      : Element::None;
        Services::store().SetString(slot == 0 ? "element0" : "element1", EnumName(e));
    }
}

void GameManager::DoUpdateLevelRoomIndex(int add) {
    AppManager::currentLevelRoomIndex += add;
    // With 10 rooms, moving on from index 9 gives 10. The index stays there for
    // DoCheckWorldCleared to see, and the steps below are skipped.
    if (AppManager::currentLevelRoomIndex >= AppManager::totalLevelRoomCount) {
        Log::Warning("World cleared");
        return;
    }
    // Worked out afresh from the index, not added up, so it holds for any step: at 5 percent per
    // level, index 3 gives 15.
    AppManager::enemiesHealthBonusPercentCurrent =
        AppManager::enemiesHealthBonusPercentPerLevel *
        static_cast<float>(AppManager::currentLevelRoomIndex);
    SaveRunData();
}

bool GameManager::DoCheckWorldCleared() const {
    return AppManager::currentLevelRoomIndex >= AppManager::totalLevelRoomCount;
}

namespace {
void EndRun(Ref<Entity> panel, const char* music) {
    // Only the flag is set; the time scale is left as it is. The bonuses are static and would
    // otherwise outlast the run.
    AppManager::isGamePaused = true;
    AppManager::playerBonusAttackDamage = 0;
    AppManager::playerBonusMaxHealth = 0;
    if (panel) panel->SetActive(true);
    // The hit that ended the run flashed as play paused; the end screen is seen clear.
    if (FlashManager::instance) FlashManager::instance->DoClear();
    if (SoundManager::instance) SoundManager::instance->DoPlayBGM(music, false);
    if (GameDataManager::instance) GameDataManager::instance->DoSavePlayerLootFromRun();
}
}  // namespace

void GameManager::DoShowGameOver() {
    if (isGameEnded_) return;  // one end per run: rewards are booked once
    // Set before the rewards, and it also makes SaveRunData return early, so losing focus on the
    // end screen cannot bring back the saved run deleted below.
    isGameEnded_ = true;
    EndRun(panelGameOver, "gamelose");
    // Must come before DoUpdatePlayerAccountEXP, which writes the player data to local storage.
    if (GameDataManager* gdm = GameDataManager::instance)
        gdm->playerData.currentWorldBestRun = AppManager::currentLevelRoomIndex;
    DoSaveSpellElements();
    DoUpdatePlayerAccountEXP();
    Services::store().DeleteKey(SaveRunData::kKey);
    FacebookManager::DoSendWorldProgression(ProgressionStatus::Fail);
}

void GameManager::DoShowVictory() {
    if (isGameEnded_) return;
    isGameEnded_ = true;
    EndRun(panelVictory, "gamewin");
    // Done ahead of DoUpdatePlayerAccountEXP so that its save includes the new count.
    DoUpdateClearedWorldCount();
    DoSaveSpellElements();
    DoUpdatePlayerAccountEXP();
    Services::store().DeleteKey(SaveRunData::kKey);
    DoSubmitClearTime();
    FacebookManager::DoSendWorldProgression(ProgressionStatus::Complete);
}

void GameManager::DoSubmitClearTime() {
    FacebookManager* fb = FacebookManager::instance;
    // Only a web login has an account the service would credit; nobody else sends anything.
    if (!fb || !fb->isLoggedIn() || !APIManager::instance || !APIManager::instance->hasSession())
        return;
    // World indexes start at 0 and the matching enum values at 1, so index 0 becomes value 1.
    auto world = static_cast<WorldName>(AppManager::selectedWorldIndex + 1);
    // For example, 83.46 s becomes 834.6, rounds to 835 and is sent as 83.5.
    float seconds = static_cast<float>(
        std::round(static_cast<double>(AppManager::worldDurationElapsed) * 10.0) / 10.0);
    APIManager::instance->DoSubmitScoreToLeaderboard(fb->user_id, EnumName(world), seconds,
                                                     nullptr);
}

void GameManager::DoUpdatePlayerAccountEXP() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    const World* world =
        gdm->worldLevelsData
            ? gdm->worldLevelsData->DoGetWorldByIndex(AppManager::selectedWorldIndex)
            : nullptr;
    // A world that cannot be found counts as worth 100. The reward is the base plus a tenth of it
    // per room: base 100 at room index 7 gives 100 + 70 = 170.
    int base = world ? world->baseEXPWorth : 100;
    AppManager::accountEXPEarned = Mathf::AddClamped(
        base,
        Mathf::RoundToInt(static_cast<double>(base) * AppManager::currentLevelRoomIndex / 10.0));
    PlayerData& pd = gdm->playerData;
    pd.accountEXP = Mathf::AddClamped(pd.accountEXP, AppManager::accountEXPEarned);
    Log::Info("accountEXPEarned = " + std::to_string(AppManager::accountEXPEarned));
    const std::vector<int>* table =
        gdm->experienceData ? &gdm->experienceData->accountExperience.expToNextLevel : nullptr;
    // Past the end of the table no further level is gained; experience keeps adding up.
    if (table && pd.accountLevel >= 0 && pd.accountLevel < static_cast<int>(table->size())) {
        // The threshold belongs to the current level, and one call gains at most one level. With
        // 250 experience and a threshold of 100, the level rises by 1, one buff point is added and
        // 150 stays for later.
        int threshold = (*table)[pd.accountLevel];
        if (pd.accountEXP >= threshold) {
            pd.accountEXP -= threshold;
            pd.accountLevel += 1;
            pd.passiveBuffPointsAvailable = Mathf::AddClamped(pd.passiveBuffPointsAvailable, 1);
        }
    }
    AppManager::accountEXPEarned = 0;
    gdm->DoSavePlayerDataToLocal();
    if (FacebookManager::instance) FacebookManager::instance->DoLogAppEventLevelUp(pd.accountLevel);
}

void GameManager::DoUpdateClearedWorldCount() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    // Only a world beyond the count raises it: index 1 with a count of 1 compares 2 > 1 and gives
    // 2, while replaying index 0 compares 1 > 1 and changes nothing.
    if (AppManager::selectedWorldIndex + 1 > gdm->playerData.clearedWorldCount)
        gdm->playerData.clearedWorldCount += 1;
}

void GameManager::DoQuitGame() {
    // Quitting books no loot or experience, so the bonuses and the pause are cleared here instead
    // of through EndRun. The saved run is deleted too, so it cannot be resumed from the menu.
    AppManager::isGamePaused = false;
    AppManager::playerBonusAttackDamage = 0;
    AppManager::playerBonusMaxHealth = 0;
    Time::SetTimeScale(1);
    DoSaveSpellElements();
    FacebookManager::DoSendWorldProgression(ProgressionStatus::Undefined);
    Services::store().DeleteKey(SaveRunData::kKey);
    engine().LoadScene("Menu");
}

Transform* GameManager::DoFindPlayer() {
    // Works without a GameManager. The result is null when there is no engine or no entity tagged
    // Player, so callers must test it.
    Engine* e = Engine::Current();
    Entity* hero = e ? e->FindWithTag("Player") : nullptr;
    return hero ? &hero->transform() : nullptr;
}

VC_REGISTER_COMPONENT(GameManager) {
    // The DoPauseGame operation is bound to the wrapper without parameters, so using it brings up
    // the pause panel.
    return ComponentDef<GameManager>("GameManager")
        .Field("panelPause", &GameManager::panelPause)
        .Field("panelGameOver", &GameManager::panelGameOver)
        .Field("panelVictory", &GameManager::panelVictory)
        .Field("canvasMain", &GameManager::canvasMain)
        .Field("canvasMisc", &GameManager::canvasMisc)
        .Field("guiSpellElement", &GameManager::guiSpellElement)
        .Field("guiExp", &GameManager::guiExp)
        .Field("guiGoldCoins", &GameManager::guiGoldCoins)
        .Field("guiGems", &GameManager::guiGems)
        .Op("DoPauseGame", &GameManager::DoPauseGameShown)
        .Op("DoUnpauseGame", &GameManager::DoUnpauseGame)
        .Op("DoQuitGame", &GameManager::DoQuitGame)
        .Op("DoReset", &GameManager::DoReset)
        .Op("DoSetVolume", &GameManager::DoSetVolume);
}
