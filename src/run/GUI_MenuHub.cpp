/*
 * Switches the hub between its pages. Every change of page goes through DoOpenPage, which updates
 * the page entities and the tab sprites from one index so that they agree; opening by name only
 * finds the index first. Tabs remember their state, so one that is set before its own Start draws
 * the same sprite again there.
 */
#include "run/GUI_MenuHub.h"

#include "platform/engine/Services.h"
#include "platform/ui/Widgets.h"
#include "presentation/SoundManager.h"

void GUI_Menu_BattleButton::Start() {
    if (!image) image = GetComponent<Image>();
    DoSetSelected(isSelected_);
}

void GUI_Menu_BattleButton::DoSetSelected(bool isSelected) {
    isSelected_ = isSelected;
    if (!image) image = GetComponent<Image>();
    if (image) image->sprite = isSelected ? selected : normal;
}

void GUI_MenuPages::Start() {
    // A screenshot or a test may ask for a page by name ("hub.openPage" in the settings).
    std::string asked = Services::Setting("hub.openPage", "").get<std::string>();
    // A page opened before Start is kept, since current_ is then no longer -1. The asked page
    // comes second, so an unknown name still leaves a page showing.
    if (current_ < 0) DoOpenPage(startPage);
    if (!asked.empty()) DoOpenPageByName(asked);
}

void GUI_MenuPages::DoOpenPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size())) return;
    // Silent on the first opening, when current_ is -1, and when the open tab is pressed again.
    if (current_ >= 0 && current_ != index) PlaySFX("SFX_UI_CONFIRM");
    current_ = index;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]) pages[i]->SetActive(static_cast<int>(i) == index);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->DoSetSelected(static_cast<int>(i) == index);
}

void GUI_MenuPages::DoOpenPageByName(std::string name) {
    for (size_t i = 0; i < pageNames.size(); ++i)
        if (pageNames[i] == name) {
            DoOpenPage(static_cast<int>(i));
            return;
        }
    Log::Warning("hub page not found = " + name);
}

void GUI_DevOnly::Awake() {
#ifndef VIALCASTER_DEV
    // Switches off the whole entity, with whatever else it carries, unless VIALCASTER_DEV is
    // defined.
    entity().SetActive(false);
#endif
}

VC_REGISTER_COMPONENT(GUI_DevOnly) {
    return ComponentDef<GUI_DevOnly>("GUI_DevOnly");
}

VC_REGISTER_COMPONENT(GUI_Menu_BattleButton) {
    return ComponentDef<GUI_Menu_BattleButton>("GUI_Menu_BattleButton")
        .Field("normal", &GUI_Menu_BattleButton::normal)
        .Field("selected", &GUI_Menu_BattleButton::selected)
        .Op("DoSetSelected", &GUI_Menu_BattleButton::DoSetSelected);
}

VC_REGISTER_COMPONENT(GUI_MenuPages) {
    return ComponentDef<GUI_MenuPages>("GUI_MenuPages")
        .Field("pages", &GUI_MenuPages::pages)
        .Field("tabs", &GUI_MenuPages::tabs)
        .Field("pageNames", &GUI_MenuPages::pageNames)
        .Field("startPage", &GUI_MenuPages::startPage)
        .Op("DoOpenPage", &GUI_MenuPages::DoOpenPage)
        .Op("DoOpenPageByName", &GUI_MenuPages::DoOpenPageByName);
}
