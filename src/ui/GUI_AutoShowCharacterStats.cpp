/*
 * Two components copy AppManager's initial attack damage and maximum health into the Text found on
 * their own entity at waking. Without a Text they do nothing. The values are those a run starts
 * from, not the current ones within a run.
 */
#include "ui/GUI_AutoShowCharacterStats.h"

#include "core/AppManager.h"

void GUI_AutoShowCharacterStats_AttackDamage::Awake() {
    text = GetComponent<Text>();
}

void GUI_AutoShowCharacterStats_AttackDamage::Update() {
    if (text) text->text = std::to_string(AppManager::playerInitialAttackDamage);
}

void GUI_AutoShowCharacterStats_Health::Awake() {
    text = GetComponent<Text>();
}

void GUI_AutoShowCharacterStats_Health::Update() {
    if (text) text->text = std::to_string(AppManager::playerInitialMaxHealth);
}

VC_REGISTER_COMPONENT(GUI_AutoShowCharacterStats_AttackDamage) {
    return ComponentDef<GUI_AutoShowCharacterStats_AttackDamage>(
        "GUI_AutoShowCharacterStats_AttackDamage");
}

VC_REGISTER_COMPONENT(GUI_AutoShowCharacterStats_Health) {
    return ComponentDef<GUI_AutoShowCharacterStats_Health>("GUI_AutoShowCharacterStats_Health");
}
