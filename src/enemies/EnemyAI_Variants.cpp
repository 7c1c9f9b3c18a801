/*
 * Specialises the shared behaviour by choosing where the idle timer leads and what entering a
 * state does. The inherited Update calls UpdateState, which hands StepTimers the state to follow
 * Idle; when the time is up, that goes through the virtual DoSetState. Bosses pass first through
 * EnterSharedBossState, which handles Attacking and Dying, and add their own Idle and Moving
 * effects. They ask for their next attack on entering Idle, and the gardener and head chef read
 * that choice when the idle time ends.
 */
#include "enemies/EnemyAI_Variants.h"

#include "enemies/Boss_Attacks.h"
#include "platform/anim/Animator.h"

namespace {
// The gardener and the head chef attack from where they stand only before their charge or
// slam (attack 2); otherwise they walk up first.
template <class BossAttack>
EnemyState AfterIdleOf(const Component& ai) {
    // Without the attack component the answer is Moving.
    auto* a = ai.GetComponent<BossAttack>();
    return a && a->nextAttackIndex == 2 ? EnemyState::Attacking : EnemyState::Moving;
}
}  // namespace

// ---- creeper and pollenator -------------------------------------------------------------

void EnemyAI_Basic_Creeper::Start() {
    // Start follows Awake, so this draw applies even when randomStartIdleTime is off. With an
    // idleDuration of 1 and a draw of 0.4, the first attack state comes after 0.6 seconds.
    lastIdleTime = Random::Range(0.0f, idleDuration);
}

void EnemyAI_Basic_Creeper::UpdateState() {
    StepTimers(EnemyState::Attacking);
}

void EnemyAI_Basic_Pollenator::Start() {
    lastIdleTime = Random::Range(0.0f, idleDuration);
}

void EnemyAI_Basic_Pollenator::UpdateState() {
    StepTimers(EnemyState::Attacking);
}

// ---- desserter ----------------------------------------------------------------------------

void EnemyAI_Basic_Desserter::Start() {
    // Idle is entered through DoSetState even if it is already the current state, because only the
    // entry rule asks for the first attack.
    DoSetState(EnemyState::Idle);
}

void EnemyAI_Basic_Desserter::UpdateState() {
    StepTimers(EnemyState::Moving);
}

void EnemyAI_Basic_Desserter::DoSetState(EnemyState targetState) {
    // False means nothing is left to do: the state was Attacking or Dying, or a dying boss ignored
    // the request.
    if (!EnterSharedBossState(targetState)) return;
    if (targetState == EnemyState::Idle) {
        if (animator) animator->SetTrigger("idle");
        // A stun that interrupted Idle returns through here, so the attack is decided again while
        // the idle timer keeps the time it had.
        if (auto* a = GetComponent<Boss_Desserter_Attack>()) a->DoDecideNextAttack();
    } else if (targetState == EnemyState::Moving) {
        if (animator) animator->SetTrigger("move");
    }
}

// ---- gardener -----------------------------------------------------------------------------

void EnemyAI_Basic_Gardener::Start() {
    DoSetState(EnemyState::Idle);
}

void EnemyAI_Basic_Gardener::UpdateState() {
    // StepTimers uses its argument only in Idle, so in other states the component lookup is
    // skipped and the Moving passed instead has no effect.
    StepTimers(currentState == EnemyState::Idle ? AfterIdleOf<Boss_Gardener_Attack>(*this)
                                                : EnemyState::Moving);
}

void EnemyAI_Basic_Gardener::DoSetState(EnemyState targetState) {
    if (!EnterSharedBossState(targetState)) return;
    if (targetState == EnemyState::Idle) {
        if (animator) {
            animator->SetTrigger("idle");
            // An animator integer keeps its value until it is set again, unlike a trigger, so Idle
            // has to reset it.
            animator->SetInteger("attackindex", -1);
        }
        if (auto* a = GetComponent<Boss_Gardener_Attack>()) a->DoDecideNextAttack();
    } else if (targetState == EnemyState::Moving) {
        if (animator) animator->SetTrigger("move");
    }
}

// ---- head chef ----------------------------------------------------------------------------

void EnemyAI_Boss::Start() {
    DoSetState(EnemyState::Idle);
}

void EnemyAI_Boss::UpdateState() {
    StepTimers(currentState == EnemyState::Idle ? AfterIdleOf<Enemy_Attack_Boss>(*this)
                                                : EnemyState::Moving);
}

void EnemyAI_Boss::DoSetState(EnemyState targetState) {
    if (!EnterSharedBossState(targetState)) return;
    if (targetState == EnemyState::Idle) {
        if (animator) {
            // A bool also holds until changed; this ends the walk that the Moving branch below
            // switched on.
            animator->SetBool("ismoving", false);
            animator->SetInteger("attackindex", -1);
        }
        if (auto* a = GetComponent<Enemy_Attack_Boss>()) a->DoDecideNextAttack();
    } else if (targetState == EnemyState::Moving) {
        if (animator) animator->SetBool("ismoving", true);
    }
}

// ---- buddy --------------------------------------------------------------------------------

void EnemyAI_Buddy::Start() {
    DoSetState(EnemyState::Idle);
}

void EnemyAI_Buddy::UpdateState() {
    StepTimers(EnemyState::Attacking);
}

// Moving has no branch here: if requested, it becomes the current state without any animation or
// attack choice.
void EnemyAI_Buddy::DoSetState(EnemyState targetState) {
    if (!EnterSharedBossState(targetState)) return;
    if (targetState == EnemyState::Idle) {
        if (animator) animator->SetTrigger("idle");
        if (auto* a = GetComponent<Boss_Buddy_Attack>()) a->DoDecideNextAttack();
    }
}

VC_REGISTER_COMPONENT(EnemyAI_Basic_Creeper) {
    return EnemyAIFields<EnemyAI_Basic_Creeper>("EnemyAI_Basic_Creeper");
}
VC_REGISTER_COMPONENT(EnemyAI_Basic_Pollenator) {
    return EnemyAIFields<EnemyAI_Basic_Pollenator>("EnemyAI_Basic_Pollenator");
}
VC_REGISTER_COMPONENT(EnemyAI_Basic_Desserter) {
    return EnemyAIFields<EnemyAI_Basic_Desserter>("EnemyAI_Basic_Desserter");
}
VC_REGISTER_COMPONENT(EnemyAI_Basic_Gardener) {
    return EnemyAIFields<EnemyAI_Basic_Gardener>("EnemyAI_Basic_Gardener");
}
VC_REGISTER_COMPONENT(EnemyAI_Boss) {
    return EnemyAIFields<EnemyAI_Boss>("EnemyAI_Boss");
}
VC_REGISTER_COMPONENT(EnemyAI_Buddy) {
    return EnemyAIFields<EnemyAI_Buddy>("EnemyAI_Buddy");
}
