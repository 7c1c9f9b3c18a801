#pragma once
// Attacks from a distance: the plain ranged shot, the creeper's burrow under the hero and the
// pollenator's spore shot.

#include "enemies/Enemy_Attack.h"

class Enemy_Attack_Range : public Enemy_Attack {
public:
    TemplateRef projectileTemplate;

    Sequence AttackSequence() override;
};

// Underground it can be neither hit nor touched; it surfaces where the hero stood and hurts
// through the contact hazard on its body.
class Enemy_Attack_Range_Creeper : public Enemy_Attack {
public:
    float attackDigInAnimationHitOffset = 1;
    float attackDigOutAnimationHitOffset = 0.84f;

    Sequence AttackSequence() override;
};

class Enemy_Attack_Range_Pollenator : public Enemy_Attack {
public:
    TemplateRef projectileTemplate;
    float attackAnimationHitOffset = 0.25f;

    Sequence AttackSequence() override;
};
