/*
 * Shows the account's level, its experience bar and the count of one loot kind. The bar either
 * stands at the stored experience or runs from the value at the run's start up through what was
 * earned, starting again from empty at each level gained. The widgets are fetched in Awake, and
 * the later calls do nothing without them.
 */
#include "meta/GUI_Account.h"

#include <algorithm>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/ui/Widgets.h"

namespace {
// The experience the account needs from level n to the next; 0 past the table.
int Required(int n) {
    GameDataManager* gdm = GameDataManager::instance;
    // Missing data gives 0 as well, which the bar treats like the last level.
    if (!gdm || !gdm->experienceData || n < 0) return 0;
    const auto& req = gdm->experienceData->accountExperience.expToNextLevel;
    return n < static_cast<int>(req.size()) ? req[static_cast<size_t>(n)] : 0;
}
}  // namespace

void GUI_AutoSetCurrentAccountEXP::Awake() {
    slider = GetComponent<Slider>();
}

void GUI_AutoSetCurrentAccountEXP::Start() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm || !slider) return;
    level_ = gdm->playerData.accountLevel;
    expToNextLevel = Required(level_);
    // A level without a next entry shows a full bar rather than dividing by nothing.
    float need = expToNextLevel > 0 ? static_cast<float>(expToNextLevel) : 0;
    if (!animateSliderGain) {
        // With no next level the bar is full. Setting lerp to 1 keeps Update from moving it.
        slider->SetValueWithoutNotify(need > 0 ? gdm->playerData.accountEXP / need : 1);
        lerp = 1;
        return;
    }
    // With 100 needed, 40 at the start and 90 earned, the bar is to run from 0.4 to 1.3, and
    // carried_ holds 130.
    carried_ = static_cast<float>(AppManager::accountEXPAtStart + AppManager::accountEXPEarned);
    startValue = need > 0 ? AppManager::accountEXPAtStart / need : 1;
    endValue = need > 0 ? (AppManager::accountEXPAtStart + AppManager::accountEXPEarned) / need : 1;
    slider->SetValueWithoutNotify(startValue);
}

// A run takes one second of frame time, unless the bar fills before that and the next level
// begins.
void GUI_AutoSetCurrentAccountEXP::Update() {
    if (!animateSliderGain || !slider || lerp >= 1) return;
    lerp = std::min(1.0f, lerp + Time::deltaTime());
    slider->SetValueWithoutNotify(startValue + (endValue - startValue) * lerp);
    if (slider->value >= 1) {
        int next = Required(level_ + 1);
        // Leaves lerp running, so the guard at the top ends the updates once it reaches 1.
        if (next <= 0) return;  // the last level stays full
        // What is left after filling this level runs up the next bar, and so on.
        carried_ -= static_cast<float>(expToNextLevel);
        startValue = 0;
        lerp = 0;
        // Continuing that example, 30 points are left after the first level; if the next one needs
        // 200, the new end is 0.15.
        endValue = carried_ / static_cast<float>(next);
        expToNextLevel = next;
        slider->SetValueWithoutNotify(0);
        ++level_;
    }
}

void GUI_AutoShowAccountLevel::Awake() {
    text = GetComponent<Text>();
}

void GUI_AutoShowAccountLevel::Start() {
    // Stored levels count from zero, so level 0 is shown as 1.
    if (text && GameDataManager::instance)
        text->text = std::to_string(GameDataManager::instance->playerData.accountLevel + 1);
}

void GUI_AutoShowPlayerLootQuantity::Awake() {
    text = GetComponent<Text>();
}

void GUI_AutoShowPlayerLootQuantity::Update() {
    if (text && GameDataManager::instance)
        text->text =
            std::to_string(GameDataManager::instance->playerData.DoGetLootQuantityByID(lootID));
}

VC_REGISTER_COMPONENT(GUI_AutoShowPlayerLootQuantity) {
    return ComponentDef<GUI_AutoShowPlayerLootQuantity>("GUI_AutoShowPlayerLootQuantity")
        .Field("lootID", &GUI_AutoShowPlayerLootQuantity::lootID);
}

// The slider is not listed because Awake takes it from the same entity.
VC_REGISTER_COMPONENT(GUI_AutoSetCurrentAccountEXP) {
    return ComponentDef<GUI_AutoSetCurrentAccountEXP>("GUI_AutoSetCurrentAccountEXP")
        .Field("animateSliderGain", &GUI_AutoSetCurrentAccountEXP::animateSliderGain)
        .Field("accountLevel", &GUI_AutoSetCurrentAccountEXP::accountLevel);
}

VC_REGISTER_COMPONENT(GUI_AutoShowAccountLevel) {
    return ComponentDef<GUI_AutoShowAccountLevel>("GUI_AutoShowAccountLevel");
}
