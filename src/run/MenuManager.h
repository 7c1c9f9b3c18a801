/*
 * Declares the menu's manager and the widgets that show its state. The manager owns only the
 * regeneration timer; energy itself is shared through AppManager, so the widgets read it there and
 * come to the manager's instance for the time left.
 */
#pragma once
// The hub between runs: energy over real time, the hero's base statistics from equipment and
// buffs, the sound and vibration settings, the world on screen, and starting a run.

#include "platform/engine/Api.h"

class Button;
class Slider;
class Text;
class Image;

class MenuManager : public Component {
public:
    // Set in Awake and cleared in OnDestroy, so it is null while no menu is alive; check it before
    // use.
    static MenuManager* instance;
    static constexpr int kMaxEnergy = 100;
    static constexpr int kRunCost = 10;

    float energyRegenIntervalInMinutes = 1;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void UpdateEnergy(int addEnergy);
    void DoSetVolume(float volume);
    void DoToggleVibration(bool enable);
    void DoToggleVibrationWithFeedback(bool enable);
    // Gives the registered operation a form without arguments, at the standard price.
    void DoStartGame() { DoStartGame(kRunCost); }
    void DoStartGame(int energyCost);
    float DoGetEnergyRegenTimerLeft() const;
    float energyRegenTimer() const { return energyRegenTimer_; }

private:
    // Seconds counted towards the next point, not seconds left; DoGetEnergyRegenTimerLeft
    // subtracts it from the interval.
    float energyRegenTimer_ = 0;
};

class GUI_AutoDisableButtonWhenNoEnergy : public Component {
public:
    Ref<Button> myButton;
    void Awake() override;
    void Update() override;
};

class GUI_AutoSetCurrentEnergySlider : public Component {
public:
    Ref<Text> textCurrentEnergy;
    Ref<Text> textCurrentTimerLeft;
    Ref<Slider> slider;
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

// The world selection page.
class GUI_Menu__Battle : public Component {
public:
    Ref<Image> worldBackground;
    Ref<Image> worldForeground;
    Ref<Text> worldName;
    Ref<Text> worldProgress;
    Ref<Entity> buttonNext;
    Ref<Entity> buttonPrevious;

    void Start() override;
    void DoSetWorld(int targetWorldIndex);
    void DoGoPreviousWorld();
    void DoGoNextWorld();
    int currentWorldIndex() const { return currentWorldIndex_; }

private:
    int currentWorldIndex_ = 0;
};
