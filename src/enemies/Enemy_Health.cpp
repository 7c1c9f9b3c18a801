/*
 * Turns hits into feedback, lost health and a single death. DoTakeDamage plays the effects of the
 * hit, lowers currentHealth and, at 0, calls the virtual DoDie, which reports the kill but leaves
 * the entity in place. OnDieAnimationEnd, offered as a named operation, later clears the enemy
 * from the level and destroys it. The flags initialised_, killed_ and deathEnded_ keep set-up,
 * kill and removal from repeating. The boss adds slow motion and may leave a chest.
 */
#include "enemies/Enemy_Health.h"

#include <algorithm>

#include "core/AppManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "platform/anim/Animator.h"
#include "platform/fx/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player_Movement.h"
#include "presentation/FlashManager.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"

void Enemy_Health::Start() {
    Initialise();
}

// Runs once, at the first update or at the first hit if that comes sooner: an enemy hit in
// the frame it appears must not die at the 0 health it starts with, nor be scaled twice.
void Enemy_Health::Initialise() {
    if (initialised_) return;
    initialised_ = true;
    animator = GetComponentInChildren<Animator>(true);
    // Saved before a hit can tint the model, since DoTakeDamage calls Initialise first.
    if (model) originalColour = model->tint;
    DoUpdateMaxHealth();
    // assignHealthBar is empty until a display installs it, and calling an empty std::function
    // throws. Without it the enemy simply has no bar.
    if (guiHealthTemplate.empty() || !assignHealthBar) return;
    Entity* bar = Instantiate(guiHealthTemplate);
    if (!bar) return;
    assignHealthBar(*bar, *this);
    if (auto* follow = bar->GetComponent<AutoFollowTransform>()) {
        follow->follow = &entity();
        follow->positionOffset = {0, guiHealthYOffset, 0};
    }
}

// Scales maxHealth in place and refills currentHealth. With a bonus of 25, a maximum of 100
// becomes 1.25 * 100 = 125; a second call would scale the 125 again. Bosses keep their set
// maximum, while an entity without EnemyAI_Basic is scaled like a minion.
void Enemy_Health::DoUpdateMaxHealth() {
    auto* ai = GetComponent<EnemyAI_Basic>();
    if (!ai || ai->enemyType != EnemyAI_Basic::EnemyType::Boss) {
        float scaled = (AppManager::enemiesHealthBonusPercentCurrent / 100.0f + 1.0f) *
                       static_cast<float>(maxHealth);
        maxHealth = Mathf::RoundToInt(scaled);
    }
    currentHealth = maxHealth;
}

void Enemy_Health::DoTakeDamage(int damageTaken, Element targetElement, bool isCriticalHit) {
    Initialise();
    auto* ai = GetComponent<EnemyAI_Basic>();
    if (ai && ai->currentState == EnemyState::Idle && animator) animator->SetTrigger("takedamage");
    // The knock-back pose shows every hit, whatever the enemy is doing.
    if (animator && animator->HasParameter("hit")) animator->SetTrigger("hit");
    if (!guiDamageTextTemplate.empty() && showDamageNumber) {
        if (Entity* number = Instantiate(guiDamageTextTemplate))
            showDamageNumber(*number, transform().position(), guiHealthYOffset, damageTaken,
                             targetElement, isCriticalHit);
    }
    if (model && entity().activeInHierarchy()) StartSequence(HitTint());
    // Tested before the critical flag, so an instant kill that is also critical gives the 15 pulse
    // and not the 200 one.
    if (damageTaken == kInstantKillDamage)
        Vibration::Vibrate(15);
    else if (isCriticalHit)
        Vibration::Vibrate(200);
    // An invincible enemy has shown the whole hit by now; just the health loss and the death are
    // skipped.
    if (isInvincible) return;
    // Health stops at 0: a hit of 50 on 30 health leaves 0, not -20.
    currentHealth = std::max(currentHealth - damageTaken, 0);
    // The corpse still shows hits but is killed only once: a second report would heal the
    // hero again and shake the camera for nothing.
    if (currentHealth <= 0 && !killed_) DoDie();
}

Sequence Enemy_Health::HitTint() {
    if (model) model->tint = Color::red();
    co_await WaitForSeconds(0.3f);
    if (model) model->tint = originalColour;
}

void Enemy_Health::DoDie() {
    // Set before the calls below, so a hit that arrives while they run cannot start a second death
    // through DoTakeDamage.
    killed_ = true;
    if (auto* ai = GetComponent<EnemyAI_Basic>()) ai->DoSetState(EnemyState::Dying);
    if (FlashManager::instance) FlashManager::instance->DoActivate();
    if (LevelManager::instance) LevelManager::instance->DoKillEnemy(&entity());
}

bool Enemy_Health::BeginDeathEnd() {
    // A death clip played twice must not drop the loot twice.
    if (deathEnded_) return false;
    deathEnded_ = true;
    return true;
}

void Enemy_Health::OnDieAnimationEnd() {
    if (!BeginDeathEnd()) return;
    // The level is told while the entity still exists; Destroy comes last because the effect also
    // needs its position.
    if (LevelManager::instance) LevelManager::instance->DoClearKilledEnemy(&entity());
    PlayCFX(transform().position(), "CFX_DEATH_PARTICLE");
    PlaySFX("SFX_ENEMY_DEATH");
    engine().Destroy(&entity());
}

void Enemy_Health_Boss::DoDie() {
    Enemy_Health::DoDie();
    SlowMotion::Request(2, 0.3f);
}

// Replaces the base version instead of calling it: BeginDeathEnd gives true once, so a base call
// after this check would return at once.
void Enemy_Health_Boss::OnDieAnimationEnd() {
    if (!BeginDeathEnd()) return;
    if (LevelManager::instance) LevelManager::instance->DoClearKilledEnemy(&entity());
    if (SoundManager::instance) SoundManager::instance->DoStopBGM(true);
    PlayCFX(transform().position(), "CFX_DEATH_BOSS_PARTICLE");
    if (dropChest && !bossChestTemplate.empty()) {
        if (Entity* chest =
                Instantiate(bossChestTemplate, Vector3::zero(), Quaternion::identity())) {
            float r = Random::value();
            // With the default chance of 0.5, a draw of 0.3 passes on the unique equipment's ID
            // and a draw of 0.7 does not.
            std::string id = r <= bossChestUniqueEquipmentChance ? bossChestUniqueEquipmentID : "";
            // The chest is reached by its operation's name, so any chest component will do.
            bool given = false;
            for (const auto& c : chest->components()) {
                const ComponentInfo* info = c->info();
                if (info && info->FindOp("DoUpdateLootData")) {
                    ::CallOperation(*c, "DoUpdateLootData", OpArg(id));
                    given = true;
                    // One component gets the loot data, the first that offers the operation.
                    break;
                }
            }
            if (!given) Log::Warning("boss chest has no DoUpdateLootData = " + chest->name);
        }
    }
    engine().Destroy(&entity());
}

namespace {
template <class T>
ComponentDef<T> HealthFields(const char* name) {
    // currentHealth is not a field here because DoUpdateMaxHealth derives it from maxHealth.
    return ComponentDef<T>(name)
        .Field("enemyName", &T::enemyName)
        .Field("model", &T::model)
        .Field("maxHealth", &T::maxHealth)
        .Field("guiHealthYOffset", &T::guiHealthYOffset)
        .Field("guiHealthTemplate", &T::guiHealthTemplate)
        .Field("guiDamageTextTemplate", &T::guiDamageTextTemplate)
        .Field("isInvincible", &T::isInvincible)
        .Op("OnDieAnimationEnd", &T::OnDieAnimationEnd);
}
}  // namespace

VC_REGISTER_COMPONENT(Enemy_Health) {
    return HealthFields<Enemy_Health>("Enemy_Health");
}

VC_REGISTER_COMPONENT(Enemy_Health_Boss) {
    return HealthFields<Enemy_Health_Boss>("Enemy_Health_Boss")
        .Field("dropChest", &Enemy_Health_Boss::dropChest)
        .Field("bossChestTemplate", &Enemy_Health_Boss::bossChestTemplate)
        .Field("bossChestUniqueEquipmentID", &Enemy_Health_Boss::bossChestUniqueEquipmentID)
        .Field("bossChestUniqueEquipmentChance",
               &Enemy_Health_Boss::bossChestUniqueEquipmentChance);
}
