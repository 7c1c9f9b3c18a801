/*
 * Applies level-up skills to the run statistics, which are statics of AppManager shared by all
 * effects. The one-time effects change a statistic in Start and log it. Agility, Fury and Rage
 * work in Update: a HealthWatch tells them when health has moved, they undo the bonus kept in
 * lastBonus_, then apply and remember a new one. AddsNothingMore searches a skill's template for a
 * shot component whose count is already at the limit, so the skill list can leave it out.
 */
#include "player/LevelSkill_Effects.h"

#include <algorithm>

#include "core/AppManager.h"
#include "enemies/FirePoint.h"
#include "platform/engine/Strings.h"

using A = AppManager;

namespace {
std::string Num(int v) {
    return std::to_string(v);
}
std::string Num(float v) {
    return ShortestText(v);
}
// Health ratios are taken only against a real maximum.
bool HasMaxHealth() {
    // Must be checked before MissingHealthShare and before Fury's own ratio, since both divide by
    // the maximum.
    return A::playerCurrentMaxHealth > 0;
}
float MissingHealthShare() {
    // Health 150 of 600 gives 450 / 600 = 0.75. The casts matter: integer division would give 0
    // here. Health above the maximum gives a negative share.
    return float(A::playerCurrentMaxHealth - A::playerCurrentHealth) /
           float(A::playerCurrentMaxHealth);
}
}  // namespace

void LevelSkill_AttackDamage::Start() {
    A::playerCurrentAttackDamage += damageBonus;
    LogEffect(" attackdamage = +" + Num(damageBonus));
}

void LevelSkill_AttackSpeed::Start() {
    // Repeated gains multiply: at 50 percent an interval of 1 becomes 0.5, then 0.25. The bonus
    // has to stay below 100, because 100 makes the interval 0 and no later factor could raise it
    // again.
    A::playerCurrentAttackInterval *= 1 - bonusAttackSpeedPercent / 100;
    LogEffect(" attackspeed = +" + PercentText(bonusAttackSpeedPercent) + "%");
}

void LevelSkill_Bloodthirst::Start() {
    A::playerCurrentLifestealPercent += healPercent;
    LogEffect(" lifesteal = +" + PercentText(A::playerCurrentLifestealPercent));
}

void LevelSkill_CriticalChance::Start() {
    A::playerCurrentCriticalChance += static_cast<float>(criticalChance);
    A::playerCurrentCriticalDamageBonusPercent += static_cast<float>(criticalDamageBonusPercent);
    LogEffect(" criticalChance = " + PercentText(A::playerCurrentCriticalChance));
    LogEffect(" criticalDamageBonusPercent = " +
              PercentText(A::playerCurrentCriticalDamageBonusPercent));
}

void LevelSkill_DodgeChance::Start() {
    A::playerCurrentDodgeChance += static_cast<float>(dodgeChance);
    LogEffect(" dodgeChance = " + PercentText(A::playerCurrentDodgeChance) + "%");
}

void LevelSkill_Headshot::Start() {
    A::playerCurrentInstantKillChance += instantKillChance;
    LogEffect(" instantKillChance = " + Num(A::playerCurrentInstantKillChance) + "%");
}

void LevelSkill_Heal::Start() {
    // The heal is a share of the maximum, not of the present health: 40 percent of 600 is 240, so
    // health 500 would reach 740 and is cut to 600 below. The upper bound is kept at 0 or more
    // because std::clamp requires it not to be less than the lower one.
    int h = Mathf::RoundToInt(double(healthPercentBoost) / 100 * A::playerCurrentMaxHealth);
    A::playerCurrentHealth =
        std::clamp(A::playerCurrentHealth + h, 0, std::max(A::playerCurrentMaxHealth, 0));
    LogEffect(" heal = +" + Num(h));
}

void LevelSkill_MaxHealthBoost::Start() {
    // At 20 percent, 450 of 600 becomes 570 of 720: both numbers grow by 120, so the amount
    // missing stays the same. A second gain works from the raised maximum and adds 144.
    int a = Mathf::RoundToInt(double(healthPercentBoost) / 100 * A::playerCurrentMaxHealth);
    A::playerCurrentMaxHealth += a;
    A::playerCurrentHealth += a;
    LogEffect(" maxhealth = +" + Num(a));
}

void LevelSkill_Smart::Start() {
    // Gains add up rather than multiply: with 40 percent, a multiplier of 1 becomes 1.4 and then
    // 1.8.
    A::playerCurrentEXPMultiplier += experienceBonusPercent / 100;
    LogEffect(" experienceBonusPercent = " + Num(A::playerCurrentEXPMultiplier));
}

void LevelSkill_ShotFront::Start() {
    A::shotFrontCount += 1;
    LogEffect(" shotFrontCount = " + Num(A::shotFrontCount));
}

void LevelSkill_ShotDiagonal::Start() {
    A::shotDiagonalCount += 1;
    LogEffect(" shotDiagonalCount = " + Num(A::shotDiagonalCount));
}

void LevelSkill_ShotSide::Start() {
    A::shotSideCount += 1;
    LogEffect(" shotSideCount = " + Num(A::shotSideCount));
}

void LevelSkill_ShotRear::Start() {
    A::shotRearCount += 1;
    LogEffect(" shotRearCount = " + Num(A::shotRearCount));
}

void LevelSkill_ShotMulti::Start() {
    A::shotMultiCount += 1;
    LogEffect(" shotMultiCount = " + Num(A::shotMultiCount));
}

namespace {
// The shot count an effect component raises, if it raises one.
const int* ShotCountRaisedBy(const std::string& type) {
    // Returns the address of the counter, so the caller reads its present value, and null can mean
    // that the component raises none of these. LevelSkill_ShotMulti has no entry, so it never
    // makes a template count as full.
    if (type == "LevelSkill_ShotFront") return &A::shotFrontCount;
    if (type == "LevelSkill_ShotDiagonal") return &A::shotDiagonalCount;
    if (type == "LevelSkill_ShotSide") return &A::shotSideCount;
    if (type == "LevelSkill_ShotRear") return &A::shotRearCount;
    return nullptr;
}
// Searches depth first: the node's own components, then the template it is an instance of, then
// its children. One full group is enough for true, even if other components of the template would
// still add something.
bool RaisesAFullGroup(const TemplateNode& node) {
    for (const auto& c : node.components) {
        // A component without type info is passed over.
        const int* count = c.info ? ShotCountRaisedBy(c.info->name) : nullptr;
        if (count && *count >= FirePoint::kMostShots) return true;
    }
    if (node.instanceOf && RaisesAFullGroup(*node.instanceOf)) return true;
    for (const auto& child : node.children)
        if (child && RaisesAFullGroup(*child)) return true;
    return false;
}
}  // namespace

bool LevelSkillEffect::AddsNothingMore(const LevelUpSkill& record) {
    // A skill without a template cannot be judged, so it is not held back.
    if (record.applyEffectTemplate.id.empty()) return false;
    std::string error;
    auto node = TemplateLibrary::Get().Load(record.applyEffectTemplate.id, error);
    // A template that fails to load also gives false; the error text is not used here.
    return node && RaisesAFullGroup(*node);
}

bool HealthWatch::Changed() {
    // Each change is reported once, because the new pair is stored as soon as it is seen. That is
    // why every following effect needs a watch of its own.
    if (seen && health == A::playerCurrentHealth && maxHealth == A::playerCurrentMaxHealth)
        return false;
    seen = true;
    health = A::playerCurrentHealth;
    maxHealth = A::playerCurrentMaxHealth;
    return true;
}

// The three below take back what they added last time before adding the new bonus, so other
// changes to the same statistic (skills, room events) are kept.

void LevelSkill_Agility::Update() {
    // Changed() runs first and takes note of the new values even while the maximum is 0. No bonus
    // is lost by that, since the maximum rising above 0 is itself a change.
    if (!currentHealth_.Changed() || !HasMaxHealth()) return;
    A::playerCurrentDodgeChance -= lastBonus_;
    // With 0.4 per percent, health 300 of 600 gives 50 * 0.4 = 20 points of dodge. When health
    // falls to 150, those 20 are taken off and 75 * 0.4 = 30 are added.
    float bonus = MissingHealthShare() * 100 * bonusDodgeChance;
    A::playerCurrentDodgeChance += bonus;
    lastBonus_ = bonus;
    LogEffect(" dodgeChance = +" + PercentText(bonus) + "%");
}

void LevelSkill_Fury::Update() {
    if (!currentHealth_.Changed() || !HasMaxHealth()) return;
    // The remaining share of health becomes the factor on the interval, down to the cap: 450 of
    // 600 gives 0.75, while 150 of 600 gives 0.25 and is raised to 0.5 by a cap of 50 percent.
    float share = float(A::playerCurrentHealth) / float(A::playerCurrentMaxHealth);
    // A zero factor could never be divided out again: the interval would stay 0.
    float m = std::max({share, bonusCapPercent / 100, 0.01f});
    // A lastBonus_ of 0 means that no factor has been applied yet. Otherwise the old one is
    // divided out first: an interval of 0.75 made by factor 0.75 returns to 1 and then becomes 0.5
    // with factor 0.5.
    if (lastBonus_ > 0) A::playerCurrentAttackInterval /= lastBonus_;
    A::playerCurrentAttackInterval *= m;
    lastBonus_ = m;
    LogEffect(" attackspeed = +" + PercentText((1 - m) * 100) + "%");
}

void LevelSkill_Rage::Update() {
    if (!currentHealth_.Changed() || !HasMaxHealth()) return;
    // As in Fury, 0 marks the first run. Damage is a whole number, so both the undoing and the new
    // bonus are rounded: 300 at half health becomes 450, goes back to 450 / 1.5 = 300, and at a
    // quarter of health becomes 300 * 1.75 = 525.
    if (lastBonus_ > 0)
        A::playerCurrentAttackDamage =
            Mathf::RoundToInt(double(A::playerCurrentAttackDamage) / lastBonus_);
    // Health far above the maximum would push the factor to 0 or below. The floor keeps it
    // positive, so it can be divided out next time.
    float m = std::max(MissingHealthShare() + 1, 0.01f);
    A::playerCurrentAttackDamage = Mathf::RoundToInt(double(m) * A::playerCurrentAttackDamage);
    lastBonus_ = m;
    LogEffect(" attackdamage = +" + PercentText((m - 1) * 100) + "%");
}

// Like the registrations that follow, this one takes over the base's "skill" field and adds only
// the effect's own settings.
VC_REGISTER_COMPONENT(LevelSkill_AttackDamage) {
    return ComponentDef<LevelSkill_AttackDamage>("LevelSkill_AttackDamage")
        .Inherit(LevelSkillEffectDef())
        .Field("damageBonus", &LevelSkill_AttackDamage::damageBonus);
}

VC_REGISTER_COMPONENT(LevelSkill_AttackSpeed) {
    return ComponentDef<LevelSkill_AttackSpeed>("LevelSkill_AttackSpeed")
        .Inherit(LevelSkillEffectDef())
        .Field("bonusAttackSpeedPercent", &LevelSkill_AttackSpeed::bonusAttackSpeedPercent);
}

VC_REGISTER_COMPONENT(LevelSkill_Bloodthirst) {
    return ComponentDef<LevelSkill_Bloodthirst>("LevelSkill_Bloodthirst")
        .Inherit(LevelSkillEffectDef())
        .Field("healPercent", &LevelSkill_Bloodthirst::healPercent);
}

VC_REGISTER_COMPONENT(LevelSkill_CriticalChance) {
    return ComponentDef<LevelSkill_CriticalChance>("LevelSkill_CriticalChance")
        .Inherit(LevelSkillEffectDef())
        .Field("criticalChance", &LevelSkill_CriticalChance::criticalChance)
        .Field("criticalDamageBonusPercent",
               &LevelSkill_CriticalChance::criticalDamageBonusPercent);
}

VC_REGISTER_COMPONENT(LevelSkill_DodgeChance) {
    return ComponentDef<LevelSkill_DodgeChance>("LevelSkill_DodgeChance")
        .Inherit(LevelSkillEffectDef())
        .Field("dodgeChance", &LevelSkill_DodgeChance::dodgeChance);
}

VC_REGISTER_COMPONENT(LevelSkill_Headshot) {
    return ComponentDef<LevelSkill_Headshot>("LevelSkill_Headshot")
        .Inherit(LevelSkillEffectDef())
        .Field("instantKillChance", &LevelSkill_Headshot::instantKillChance);
}

VC_REGISTER_COMPONENT(LevelSkill_Heal) {
    return ComponentDef<LevelSkill_Heal>("LevelSkill_Heal")
        .Inherit(LevelSkillEffectDef())
        .Field("healthPercentBoost", &LevelSkill_Heal::healthPercentBoost);
}

VC_REGISTER_COMPONENT(LevelSkill_MaxHealthBoost) {
    return ComponentDef<LevelSkill_MaxHealthBoost>("LevelSkill_MaxHealthBoost")
        .Inherit(LevelSkillEffectDef())
        .Field("healthPercentBoost", &LevelSkill_MaxHealthBoost::healthPercentBoost);
}

VC_REGISTER_COMPONENT(LevelSkill_Smart) {
    return ComponentDef<LevelSkill_Smart>("LevelSkill_Smart")
        .Inherit(LevelSkillEffectDef())
        .Field("experienceBonusPercent", &LevelSkill_Smart::experienceBonusPercent);
}

// ShotCountRaisedBy compares type names as plain strings, so the names of the front, diagonal,
// side and rear effects must be changed there too if they change here.
VC_REGISTER_COMPONENT(LevelSkill_ShotFront) {
    return ComponentDef<LevelSkill_ShotFront>("LevelSkill_ShotFront")
        .Inherit(LevelSkillEffectDef());
}

VC_REGISTER_COMPONENT(LevelSkill_ShotDiagonal) {
    return ComponentDef<LevelSkill_ShotDiagonal>("LevelSkill_ShotDiagonal")
        .Inherit(LevelSkillEffectDef());
}

VC_REGISTER_COMPONENT(LevelSkill_ShotSide) {
    return ComponentDef<LevelSkill_ShotSide>("LevelSkill_ShotSide").Inherit(LevelSkillEffectDef());
}

VC_REGISTER_COMPONENT(LevelSkill_ShotRear) {
    return ComponentDef<LevelSkill_ShotRear>("LevelSkill_ShotRear").Inherit(LevelSkillEffectDef());
}

VC_REGISTER_COMPONENT(LevelSkill_ShotMulti) {
    return ComponentDef<LevelSkill_ShotMulti>("LevelSkill_ShotMulti")
        .Inherit(LevelSkillEffectDef());
}

// lastBonus_ and the health watch are not registered as fields: they are working state that begins
// empty with each new effect.
VC_REGISTER_COMPONENT(LevelSkill_Agility) {
    return ComponentDef<LevelSkill_Agility>("LevelSkill_Agility")
        .Inherit(LevelSkillEffectDef())
        .Field("bonusDodgeChance", &LevelSkill_Agility::bonusDodgeChance);
}

VC_REGISTER_COMPONENT(LevelSkill_Fury) {
    return ComponentDef<LevelSkill_Fury>("LevelSkill_Fury")
        .Inherit(LevelSkillEffectDef())
        .Field("bonusCapPercent", &LevelSkill_Fury::bonusCapPercent);
}

VC_REGISTER_COMPONENT(LevelSkill_Rage) {
    return ComponentDef<LevelSkill_Rage>("LevelSkill_Rage").Inherit(LevelSkillEffectDef());
}
