/*
 * Implements two close-range attacks as timed sequences. The swing switches its hitbox on, tests
 * it once against the hero and switches it off; the beet-saber winds up and then charges straight
 * ahead, with no damage call in its own sequence. Both finish by setting Idle, which lets the
 * behaviour component begin its next cycle.
 */
#include "enemies/Enemy_Attack_Melee.h"

#include <algorithm>

#include "enemies/Enemy_Movement.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"

// ---- swing --------------------------------------------------------------------------------

void Enemy_Attack_Melee::Start() {
    ai_ = GetComponent<Enemy_PathFinding>();
    // Ties the end of the path to the attack's reach, so the two distances cannot drift apart.
    if (ai_) ai_->endReachedDistance = attackRange;
    FindPlayer();
}

Sequence Enemy_Attack_Melee::AttackSequence() {
    RotateToFacePlayer();
    co_await WaitForSeconds(attackAnimationHitOffset);
    if (attackCollider) attackCollider->entity().SetActive(true);
    // Gives physics a step to take in the hitbox just activated before its bounds are tested.
    co_await WaitForFixedUpdate();
    if (!targetPlayer) co_return;
    // One instant decides: a hero who walks into the swing a frame later is not hit.
    if (attackCollider && HitboxTouchesPlayer(*attackCollider, *targetPlayer)) HurtPlayer();
    co_await WaitForEndOfFrame();
    if (attackCollider) attackCollider->entity().SetActive(false);
    SetState(EnemyState::Idle);
}

// ---- beet-saber ---------------------------------------------------------------------------

Sequence Enemy_Attack_Melee_BeetSaber::Attack() {
    co_await WaitForFixedUpdate();
    RotateToFacePlayer();
    if (animator) animator->SetTrigger("attack");
    co_await WaitForSeconds(attackAnimationHitOffset);
    // The hero may have gone during the wind-up, so the target is checked again. The charge runs
    // as its own sequence and Attack ends without waiting for it.
    if (targetPlayer) StartSequence(AttackSequence());
}

Sequence Enemy_Attack_Melee_BeetSaber::AttackSequence() {
    if (!targetPlayer) co_return;
    float ahead = 0;
    if (CastAhead(ahead)) {
        // Whichever is nearer ends the charge: with a wall at 2 and a chargeDistance of 5, it
        // covers 2.
        float d = std::min(ahead, chargeDistance);
        co_await ChargeTo(transform().position() + Facing() * d, chargeDuration);
    }
    co_await WaitForEndOfFrame();
    SetState(EnemyState::Idle);
}

namespace {
template <class T>
ComponentDef<T> MeleeFields(const char* name) {
    return EnemyAttackFields<T>(name)
        .Field("attackCollider", &Enemy_Attack_Melee::attackCollider)
        .Field("attackAnimationHitOffset", &Enemy_Attack_Melee::attackAnimationHitOffset);
}
}  // namespace

VC_REGISTER_COMPONENT(Enemy_Attack_Melee) {
    return MeleeFields<Enemy_Attack_Melee>("Enemy_Attack_Melee");
}

VC_REGISTER_COMPONENT(Enemy_Attack_Melee_BeetSaber) {
    return MeleeFields<Enemy_Attack_Melee_BeetSaber>("Enemy_Attack_Melee_BeetSaber")
        .Field("chargeDistance", &Enemy_Attack_Melee_BeetSaber::chargeDistance)
        .Field("chargeDuration", &Enemy_Attack_Melee_BeetSaber::chargeDuration);
}
