/*
 * Runs the objects of event rooms and applies their outcomes to the hero's run statistics, which
 * live as shared values in AppManager. The first accepted touch leads through OnPlayerEnter to
 * DoShowEvent, which hands the object to SpecialEventsManager; that manager later calls back
 * DoGoodResult or DoBadResult. The bonfire overrides DoShowEvent and heals on the spot instead.
 * Maximum health, attack and speed are written directly, while healing and damage go through
 * Player_Health. Where an outcome does both, the maximum has to change first, since the healing or
 * damage is measured against it.
 */
#include "enemies/Obstacle_Event.h"

#include "core/AppManager.h"
#include "enemies/SpecialEventsManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Strings.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"
#include "presentation/FlashManager.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"

namespace {
using A = AppManager;

// percent % of `of`, to the nearest whole number (halves to even). Worked out in double so a
// designer's 10 % of 165 is 16.5 and rounds to 16, as it reads.
int PercentOf(float percent, int of) {
    return Mathf::RoundToInt(static_cast<double>(percent) * of / 100.0);
}
}  // namespace

const FieldTable<SpecialEvent>& SpecialEvent::Fields() {
    // A function-local static is built on the first call, so the table is ready whatever order
    // static initialisers run in.
    static const auto t =
        FieldTable<SpecialEvent>()
            .Field("eventName", &SpecialEvent::eventName)
            .Field("eventStory", &SpecialEvent::eventStory)
            .Field("eventCharacter", &SpecialEvent::eventCharacter)
            .Field("goodReply", &SpecialEvent::goodReply)
            .Field("badReply", &SpecialEvent::badReply)
            .Field("goodResultTooltip", &SpecialEvent::goodResultTooltip)
            .Field("badResultTooltip", &SpecialEvent::badResultTooltip)
            .Field("isBadResultNothingHappen", &SpecialEvent::isBadResultNothingHappen);
    return t;
}

// ---- Obstacle_Event -------------------------------------------------------------------------

void Obstacle_Event::Awake() {
    myCollider = GetComponent<Collider>();
}

void Obstacle_Event::OnPlayerEnter(Entity* playerEntity) {
    // Stored before the guard, so a later touch still refreshes which entity the results act on.
    player = playerEntity;
    if (hasActivated) return;
    // Nothing clears this flag, so one object makes one offer, whatever the hero answers.
    hasActivated = true;
    DoShowEvent();
}

void Obstacle_Event::DoShowEvent() {
    if (SpecialEventsManager::instance)
        SpecialEventsManager::instance->DoActivateEvent(this);
    else
        Log::Warning("no SpecialEventsManager for event = " + entity().name);
}

Entity* Obstacle_Event::PlayerEntity() {
    // Falls back to the tag when no touch has filled the reference. The search may find nothing
    // too, so callers have to allow for null.
    if (!player) player = engine().FindWithTag("Player");
    return player.get();
}

Player_Health* Obstacle_Event::PlayerHealth() {
    Entity* e = PlayerEntity();
    return e ? e->GetComponentInParent<Player_Health>() : nullptr;
}

void Obstacle_Event::PlayGoodEffects() {
    PlaySFX("SFX_BUFF");
    PlayCFX(PlayerEntity(), "CFX_EVENT_BUFF");
    if (FlashManager::instance) FlashManager::instance->DoActivate();
}

void Obstacle_Event::PlayBadEffects() {
    PlaySFX("SFX_DEBUFF");
    PlayCFX(PlayerEntity(), "CFX_EVENT_NOBUFF");
    if (FlashManager::instance) FlashManager::instance->DoActivate(Color::red(), 0.1f);
}

void Obstacle_Event::TakeExcessDamage(bool canDodge) {
    // Callers lower the maximum first. With 150 health over a new maximum of 120, the excess is 30
    // and is dealt as flat damage; at or below the maximum nothing happens.
    int excess = A::playerCurrentHealth - A::playerCurrentMaxHealth;
    if (excess <= 0) return;
    if (Player_Health* health = PlayerHealth())
        health->DoTakeFlatDamage(static_cast<float>(excess), canDodge);
}

int Obstacle_Event::RaiseMaxHealthAndHeal(float percent) {
    // The share is taken from the old maximum: 20 % of 150 is 30, so the maximum becomes 180 and
    // the heal asks for 30. Raising the maximum before healing makes room even for a hero at full
    // health.
    int a = PercentOf(percent, A::playerCurrentMaxHealth);
    A::playerCurrentMaxHealth += a;
    if (Player_Health* health = PlayerHealth()) health->DoHeal(a);
    return a;
}

int Obstacle_Event::LowerMaxHealth(float percent, bool canDodge) {
    // A loss does not undo an equal gain, because each is a share of the maximum at that moment:
    // 100 raised by 20 % is 120, and 20 % off that takes 24 and leaves 96.
    int r = PercentOf(percent, A::playerCurrentMaxHealth);
    A::playerCurrentMaxHealth -= r;
    TakeExcessDamage(canDodge);
    return r;
}

void Obstacle_Event::LogResult(const std::string& text, const std::string& value) {
    Log::Info(entity().name + text + value);
}

// ---- the seven events -----------------------------------------------------------------------

void Obstacle_Event_Bonfire::Start() {
    animator_ = GetComponentInChildren<Animator>();
}

void Obstacle_Event_Bonfire::DoShowEvent() {
    // The heal is a share of the maximum, not of the missing health. No manager is involved on
    // this path, so the game is not paused and neither result method is called.
    int h = PercentOf(healthPercentBoost, A::playerCurrentMaxHealth);
    if (Player_Health* health = PlayerHealth()) health->DoHeal(h);
    LogResult(" heal = +", std::to_string(h));
    if (animator_) animator_->SetBool("isOpen", true);
    PlaySFX("SFX_BUFF");
    PlayCFX(PlayerEntity(), "CFX_EVENT_BUFF");
}

void Obstacle_Event_Cage::DoGoodResult() {
    float& interval = A::playerCurrentAttackInterval;
    // The statistic is the time between attacks, so a bonus shrinks it: 30 % turns 1.0 into 0.7,
    // which is about 1.43 times as many attacks. Keep the bonus below 100, where the interval
    // would reach 0.
    interval = interval + interval * (-attackSpeedBonusPercent / 100.0f);
    LogResult(" attackSpeed = +", PercentText(attackSpeedBonusPercent) + "%");
    PlayGoodEffects();
}

void Obstacle_Event_Cage::DoBadResult() {
    float& interval = A::playerCurrentAttackInterval;
    // Here the interval grows, from 1.0 to 1.3 at 30 %. After a good result of the same size it
    // would go from 0.7 to 0.91, not back to 1.0.
    interval = interval + interval * (attackSpeedDebonusPercent / 100.0f);
    LogResult(" attackSpeed = -", PercentText(attackSpeedDebonusPercent) + "%");
    PlayBadEffects();
}

void Obstacle_Event_Fairy::DoGoodResult() {
    A::playerCurrentAttackDamage += damageBonus;
    LogResult(" attackdamage = +", std::to_string(damageBonus));
    PlayGoodEffects();
}

void Obstacle_Event_Fairy::DoBadResult() {
    A::playerCurrentAttackDamage -= damageDebonus;
    // Keeps the attack at 1 or more: 250 less 300 is -50 and becomes 1. The log line still names
    // the full deduction.
    if (A::playerCurrentAttackDamage <= 0) A::playerCurrentAttackDamage = 1;
    LogResult(" attackdamage = -", std::to_string(damageDebonus));
    PlayBadEffects();
}

void Obstacle_Event_Fountain::DoGoodResult() {
    int h = PercentOf(healthPercentBoost, A::playerCurrentMaxHealth);
    if (Player_Health* health = PlayerHealth()) health->DoHeal(h);
    LogResult(" heal = +", std::to_string(h));
    PlayGoodEffects();
}

void Obstacle_Event_Meat::DoGoodResult() {
    int a = PercentOf(maxHealthPercentBoost, A::playerCurrentMaxHealth);
    A::playerCurrentMaxHealth += a;
    // Measured after the raise, so the heal fills the hero up to the new maximum. With 80 of 100
    // health and a boost of 10 %, the maximum becomes 110 and the heal 30, where
    // RaiseMaxHealthAndHeal would ask for just 10.
    int healed = A::playerCurrentMaxHealth - A::playerCurrentHealth;
    if (Player_Health* health = PlayerHealth()) health->DoHeal(healed);
    LogResult(" heal = +", std::to_string(healed));
    PlayGoodEffects();
}

void Obstacle_Event_Meat::DoBadResult() {
    LowerMaxHealth(maxHealthPercentReduce, true);
    PlayBadEffects();
}

void Obstacle_Event_Statue::DoGoodResult() {
    int a = RaiseMaxHealthAndHeal(healthPercentBoost);
    LogResult(" maxhealth = +", std::to_string(a));
    PlayGoodEffects();
}

void Obstacle_Event_Statue::DoBadResult() {
    // Passes false for canDodge, where the meat and the wine pass true, so a dodge is not allowed
    // for the statue's excess damage.
    int r = LowerMaxHealth(healthPercentDeboost, false);
    LogResult(" maxhealth = -", std::to_string(r));
    PlayBadEffects();
}

void Obstacle_Event_Wine::DoGoodResult() {
    int a = RaiseMaxHealthAndHeal(healthPercentBoost);
    // A share of the current speed, so repeated gains compound: 10 % of 5 is 0.5, giving 5.5, and
    // the next gain would be 0.55.
    float s = A::playerCurrentMovementSpeed * movementSpeedPercentBoost / 100.0f;
    A::playerCurrentMovementSpeed += s;
    LogResult(" maxhealth = +", std::to_string(a));
    LogResult(" movementSpeed = +", ShortestText(s));
    PlayGoodEffects();
}

void Obstacle_Event_Wine::DoBadResult() {
    // The loss uses the same two fields as the gain, so tuning either one moves both outcomes. At
    // 50 %, a maximum of 200 drops to 100, and a hero with 160 health is dealt 60.
    int r = LowerMaxHealth(healthPercentBoost, true);
    float s = A::playerCurrentMovementSpeed * movementSpeedPercentBoost / 100.0f;
    A::playerCurrentMovementSpeed -= s;
    LogResult(" maxhealth = -", std::to_string(r));
    LogResult(" movementSpeed = -", ShortestText(s));
    PlayBadEffects();
}

// ---- registration ---------------------------------------------------------------------------

namespace {
template <class T>
ComponentDef<T> EventDef(const char* name) {
    // Holds the fields shared by all the event kinds. The result keeps the concrete type T, so
    // each registration below can chain its own fields onto it.
    return ComponentDef<T>(name)
        .Field("collisionType", &T::collisionType)
        .Field("collisionCooldown", &T::collisionCooldown)
        .Field("specialEvent", &T::specialEvent);
}
}  // namespace

VC_REGISTER_COMPONENT(Obstacle_Event) {
    return EventDef<Obstacle_Event>("Obstacle_Event");
}

VC_REGISTER_COMPONENT(Obstacle_Event_Bonfire) {
    return EventDef<Obstacle_Event_Bonfire>("Obstacle_Event_Bonfire")
        .Field("healthPercentBoost", &Obstacle_Event_Bonfire::healthPercentBoost);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Cage) {
    return EventDef<Obstacle_Event_Cage>("Obstacle_Event_Cage")
        .Field("attackSpeedBonusPercent", &Obstacle_Event_Cage::attackSpeedBonusPercent)
        .Field("attackSpeedDebonusPercent", &Obstacle_Event_Cage::attackSpeedDebonusPercent);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Fairy) {
    return EventDef<Obstacle_Event_Fairy>("Obstacle_Event_Fairy")
        .Field("damageBonus", &Obstacle_Event_Fairy::damageBonus)
        .Field("damageDebonus", &Obstacle_Event_Fairy::damageDebonus);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Fountain) {
    return EventDef<Obstacle_Event_Fountain>("Obstacle_Event_Fountain")
        .Field("healthPercentBoost", &Obstacle_Event_Fountain::healthPercentBoost);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Meat) {
    return EventDef<Obstacle_Event_Meat>("Obstacle_Event_Meat")
        .Field("maxHealthPercentBoost", &Obstacle_Event_Meat::maxHealthPercentBoost)
        .Field("maxHealthPercentReduce", &Obstacle_Event_Meat::maxHealthPercentReduce);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Statue) {
    return EventDef<Obstacle_Event_Statue>("Obstacle_Event_Statue")
        .Field("healthPercentBoost", &Obstacle_Event_Statue::healthPercentBoost)
        .Field("healthPercentDeboost", &Obstacle_Event_Statue::healthPercentDeboost);
}

VC_REGISTER_COMPONENT(Obstacle_Event_Wine) {
    return EventDef<Obstacle_Event_Wine>("Obstacle_Event_Wine")
        .Field("healthPercentBoost", &Obstacle_Event_Wine::healthPercentBoost)
        .Field("movementSpeedPercentBoost", &Obstacle_Event_Wine::movementSpeedPercentBoost);
}
