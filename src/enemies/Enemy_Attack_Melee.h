#pragma once
// Close attacks: a swing tested once against the hero's body, and the beet-saber's charge,
// which hurts only through the contact hazard on its body.

#include "enemies/Enemy_Attack.h"

class Enemy_PathFinding;

class Enemy_Attack_Melee : public Enemy_Attack {
public:
    Ref<Collider> attackCollider;
    float attackAnimationHitOffset = 0.5f;

    void Start() override;
    Sequence AttackSequence() override;

protected:
    Ref<Enemy_PathFinding> ai_;
};

class Enemy_Attack_Melee_BeetSaber : public Enemy_Attack_Melee {
public:
    float chargeDistance = 12;
    float chargeDuration = 1.5f;

    Sequence Attack() override;
    Sequence AttackSequence() override;
};
