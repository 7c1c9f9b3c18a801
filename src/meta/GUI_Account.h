#pragma once
// The account's level and experience bar; the experience gained in the run just ended may run
// up the bar, level by level.

#include <string>

#include "platform/engine/Api.h"

class Slider;
class Text;

class GUI_AutoSetCurrentAccountEXP : public Component {
public:
    bool animateSliderGain = false;
    Ref<Text> accountLevel;
    Ref<Slider> slider;
    float lerp = 0;
    float startValue = 0;
    float endValue = 0;
    int expToNextLevel = 0;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    int level_ = 0;  // the level the bar is filling
    float carried_ = 0;
};

class GUI_AutoShowAccountLevel : public Component {
public:
    Ref<Text> text;
    void Awake() override;
    void Start() override;
};

// The player's count of one loot kind (cores), refreshed every frame.
class GUI_AutoShowPlayerLootQuantity : public Component {
public:
    std::string lootID;
    Ref<Text> text;
    void Awake() override;
    void Update() override;
};
