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

    // A scene asked for on the command line: the boot opens it instead of its own choice,
    // once, so the scene finds the record and tables the boot provides.
    static std::string sceneAfterBoot;
    // The scenes the boot opens (the menu, the game).
    static bool IsDestination(const std::string& scene) {
        return scene == "Menu" || scene == "Game";
    }

private:
    bool gameLoaded_ = false;
    std::string keptText_;  // the damaged text already kept, so a second read keeps it once
};
