/*
 * Connects the passive buff page to the player's record and to the totals kept by AppManager. A
 * press on the upgrade button is handed to GameDataManager, and the result is worked out
 * afterwards by comparing the buff levels from before and after. The cards and labels take no part
 * in that call: they read their values again on each Update, so a new level shows up without any
 * signal between the components. Names, icons and tooltips come from the buff definitions and are
 * filled in once, at Start.
 */
#include "meta/GUI_PassiveBuffs.h"

#include <cmath>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/engine/Strings.h"
#include "platform/ui/Widgets.h"
#include "presentation/ParticleEffectsManager.h"

namespace {
// A fraction as the percentage a player reads: 0.15 shows 15, not the float's 15.000001.
std::string Percent(float fraction) {
    // Works in double and rounds to four decimals. 0.15f is held as about 0.150000006, which
    // scales to 150000.006, rounds to 150000 and comes back as 15. Finer values survive: 0.125
    // gives 12.5.
    double p = std::round(static_cast<double>(fraction) * 100.0 * 10000.0) / 10000.0;
    return ShortestText(static_cast<float>(p)) + "%";
}
}  // namespace

// ---- the upgrade button ---------------------------------------------------------------------

void PassiveBuffManager::DoUpgradeRandomPassiveBuff() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    auto& buffs = gdm->playerData.passiveBuffsList;
    // The upgrade call's outcome is read from the record, so the old levels are copied first;
    // `buffs` is a reference and will show the new ones.
    std::vector<int> before;
    for (const auto& b : buffs)
        before.push_back(b.skill_level);
    // Read before the call, because the call may change the count and the failure message below
    // depends on what was there at the press.
    int points = gdm->playerData.passiveBuffPointsAvailable;
    // Spends the point, raises the buff and saves, all before anything on screen changes.
    gdm->DoUpgradeRandomPassiveBuff();
    // Without a result label the upgrade has still been made; just the wording is skipped.
    if (!textResult) return;
    // Entries are matched by position, and the double bound keeps both indexes valid if the list
    // changes length. The first level that differs is reported.
    for (size_t i = 0; i < buffs.size() && i < before.size(); ++i)
        if (buffs[i].skill_level != before[i]) {
            textResult->text =
                buffs[i].skillName + " rose to level " + std::to_string(buffs[i].skill_level);
            textResult->color = {0.45f, 0.92f, 0.45f, 1};
            return;
        }
    // Reached when no level changed. Zero points at the press explains it; with points in hand,
    // the buffs are taken to be at their cap.
    textResult->text = points == 0 ? "No buff points left: gain an account level for one"
                                   : "Every buff is at its highest level";
    textResult->color = {1, 0.36f, 0.33f, 1};
}

// ---- a buff card ----------------------------------------------------------------------------

SavePassiveBuffs* GUI_PassiveBuff::savedBuffData() const {
    // Gives null when there is no manager, so callers test the result before using it.
    GameDataManager* gdm = GameDataManager::instance;
    return gdm ? gdm->playerData.DoGetPassiveBuffByID(autoUpdateSkillID) : nullptr;
}

void GUI_PassiveBuff::Start() {
    if (!autoUpdateWithPlayerData) return;
    GameDataManager* gdm = GameDataManager::instance;
    buff = gdm && gdm->passivebuffsData
               ? gdm->passivebuffsData->DoGetPassiveBuffSkillByID(autoUpdateSkillID)
               : nullptr;
    // Starts from the saved level, so that a buff already at level 3 isn't seen as a change from 0
    // on the first Update, which would play the effect as the page opens. It comes before the
    // check on `buff` because Update needs no definition.
    if (const SavePassiveBuffs* saved = savedBuffData()) lastSkillLevel = saved->skill_level;
    if (!buff) return;
    if (skillName) skillName->text = buff->skillName;
    if (skillTooltip) skillTooltip->text = buff->skillTooltip;
    if (skillIcon) skillIcon->sprite = buff->skillIcon;
}

void GUI_PassiveBuff::Update() {
    const SavePassiveBuffs* saved = savedBuffData();
    if (!saved) return;
    if (skillLevel) skillLevel->text = std::to_string(saved->skill_level);
    if (saved->skill_level != lastSkillLevel) {
        if (ParticleEffectsManager::instance)
            ParticleEffectsManager::instance->DoPlayCFX(transform().position(), "CFX_UI_INTERACT");
        // Updated even when no effect could be played, so a change is handled once and isn't
        // replayed later.
        lastSkillLevel = saved->skill_level;
    }
}

void GUI_PassiveBuff::DoToggleTooltip() {
    DoToggleTooltip(!isTooltipOn);
}

// Switches the tooltip text's parent, so whatever else sits under that holder appears and
// disappears with the text. The flag is kept even when there is no holder.
void GUI_PassiveBuff::DoToggleTooltip(bool enable) {
    isTooltipOn = enable;
    if (skillTooltip)
        if (Entity* holder = skillTooltip->transform().parentEntity()) holder->SetActive(enable);
}

// ---- totals ---------------------------------------------------------------------------------

void GUI_AutoShowPassiveBuffValue::Start() {
    // Labels use the Text on their own entity, which is why their registration lists no fields.
    text = GetComponent<Text>();
}

void GUI_AutoShowPassiveBuffValue::Update() {
    if (text) text->text = Value();
}

// Health and damage totals are printed as plain numbers; the fractional totals below go through
// Percent, so 0.05 reads "5%".
std::string GUI_AutoShowPlayerCurrentPassiveBuffMaxHealth::Value() const {
    return std::to_string(AppManager::passiveBuffMaxHealth);
}
std::string GUI_AutoShowPlayerCurrentPassiveBuffAttackDamage::Value() const {
    return std::to_string(AppManager::passiveBuffAttackDamage);
}
std::string GUI_AutoShowPlayerCurrentPassiveBuffAttackSpeed::Value() const {
    return Percent(AppManager::passiveBuffAttackSpeed);
}
std::string GUI_AutoShowPlayerCurrentPassiveBuffCollisionDamageReduction::Value() const {
    return Percent(AppManager::passiveBuffCollisionDamageReduction);
}
std::string GUI_AutoShowPlayerCurrentPassiveBuffGoldBonus::Value() const {
    return Percent(AppManager::passiveBuffMoreGoldBonusPercent);
}
std::string GUI_AutoShowPlayerCurrentPassiveBuffLootDropBonusChance::Value() const {
    return Percent(AppManager::passiveBuffMoreLuckChance);
}
// Unspent points come from the player record, not from AppManager, and read 0 while there is no
// manager.
std::string GUI_AutoShowPlayerCurrentPassiveBuffPoints::Value() const {
    GameDataManager* gdm = GameDataManager::instance;
    return std::to_string(gdm ? gdm->playerData.passiveBuffPointsAvailable : 0);
}

// ---- registration ---------------------------------------------------------------------------

VC_REGISTER_COMPONENT(PassiveBuffManager) {
    return ComponentDef<PassiveBuffManager>("PassiveBuffManager")
        .Field("textResult", &PassiveBuffManager::textResult)
        .Op("DoUpgradeRandomPassiveBuff", &PassiveBuffManager::DoUpgradeRandomPassiveBuff);
}

VC_REGISTER_COMPONENT(GUI_PassiveBuff) {
    // DoToggleTooltip is overloaded, so the cast is needed to pick the version without arguments.
    return ComponentDef<GUI_PassiveBuff>("GUI_PassiveBuff")
        .Field("autoUpdateWithPlayerData", &GUI_PassiveBuff::autoUpdateWithPlayerData)
        .Field("autoUpdateSkillID", &GUI_PassiveBuff::autoUpdateSkillID)
        .Field("skillName", &GUI_PassiveBuff::skillName)
        .Field("skillLevel", &GUI_PassiveBuff::skillLevel)
        .Field("skillTooltip", &GUI_PassiveBuff::skillTooltip)
        .Field("skillIcon", &GUI_PassiveBuff::skillIcon)
        .Op("DoToggleTooltip",
            static_cast<void (GUI_PassiveBuff::*)()>(&GUI_PassiveBuff::DoToggleTooltip));
}

// #Name turns the class name into the registered string, so renaming a class also changes the name
// it is registered under.
#define VC_REGISTER_BUFF_LABEL(Name)      \
    VC_REGISTER_COMPONENT(Name) {         \
        return ComponentDef<Name>(#Name); \
    }
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffMaxHealth)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffAttackDamage)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffAttackSpeed)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffCollisionDamageReduction)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffGoldBonus)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffLootDropBonusChance)
VC_REGISTER_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffPoints)
