/*
 * Shows the player's two current elements as icons. It finds the entity tagged Player, at start or
 * on a later frame, then compares that player's elements with the last shown pair each frame and
 * touches the slots on a change.
 */
#include "ui/GUI_PlayerSpellElement.h"

#include "platform/ui/Widgets.h"
#include "player/Player_SpellElement.h"
#include "run/LevelManager.h"

void GUI_PlayerSpellElement::Start() {
    FindHero();
}

void GUI_PlayerSpellElement::FindHero() {
    if (pse) return;
    Entity* hero = engine().FindWithTag("Player");
    pse = hero ? hero->GetComponent<Player_SpellElement>() : nullptr;
    for (auto& slot : spellSlot)
        if (slot) slot->SetEnabled(false);
}

void GUI_PlayerSpellElement::Update() {
    if (!pse) FindHero();  // the hero may appear after the display
    if (!pse) return;
    const Element shown[2] = {pse->ElementAt(0), pse->ElementAt(1)};
    // currentElements starts as None, None, the state in which FindHero leaves the slots hidden,
    // so a player without elements needs no redraw.
    if (shown[0] == currentElements[0] && shown[1] == currentElements[1]) return;
    LevelManager* lm = LevelManager::instance;
    for (int i = 0; i < 2; ++i) {
        currentElements[i] = shown[i];
        if (!spellSlot[i]) continue;
        spellSlot[i]->SetEnabled(shown[i] != Element::None);
        if (auto entry =
                lm && lm->spellData ? lm->spellData->DoGetSpellElementByElement(shown[i]) : nullptr)
            spellSlot[i]->sprite = entry->spellIcon;
    }
}

VC_REGISTER_COMPONENT(GUI_PlayerSpellElement) {
    return ComponentDef<GUI_PlayerSpellElement>("GUI_PlayerSpellElement")
        .Field("spellSlot", &GUI_PlayerSpellElement::spellSlot);
}
