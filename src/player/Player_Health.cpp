/*
 * Applies hits, heals, death and revive to hit points that AppManager carries from room to room;
 * Update copies them into the component each frame. A hit enters through one of the DoTake
 * methods, may be dodged, and reaches TakeFlatDamage, which lowers both copies and calls DoDie at
 * zero outside the tutorial. DoDie switches off collision and control, and DoRevive brings them
 * back in two steps.
 */
#include "player/Player_Health.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/fx/Effects.h"
#include "platform/physics/Physics.h"
#include "player/CurrentRoomType.h"
#include "player/Player_Attack.h"
#include "player/Player_Movement.h"
#include "player/Player_Movement2D.h"
#include "presentation/FlashManager.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"

namespace {
void Flash(Color c) {
    if (FlashManager::instance) FlashManager::instance->DoActivate(c, 0.1f);
}
}  // namespace

void Player_Health::Start() {
    Initialise();
}

void Player_Health::Initialise() {
    using A = AppManager;
    // Later rooms skip this block, so wounds carry over. The members are then filled by the first
    // Update; until that runs currentHealth is 0 and hits are ignored.
    if (A::currentLevelRoomIndex == 0) {
        int max = A::playerInitialMaxHealth + A::passiveBuffMaxHealth + A::playerBonusMaxHealth;
        A::playerCurrentMaxHealth = max;
        A::playerCurrentHealth = max;
        maxHealth = currentHealth = max;
        A::playerCurrentDodgeChance = A::playerInitialDodgeChance;
        currentDodgeChance = A::playerCurrentDodgeChance;
        A::playerCurrentLifestealPercent = A::playerInitialLifestealPercent;
    }
    PlaySFX("SFX_HERO_SPAWN");
    PlayCFX(transform().position(), "CFX_HERO_SPAWN");
    Flash(Color::white());
}

void Player_Health::Update() {
    maxHealth = AppManager::playerCurrentMaxHealth;
    currentHealth = AppManager::playerCurrentHealth;
    currentDodgeChance = AppManager::playerCurrentDodgeChance;
}

bool Player_Health::CheckDodge() {
    int r = Random::Range(0, 100);
    // The comparison is strict, so a chance of 0 never dodges, even on a roll of 0.
    return currentDodgeChance > static_cast<float>(r);
}

void Player_Health::DoTakeFlatDamage(float damageTaken, bool canDodge) {
    // Tested before the dodge roll and the sound, so a hero already down triggers neither.
    if (currentHealth <= 0) return;
    if (canDodge && CheckDodge()) {
        Log::Info("DODGE!");
        return;
    }
    PlaySFX("SFX_HERO_DAMAGE");
    TakeFlatDamage(Mathf::RoundToInt(damageTaken));
}

void Player_Health::DoTakeMaxHealthPercentDamage(float percentDamageTaken, bool canDodge) {
    if (canDodge && CheckDodge()) {
        Log::Info("DODGE!");
        return;
    }
    PlaySFX("SFX_HERO_DAMAGE");
    // A share of maximum health, then cut by the collision reduction, which is a fraction: 20
    // percent of 150 is 30, and a reduction of 0.1 leaves 27.
    int d = Mathf::RoundToInt(static_cast<double>(percentDamageTaken) / 100.0 * maxHealth);
    TakeFlatDamage(ApplyCollsionDamageReduction(d));
}

int Player_Health::ApplyCollsionDamageReduction(int originalDamage) {
    return Mathf::RoundToInt(originalDamage -
                             static_cast<double>(AppManager::passiveBuffCollisionDamageReduction) *
                                 originalDamage);
}

void Player_Health::TakeFlatDamage(int damageTaken) {
    // A hero already down takes no more hits: a shot still flying or a body still touching
    // would flash the end screen red and start the death again.
    if (currentHealth <= 0) return;
    int health = std::max(currentHealth - damageTaken, 0);
    // The member is written along with AppManager because the guard above reads it: a second hit
    // in the same frame must see the new value before Update copies it.
    currentHealth = health;
    AppManager::playerCurrentHealth = health;
    if (animator) animator->SetTrigger("takedamage");
    PlayCFX(transform().position(), "CFX_HERO_DAMAGE");
    Flash(Color::red());
    // Shows the full damage of the hit, even when fewer points were left to lose.
    ShowDamageNumber(damageTaken);
    if (AppManager::playerCurrentHealth > 0) return;
    if (CurrentRoomType() != RoomType::Tutorial) {
        DoDie();
    } else {
        // The tutorial cannot be lost.
        AppManager::playerCurrentHealth = 1;
        // Keeps the member in step, or further hits before the next Update would be refused as if
        // the hero were down.
        currentHealth = 1;
    }
}

void Player_Health::DoHeal(int healAmount) {
    // Only AppManager changes here; currentHealth follows at the next Update. The clamp discards
    // healing beyond the maximum.
    AppManager::playerCurrentHealth = Mathf::Clamp(AppManager::playerCurrentHealth + healAmount, 0,
                                                   AppManager::playerCurrentMaxHealth);
    Log::Info(entity().name + " heal = +" + std::to_string(healAmount));
}

void Player_Health::DoCheckLifesteal() {
    float pct = AppManager::playerCurrentLifestealPercent;
    // The percentage is of maximum health, not of damage dealt: 2 percent of 150 heals 3.
    if (pct > 0)
        DoHeal(Mathf::RoundToInt(static_cast<double>(pct) / 100.0 *
                                 AppManager::playerCurrentMaxHealth));
}

namespace {
void SetHitable(Player_Health& h, bool on) {
    // The assigned collider and a character controller on the same entity are switched together;
    // either may be absent.
    if (h.myCollider) h.myCollider->SetEnabled(on);
    if (auto* cc = h.GetComponent<CharacterController>()) cc->SetEnabled(on);
}
// By kind, not by registered name: the flat-plane hero carries subclasses and its own walk.
void SetControl(Player_Health& h, bool on) {
    for (const auto& c : h.entity().components()) {
        Component* p = c.get();
        if (dynamic_cast<Player_Attack*>(p) || dynamic_cast<Player_Movement*>(p) ||
            dynamic_cast<Player_Movement2D*>(p))
            c->SetEnabled(on);
    }
}
}  // namespace

// Health stays at zero afterwards, so TakeFlatDamage refuses further hits until a heal raises it.
void Player_Health::DoDie() {
    SetHitable(*this, false);
    SetControl(*this, false);
    if (animator) animator->SetTrigger("die");
    PlaySFX("SFX_HERO_DEATH");
    SlowMotion::Request(2, 0.3f);
}

void Player_Health::DoRevive() {
    // Healing by the whole maximum fills the bar from any value, as DoHeal clamps the sum.
    DoHeal(maxHealth);
    if (animator) {
        animator->SetTrigger("revive");
        // Clears any local rotation left on the animated model, so it lines up with its parent
        // again.
        animator->transform().localRotation = Quaternion::identity();
    }
    SetControl(*this, true);
    // Control returns at once, but the colliders stay off for another second, giving the hero a
    // moment to get clear.
    Invoke("SetPlayerInvincibleOff", 1);
    PlaySFX("SFX_BUFF");
    Flash(Color::white());
    Log::Info("REVIVE!");
}

void Player_Health::SetPlayerInvincibleOff() {
    SetHitable(*this, true);
}

void Player_Health::ShowDamageNumber(int amount) {
    // With no template set or no display function installed, the hit still counts and just shows
    // no number.
    if (guiDamageTextTemplate.empty() || !showDamageNumber) return;
    if (Entity* number = Instantiate(guiDamageTextTemplate))
        showDamageNumber(*number, transform().position(), guiHealthYOffset, amount);
}

VC_REGISTER_COMPONENT(Player_Health) {
    return ComponentDef<Player_Health>("Player_Health")
        .Field("animator", &Player_Health::animator)
        .Field("myCollider", &Player_Health::myCollider)
        .Field("guiHealthYOffset", &Player_Health::guiHealthYOffset)
        .Field("guiDamageTextTemplate", &Player_Health::guiDamageTextTemplate)
        .Op("OnDieAnimationEnd", &Player_Health::OnDieAnimationEnd)
        .Op("SetPlayerInvincibleOff", &Player_Health::SetPlayerInvincibleOff)
        .Op("DoRevive", &Player_Health::DoRevive);
}
