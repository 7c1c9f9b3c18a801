/*
 * Copies run state from AppManager's static fields into the screen. The gold label and the two
 * pause guards poll it every frame, so no event has to reach them, while the room label reads it
 * once as it wakes. The pause button goes the other way and hands its press to GameManager.
 */
#include "ui/GUI_RunLabels.h"

#include "core/AppManager.h"
#include "run/GameManager.h"

void GUI_AutoShowCurrentRoomNumber::Awake() {
    text = GetComponent<Text>();
    // The index counts from 0, so index 0 shows as 1; later changes of it don't reach this label.
    if (text) text->text = std::to_string(AppManager::currentLevelRoomIndex + 1);
}

void GUI_AutoShowCurrentRunGoldCoins::Update() {
    if (text) text->text = std::to_string(AppManager::goldCoinsEarned);
}

void AutoDisableButtonWhenGamePaused::Update() {
    if (button) button->interactable = !AppManager::isGamePaused;
}

void AutoDisableGraphicRaycastWhenGamePaused::Update() {
    if (gr) gr->SetEnabled(!AppManager::isGamePaused);
}

void GUI_PauseButton::DoPauseGame() {
    // A press while already paused, or before a GameManager exists, does nothing.
    if (GameManager::instance && !AppManager::isGamePaused) GameManager::instance->DoPauseGame();
}

VC_REGISTER_COMPONENT(GUI_AutoShowCurrentRoomNumber) {
    return ComponentDef<GUI_AutoShowCurrentRoomNumber>("GUI_AutoShowCurrentRoomNumber");
}
VC_REGISTER_COMPONENT(GUI_AutoShowCurrentRunGoldCoins) {
    return ComponentDef<GUI_AutoShowCurrentRunGoldCoins>("GUI_AutoShowCurrentRunGoldCoins");
}
VC_REGISTER_COMPONENT(AutoDisableButtonWhenGamePaused) {
    return ComponentDef<AutoDisableButtonWhenGamePaused>("AutoDisableButtonWhenGamePaused");
}
VC_REGISTER_COMPONENT(AutoDisableGraphicRaycastWhenGamePaused) {
    return ComponentDef<AutoDisableGraphicRaycastWhenGamePaused>(
        "AutoDisableGraphicRaycastWhenGamePaused");
}
VC_REGISTER_COMPONENT(GUI_PauseButton) {
    return ComponentDef<GUI_PauseButton>("GUI_PauseButton")
        .Op("DoPauseGame", &GUI_PauseButton::DoPauseGame);
}
