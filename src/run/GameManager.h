#pragma once
// The run controller of the "Game" scene: pausing, advancing rooms, and the two ends of a
// run with their rewards.

#include "platform/engine/Api.h"

class GameManager : public Component {
public:
    static GameManager* instance;

    Ref<Entity> panelPause;
    Ref<Entity> panelGameOver;
    Ref<Entity> panelVictory;
    Ref<Entity> canvasMain;
    Ref<Entity> canvasMisc;
    Ref<Entity> guiSpellElement;
    Ref<Entity> guiExp;
    Ref<Entity> guiGoldCoins;
    Ref<Entity> guiGems;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationFocus(bool focus) override;

    void DoSetVolume(float volume);
    void SaveRunData();
    void DoReset();
    void DoPauseGame(bool showPauseGUI = true);
    void DoPauseGameShown() { DoPauseGame(true); }
    void DoUnpauseGame();
    void DoSaveSpellElements();
    void DoUpdateLevelRoomIndex(int add = 1);
    bool DoCheckWorldCleared() const;
    void DoShowGameOver();
    void DoShowVictory();
    void DoUpdatePlayerAccountEXP();
    void DoUpdateClearedWorldCount();
    // The clear time, to the nearest tenth of a second, to the friends' leaderboard.
    void DoSubmitClearTime();
    void DoQuitGame();
    static Transform* DoFindPlayer();

    bool isGameEnded() const { return isGameEnded_; }

private:
    bool isGameEnded_ = false;
};
