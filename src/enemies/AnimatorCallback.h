#pragma once
// Relays on an enemy's model entity: its death clip ends by calling OnDieAnimationEnd on the
// model, and these pass that on to the health component above.

#include "platform/engine/Api.h"

class Animator;
class Enemy_Health;

class AnimatorCallback : public Component {
public:
    void Awake() override;
    virtual void OnDieAnimationEnd() {}

private:
    Ref<Animator> animator_;
};

class AnimatorCallback_Enemy_Basic : public AnimatorCallback {
public:
    void Start() override;
    void OnDieAnimationEnd() override;

private:
    Ref<Enemy_Health> health_;
};

class EnemyAnimator : public Component {
public:
    void Awake() override;
    void OnDieAnimationEnd();

private:
    Ref<Enemy_Health> enemy_;
};
