/*
 * Two separate relays, AnimatorCallback_Enemy_Basic and EnemyAnimator, look up Enemy_Health among
 * their parents once, at Start or Awake, and forward the end of the death clip to it. If none was
 * found, the call does nothing.
 */
#include "enemies/AnimatorCallback.h"

#include "enemies/Enemy_Health.h"
#include "platform/anim/Animator.h"

void AnimatorCallback::Awake() {
    animator_ = GetComponent<Animator>();
}

void AnimatorCallback_Enemy_Basic::Start() {
    health_ = GetComponentInParent<Enemy_Health>();
}

void AnimatorCallback_Enemy_Basic::OnDieAnimationEnd() {
    if (health_) health_->OnDieAnimationEnd();
}

void EnemyAnimator::Awake() {
    enemy_ = GetComponentInParent<Enemy_Health>();
}

void EnemyAnimator::OnDieAnimationEnd() {
    if (enemy_) enemy_->OnDieAnimationEnd();
}

VC_REGISTER_COMPONENT(AnimatorCallback) {
    // Registers the call under the name the clip uses; the base version does nothing.
    return ComponentDef<AnimatorCallback>("AnimatorCallback")
        .Op("OnDieAnimationEnd", &AnimatorCallback::OnDieAnimationEnd);
}

VC_REGISTER_COMPONENT(AnimatorCallback_Enemy_Basic) {
    return ComponentDef<AnimatorCallback_Enemy_Basic>("AnimatorCallback_Enemy_Basic")
        .Op("OnDieAnimationEnd", &AnimatorCallback_Enemy_Basic::OnDieAnimationEnd);
}

VC_REGISTER_COMPONENT(EnemyAnimator) {
    return ComponentDef<EnemyAnimator>("EnemyAnimator")
        .Op("OnDieAnimationEnd", &EnemyAnimator::OnDieAnimationEnd);
}
