/*
 * Runs three timed attacks as coroutines, paced by waits rather than by an update method. The
 * plain shot and the pollenator turn to the hero, wait and spawn a projectile along their own
 * rotation, while the creeper moves to the hero's position with its collider off. A run that
 * reaches its end sets the enemy's next state last, after a frame has ended.
 */
#include "enemies/Enemy_Attack_Range.h"

#include "enemies/Projectile_Enemy.h"
#include "platform/physics/Physics.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"

// Ending in Moving lets Enemy_Movement_Range begin its next leg, so shots and short walks
// alternate.
Sequence Enemy_Attack_Range::AttackSequence() {
    Log::Info(entity().name + " attacking");
    RotateToFacePlayer();
    co_await WaitForSeconds(1);
    // The shot keeps its template's damage.
    Instantiate(projectileTemplate, transform().position(), transform().rotation());
    co_await WaitForFixedUpdate();
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Moving);
}

Sequence Enemy_Attack_Range_Creeper::AttackSequence() {
    if (myCollider) myCollider->SetEnabled(false);
    co_await WaitForSeconds(attackDigInAnimationHitOffset);
    if (!targetPlayer) co_return;
    // Read after the dig-in wait and not again: the indicator and the creeper stay at this spot,
    // and the hero has attackDigOutAnimationHitOffset seconds (0.84 by default) to leave it.
    Vector3 spot = targetPlayer->transform().position();
    transform().SetPosition(spot);
    PlayCFX(spot, "CFX_DAMAGE_INDICATOR");
    co_await WaitForSeconds(attackDigOutAnimationHitOffset);
    if (myCollider) myCollider->SetEnabled(true);
    PlaySFX("SFX_ENEMY_CREEPER_ATTACK");
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

Sequence Enemy_Attack_Range_Pollenator::AttackSequence() {
    RotateToFacePlayer();
    co_await WaitForSeconds(attackAnimationHitOffset);
    Ref<Entity> shot =
        Instantiate(projectileTemplate, transform().position(), transform().rotation());
    co_await WaitForFixedUpdate();
    // A physics step has passed since the spawn and the shot may be gone, so the reference is
    // tested before the damage is written.
    if (shot) {
        if (auto* p = shot->GetComponent<Projectile_Enemy_Normal>()) {
            p->damageType = damageType;
            p->damage = attackDamage;
        }
    }
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

VC_REGISTER_COMPONENT(Enemy_Attack_Range) {
    return EnemyAttackFields<Enemy_Attack_Range>("Enemy_Attack_Range")
        .Field("projectileTemplate", &Enemy_Attack_Range::projectileTemplate);
}

VC_REGISTER_COMPONENT(Enemy_Attack_Range_Creeper) {
    return EnemyAttackFields<Enemy_Attack_Range_Creeper>("Enemy_Attack_Range_Creeper")
        .Field("attackDigInAnimationHitOffset",
               &Enemy_Attack_Range_Creeper::attackDigInAnimationHitOffset)
        .Field("attackDigOutAnimationHitOffset",
               &Enemy_Attack_Range_Creeper::attackDigOutAnimationHitOffset);
}

VC_REGISTER_COMPONENT(Enemy_Attack_Range_Pollenator) {
    return EnemyAttackFields<Enemy_Attack_Range_Pollenator>("Enemy_Attack_Range_Pollenator")
        .Field("projectileTemplate", &Enemy_Attack_Range_Pollenator::projectileTemplate)
        .Field("attackAnimationHitOffset",
               &Enemy_Attack_Range_Pollenator::attackAnimationHitOffset);
}
