#pragma once
// The boot scene's one job: turn what is stored into the shared state, offer the login,
// and open the menu or, before the tutorial is cleared, the game.

#include "core/PlayerData.h"
#include "platform/engine/Api.h"

class GameLoaderManager : public Component {
public:
    bool resetAllData = false;
    bool resetDataTutorial = false;
    bool resetDataPlayerSave = false;
    float loginOfferDelay = 1.5f;

    // The record every step works on: the data manager's current one.
    PlayerData& playerData();

    void Awake() override;
    void Start() override;

    void ResetAllData();
    void ResetDataTutorial();
    void ResetDataPlayerSave();
    void LoadPlayerDataFromLocal();
    void LoadPlayerDataFromOnline();
    void LoginToFacebook();
    void OnLogin(bool success);
    void LoadGame();
    void InitialiseDefaultGameData();
    void SyncPlayerDataIntoGame();

    // Key under which an unreadable stored record is kept before anything can replace it.
    static constexpr const char* kBackupKey = "playersavedatabackup";

private:
    bool gameLoaded_ = false;
};
