/*
 * Asks one question at a time and runs the callback of the button pressed. DoActivate replaces the
 * texts and both callbacks and shows the panel; the two select methods run their callback, if any,
 * and then hide it. The shared instance is set in Awake and cleared in OnDestroy.
 */
#include "ui/GUI_MessageManager.h"

GUI_MessageManager* GUI_MessageManager::instance = nullptr;

void GUI_MessageManager::Awake() {
    instance = this;
}

void GUI_MessageManager::OnDestroy() {
    // If another manager has since taken over the pointer, it must stay.
    if (instance == this) instance = nullptr;
}

void GUI_MessageManager::DoActivate(const std::string& headerText, const std::string& bodyText,
                                    std::function<void()> yesCallback,
                                    std::function<void()> noCallback, const std::string& yes,
                                    const std::string& no) {
    if (panelMain) panelMain->SetActive(true);
    if (header) header->text = headerText;
    if (body) body->text = bodyText;
    // A question asked while another is open replaces it, and the earlier callbacks are dropped
    // without being called.
    yesAction = std::move(yesCallback);
    noAction = std::move(noCallback);
    if (yesText) yesText->text = yes;
    if (noText) noText->text = no;
}

void GUI_MessageManager::DoSelectYes() {
    if (yesAction) {
        auto action = yesAction;  // the callback may replace the stored one
        action();
    }
    DoDeactivate();
}

void GUI_MessageManager::DoSelectNo() {
    if (noAction) {
        auto action = noAction;
        action();
    }
    DoDeactivate();
}

// Calls neither callback; both stay stored until the next DoActivate.
void GUI_MessageManager::DoDeactivate() {
    if (panelMain) panelMain->SetActive(false);
}

VC_REGISTER_COMPONENT(GUI_MessageManager) {
    return ComponentDef<GUI_MessageManager>("GUI_MessageManager")
        .Field("panelMain", &GUI_MessageManager::panelMain)
        .Field("header", &GUI_MessageManager::header)
        .Field("body", &GUI_MessageManager::body)
        .Field("yesText", &GUI_MessageManager::yesText)
        .Field("noText", &GUI_MessageManager::noText)
        .Op("DoSelectYes", &GUI_MessageManager::DoSelectYes)
        .Op("DoSelectNo", &GUI_MessageManager::DoSelectNo)
        .Op("DoDeactivate", &GUI_MessageManager::DoDeactivate);
}
