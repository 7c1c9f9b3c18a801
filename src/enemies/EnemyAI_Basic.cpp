#include "enemies/EnemyAI_Basic.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"

void EnemyAI_Basic::Awake() {
    animator = GetComponentInChildren<Animator>(true);
    // No instant kills while a boss lives; its death gives them back.
    if (enemyType == EnemyType::Boss) AppManager::playerCanInstantKill = false;
    if (randomStartIdleTime) lastIdleTime = Random::Range(0.0f, idleDuration);
}

void EnemyAI_Basic::Update() {
    UpdateState();
    // An attack sequence that was still running may set another state after death.
    if (isDead) DoSetState(EnemyState::Dying);
}

void EnemyAI_Basic::UpdateState() {
    if (currentState != EnemyState::Stunned) return;
    lastStunTime += Time::deltaTime();
    if (targetStunTime <= lastStunTime) {
        if (animator) animator->SetEnabled(true);
        DoSetState(lastState);
    }
}

void EnemyAI_Basic::DoSetState(EnemyState targetState) {
    currentState = targetState;
    switch (targetState) {
        case EnemyState::Moving:
            if (animator) animator->SetTrigger("move");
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

void EnemyAI_Basic::DoStunEnemy(float duration) {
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
    return ComponentDef<EnemyAI_Basic>("EnemyAI_Basic")
        .Field("enemyType", &EnemyAI_Basic::enemyType)
        .Field("expWorth", &EnemyAI_Basic::expWorth)
        .Field("goldWorth", &EnemyAI_Basic::goldWorth)
        .Field("idleDuration", &EnemyAI_Basic::idleDuration)
        .Field("randomStartIdleTime", &EnemyAI_Basic::randomStartIdleTime)
        .Field("currentState", &EnemyAI_Basic::currentState);
}
