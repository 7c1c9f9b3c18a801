#include "enemies/EnemyAI_Basic.h"

#include "core/AppManager.h"
#include "enemies/Enemy_Attack.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"

void EnemyAI_Basic::Awake() {
    animator = GetComponentInChildren<Animator>(true);
    attack = GetComponent<Enemy_Attack>();
    // No instant kills while a boss lives; its death gives them back.
    if (enemyType == EnemyType::Boss) AppManager::playerCanInstantKill = false;
    if (randomStartIdleTime) lastIdleTime = Random::Range(0.0f, idleDuration);
}

Enemy_Attack* EnemyAI_Basic::attackComponent() const {
    return attack.get();
}

void EnemyAI_Basic::Update() {
    UpdateState();
    // An attack sequence that was still running may set another state after death.
    if (isDead) DoSetState(EnemyState::Dying);
}

void EnemyAI_Basic::UpdateState() {
    StepTimers(EnemyState::Moving);
}

void EnemyAI_Basic::StepTimers(EnemyState afterIdle) {
    switch (currentState) {
        case EnemyState::Idle:
            lastIdleTime += Time::deltaTime();
            if (idleDuration <= lastIdleTime) {
                lastIdleTime = 0;
                DoSetState(afterIdle);
            }
            break;
        case EnemyState::Stunned:
            lastStunTime += Time::deltaTime();
            if (targetStunTime <= lastStunTime) {
                if (animator) animator->SetEnabled(true);
                DoSetState(lastState);
            }
            break;
        case EnemyState::Attacking:
            StartAttackIfReady();
            break;
        default:
            break;
    }
}

void EnemyAI_Basic::StartAttackIfReady() {
    if (attack && attack->canAttack && attack->isAttackReady) attack->DoAttackPlayer();
}

bool EnemyAI_Basic::EnterSharedBossState(EnemyState targetState) {
    if (StaysDying(targetState)) return false;
    currentState = targetState;
    if (targetState == EnemyState::Attacking) {
        StartAttackIfReady();
        return false;
    }
    if (targetState == EnemyState::Dying) {
        EnterDyingOnce();
        return false;
    }
    return true;
}

bool EnemyAI_Basic::StaysDying(EnemyState targetState) const {
    // Dying is final: an attack sequence or a movement leg that outlives the enemy would
    // otherwise send the corpse idling, walking and attacking again.
    return currentState == EnemyState::Dying && targetState != EnemyState::Dying;
}

void EnemyAI_Basic::DoSetState(EnemyState targetState) {
    if (StaysDying(targetState)) return;
    currentState = targetState;
    switch (targetState) {
        case EnemyState::Moving:
            if (animator) animator->SetTrigger("move");
            break;
        case EnemyState::Attacking:
            StartAttackIfReady();
            break;
        case EnemyState::Dying:
            isDead = true;
            if (animator) {
                animator->SetEnabled(true);
                animator->SetTrigger("die");
            }
            // Shots pass through the corpse while it plays its death.
            if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
            if (enemyType == EnemyType::Boss) AppManager::playerCanInstantKill = true;
            break;
        default:
            break;
    }
}

void EnemyAI_Basic::EnterDyingOnce() {
    if (auto* c = GetComponent<Collider>()) c->SetEnabled(false);
    if (animator) {
        animator->SetTrigger("die");
        animator->SetEnabled(true);
    }
    if (enemyType == EnemyType::Boss) AppManager::playerCanInstantKill = true;
}

void EnemyAI_Basic::DoStunEnemy(float duration) {
    // A frozen corpse would never finish its death and never leave its drops.
    if (currentState == EnemyState::Dying) return;
    // A second stun keeps the state to return to and leaves the pose frozen.
    if (currentState != EnemyState::Stunned) {
        lastState = currentState;
        if (animator) animator->SetEnabled(false);
    }
    targetStunTime = duration;
    lastStunTime = 0;
    DoSetState(EnemyState::Stunned);
}

VC_REGISTER_COMPONENT(EnemyAI_Basic) {
    return EnemyAIFields<EnemyAI_Basic>("EnemyAI_Basic");
}
