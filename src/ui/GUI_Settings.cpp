/*
 * Fills the settings page and carries out its data reset. The slider and toggle take the current
 * setting whenever they are enabled, and the reset request goes through the message dialog, which
 * is handed the erasing as a callback.
 */
#include "ui/GUI_Settings.h"

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "ui/GUI_MessageManager.h"

void GUI_AutoSetVolumeLevelSlider::OnEnable() {
    // Setting the value without notifying keeps this refresh from firing the slider's change
    // handlers as if the player had moved it.
    if (slider) slider->SetValueWithoutNotify(AppManager::volumeLevel);
}

void GUI_AutoSetIsVibrationOnToggle::OnEnable() {
    if (toggle) toggle->SetIsOnWithoutNotify(AppManager::isVibrationOn);
}

const char* GUI_AutoShowAppVersion::AppVersion() {
    return VIALCASTER_VERSION;
}

void GUI_AutoShowAppVersion::Update() {
    if (text) text->text = std::string("v") + AppVersion();
}

void GUI_Options::DoResetAllData() {
    if (GameDataManager::instance) GameDataManager::instance->DoResetAllData();
}

void GUI_Options::DoAskResetAllData() {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog) {
        DoResetAllData();
        return;
    }
    // The callback runs later, when this component may be gone, so it captures a Ref and tests it
    // instead of using a bare this pointer.
    Ref<GUI_Options> self = this;
    dialog->DoActivate(
        "Erase all data?", "Your progress, equipment and settings will be lost for good.",
        [self] {
            if (self) self->DoResetAllData();
        },
        nullptr, "Erase", "Keep");
}

VC_REGISTER_COMPONENT(GUI_AutoSetVolumeLevelSlider) {
    return ComponentDef<GUI_AutoSetVolumeLevelSlider>("GUI_AutoSetVolumeLevelSlider");
}
VC_REGISTER_COMPONENT(GUI_AutoSetIsVibrationOnToggle) {
    return ComponentDef<GUI_AutoSetIsVibrationOnToggle>("GUI_AutoSetIsVibrationOnToggle");
}
VC_REGISTER_COMPONENT(GUI_AutoShowAppVersion) {
    return ComponentDef<GUI_AutoShowAppVersion>("GUI_AutoShowAppVersion");
}
VC_REGISTER_COMPONENT(GUI_Options) {
    return ComponentDef<GUI_Options>("GUI_Options")
        .Op("DoResetAllData", &GUI_Options::DoResetAllData)
        .Op("DoAskResetAllData", &GUI_Options::DoAskResetAllData);
}
