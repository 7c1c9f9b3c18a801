#pragma once
// The attack component every enemy and boss carries: the timer between attack starts, finding
// and facing the hero, and the one rule through which every enemy hit reaches the hero.
// Variants supply the attack itself as a timed sequence that ends by setting the behaviour's
// next state.

#include <vector>

#include "enemies/DamageType.h"
#include "enemies/EnemyAI_Basic.h"
#include "platform/engine/Api.h"

class Animator;
class Collider;
class FirePoint;
class Player_Health;

// The hero's hurt, for the hero entity (its own Player_Health or one above it).
void HurtPlayer(Entity& hero, DamageType type, float amount);
// Whether the box of `hitbox` touches the box of the first collider on the hero or below it.
bool HitboxTouchesPlayer(const Collider& hitbox, const Entity& hero);

// One entry of a boss's attack list.
struct EnemyAttack {
    Ref<Collider> attackCollider;
    std::vector<Ref<Collider>> attackColliders;
    float attackAnimationHitDelay = 0.5f;
    float attackAnimationHitDuration = 0.5f;
    Ref<FirePoint> attackFirepoint;

    void DoActivateAttackColliders(bool activate) const;

    static constexpr bool kHoldsRefs = true;
    static const FieldTable<EnemyAttack>& Fields();
};

class Enemy_Attack : public Component {
public:
    float attackInterval = 3;
    bool canAttack = true;
    DamageType damageType = DamageType::Percent;
    float attackDamage = 10;
    float attackRange = 3;
    bool isAttackReady = false;

    void Awake() override;
    void Update() override;

    void FindPlayer();
    void RotateToFacePlayer();
    void DoAttackPlayer();

    virtual Sequence Attack();
    virtual Sequence AttackSequence();

    Entity* player() const { return targetPlayer.get(); }
    float timeSinceAttack() const { return lastAttackTime; }

protected:
    EnemyAI_Basic* ai() const { return enemyAI_.get(); }
    void SetState(EnemyState state) const;  // on the behaviour, when there is one
    void HurtPlayer() const;                // this attack's damage to the hero, if there is one
    // The facing on the floor plane.
    Vector3 Facing() const;
    // The distance to the first solid thing straight ahead within 99 units, if any. Charges
    // stop at walls, obstacles and the hero's body, not at pickups or other enemies (triggers).
    bool CastAhead(float& distance) const;
    // Moves a fraction of the way to `target` each frame, the fraction growing by one physics
    // step over `duration` per rendered frame, until it arrives.
    Sequence ChargeTo(Vector3 target, float duration);

    Ref<Animator> animator;
    Ref<Collider> myCollider;
    Ref<Entity> targetPlayer;
    float currentAttackInterval = 0;
    float lastAttackTime = 0;

private:
    Ref<EnemyAI_Basic> enemyAI_;
};

// The designer fields of Enemy_Attack, for derived registrations.
template <class T>
ComponentDef<T> EnemyAttackFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("attackInterval", &Enemy_Attack::attackInterval)
        .Field("damageType", &Enemy_Attack::damageType)
        .Field("attackDamage", &Enemy_Attack::attackDamage)
        .Field("attackRange", &Enemy_Attack::attackRange);
}
