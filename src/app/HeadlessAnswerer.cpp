/*
 * Clicks the configured answer when the dialog on screen carries the login title, and leaves other
 * dialogs alone.
 */
#include "app/HeadlessAnswerer.h"

#include "online/FacebookManager.h"
#include "platform/ui/Widgets.h"
#include "ui/GUI_MessageManager.h"

bool PressDialogButton(const std::string& label) {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog || !dialog->isShown()) return false;
    for (Button* b : dialog->panelMain->GetComponentsInChildren<Button>()) {
        Text* t = b->GetComponentInChildren<Text>();
        if (t && t->text == label) return b->Click();
    }
    return false;
}

void HeadlessAnswerer::AfterUpdate() {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog || !dialog->isShown() || !dialog->header) return;
    // If no button label equals the answer exactly, nothing is clicked and the next update tries
    // again.
    if (dialog->header->text == FacebookManager::DisplayName() + " Login")
        PressDialogButton(loginAnswer_);
}
