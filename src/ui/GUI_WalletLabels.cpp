/*
 * Writes the gem and gold counts from GameDataManager's player record into their labels each
 * frame, so a purchase shows without any event. Until the manager exists, a label keeps its former
 * text.
 */
#include "ui/GUI_WalletLabels.h"

#include "core/GameDataManager.h"

void GUI_AutoShowPlayerCurrentGems::Update() {
    if (text && GameDataManager::instance)
        text->text = std::to_string(GameDataManager::instance->playerData.gems);
}

void GUI_AutoShowPlayerCurrentGoldCoins::Update() {
    if (text && GameDataManager::instance)
        text->text = std::to_string(GameDataManager::instance->playerData.goldCoins);
}

VC_REGISTER_COMPONENT(GUI_AutoShowPlayerCurrentGems) {
    return ComponentDef<GUI_AutoShowPlayerCurrentGems>("GUI_AutoShowPlayerCurrentGems");
}
VC_REGISTER_COMPONENT(GUI_AutoShowPlayerCurrentGoldCoins) {
    return ComponentDef<GUI_AutoShowPlayerCurrentGoldCoins>("GUI_AutoShowPlayerCurrentGoldCoins");
}
