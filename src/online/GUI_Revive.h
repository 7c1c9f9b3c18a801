#pragma once
// The revive offer of a run: notices the hero's death, offers a revive for gems or for a
// rewarded video while a countdown runs, and otherwise hands over to the game-over screen.
// The offer is made once per run.

#include <cstdint>

#include "platform/ui/Widgets.h"

class Player_Health;

class GUI_Revive : public Component {
public:
    enum class State : int32_t { Playing = 0, DieAnimation = 1, Reviving = 2, Dying = 3, Dead = 4 };

    Ref<Entity> panelMain;
    Ref<Text> textTimerLeft;
    int gemCost = 30;
    State currentState = State::Playing;
    Ref<Player_Health> player;
    float timerLeft = 5;
    // May be absent: the gems button, drawn dim while the record holds too few gems (a press
    // still answers "Not enough gems").
    Ref<Image> gemsButtonImage;

    void Start() override;
    void Update() override;

    // The dialog's buttons; they answer only while the offer is counting down.
    void DoNotRevive();
    void DoReviveWithGems();
    void DoReviveWithAds();
    void OnFinishedReviveAds(bool success);
    void DoActivate();
    void DoDeactivate();
    void DoRevive();
    void CheckHasRevived();

private:
    void FindPlayer();
    Color gemsButtonColor_;
};
VC_ENUM_NAMES(GUI_Revive::State, "Playing", "DieAnimation", "Reviving", "Dying", "Dead");
