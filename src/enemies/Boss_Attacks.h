#pragma once
// The four bosses' attacks. Each keeps a list of attack entries, draws one whenever its boss
// goes idle and plays it as a sequence that ends with the boss idle again.

#include <vector>

#include "enemies/Enemy_Attack.h"
#include "platform/anim/Animator.h"

class Enemy_PathFinding;
class ParticleSystem;

// Shared by the bosses: the draw of the next attack and the entry it names.
class BossAttackList {
public:
    // Null for a number outside the list, so a short or empty list ends the attack at once.
    static const EnemyAttack* Entry(const std::vector<EnemyAttack>& attacks, int index);
    static int Draw(const std::vector<EnemyAttack>& attacks);
};

// Base of bosses that walk to the hero with the path agent before attacks 0 and 1.
class Enemy_Attack_Boss : public Enemy_Attack {
public:
    std::vector<EnemyAttack> attacks;
    int nextAttackIndex = -1;

    void Start() override;
    virtual void DoDecideNextAttack();

protected:
    const EnemyAttack* Entry(int index) const { return BossAttackList::Entry(attacks, index); }
    // One muzzle group's volley of `shot` with this boss's damage.
    void Volley(const EnemyAttack& entry, const TemplateRef& shot) const;
    // The one-instant test of an entry's collider against the hero, with its effect if any.
    void StrikeOnce(const EnemyAttack& entry, ParticleSystem* effect = nullptr) const;

private:
    Ref<Enemy_PathFinding> ai_;
};

// The head chef: 0 volley, 1 fire breath, 2 close slam.
class Boss_Attack_HeadChef : public Enemy_Attack_Boss {
public:
    TemplateRef projectileTemplate;
    Ref<ParticleSystem> psFireBreath;

    Sequence AttackSequence() override;
};

// The buddy: 0 three volleys, 1 lob at the hero, 2 a volley in a random direction.
class Boss_Buddy_Attack : public Enemy_Attack {
public:
    TemplateRef projectileTemplate;
    TemplateRef projectileLobTemplate;
    float attackAnimationHitOffset = 0.25f;
    float lobSpreadRange = 6;
    std::vector<EnemyAttack> attacks;
    int nextAttackIndex = -1;

    void DoDecideNextAttack();
    Sequence AttackSequence() override;

private:
    void Volley(const EnemyAttack& entry) const;
};

// The desserter: 0 three lobs around the hero, 1 three fan volleys, 2 three straight volleys.
class Boss_Desserter_Attack : public Enemy_Attack {
public:
    TemplateRef projectileLobTemplate;
    TemplateRef projectileFanTemplate;
    TemplateRef projectileStraightTemplate;
    float attackAnimationHitOffset = 0.25f;
    std::vector<EnemyAttack> attacks;
    float lobSpreadRange = 6;
    int nextAttackIndex = -1;

    void DoDecideNextAttack();
    Sequence AttackSequence() override;
};

// The gardener: 0 and 1 strikes, 2 a charge; its colliders hurt by contact while on.
class Boss_Gardener_Attack : public Enemy_Attack {
public:
    float attack3ChargeDuration = 1;
    std::vector<EnemyAttack> attacks;
    int nextAttackIndex = -1;

    void Start() override;
    void DoDecideNextAttack();
    Sequence AttackSequence() override;

protected:
    Ref<Enemy_PathFinding> ai;
};

// Attached to a state of the gardener's animator: after `idleDuration` seconds spent in that
// state it sets the animation bool "ismoving".
class Boss_Gardener_Idle : public StateMachineBehaviour {
public:
    float idleDuration = 2;
    void OnStateUpdate(Animator& animator, const AnimatorStateInfo&, int) override;

private:
    float currentIdleTime_ = 0;
};

// The gardener's walk state callback; it has nothing to do.
class Boss_Gardener_Walk : public StateMachineBehaviour {};

// A point drawn uniformly in the square of half-side `spread` around the hero, on the floor;
// x is drawn first.
Vector3 LobTargetAround(Vector3 hero, float spread);
