#pragma once
// Everything in a room that reacts to the hero's touch: contact hazards and the room event
// objects. A touch is the start of a contact with the hero; after one, the next counts only
// once the cooldown has run out.

#include <functional>

#include "enemies/DamageType.h"
#include "platform/engine/Api.h"

class Obstacle : public Component {
public:
    enum class CollisionType : int { Collision = 0, Trigger = 1 };

    CollisionType collisionType = CollisionType::Collision;
    float collisionCooldown = 1;
    bool active = true;

    void Update() override;
    void OnCollisionEnter(const Collision& other) override;
    void OnTriggerEnter(Collider& other) override;

    // One accepted touch by the hero's entity.
    virtual void OnPlayerEnter(Entity* player);

    float cooldownLeft() const { return currentCooldown; }

protected:
    float currentCooldown = 0;

private:
    void Touch(Entity& other);
};
VC_ENUM_NAMES(Obstacle::CollisionType, "Collision", "Trigger");

// Contact damage of an enemy's body or weapon, or of a standalone hazard. On an enemy it takes
// that enemy's attack damage once, when first updated.
class Obstacle_Enemy : public Obstacle {
public:
    DamageType damageType = DamageType::Percent;
    float attackDamage = 10;

    void Start() override;
    void OnPlayerEnter(Entity* player) override;

    // Finds the enemy attack component on the root of a hierarchy and copies its damage type
    // and damage; null when there is none, which leaves the designer's values. The enemy
    // attack's code installs it.
    static inline std::function<Component*(const Entity& root, DamageType& type, float& damage)>
        findEnemyAttack;

private:
    Ref<Component> enemy_;
};

// A hazard that takes a share of the hero's maximum health.
class Obstacle_Garden_Damage : public Obstacle {
public:
    int damageMaxHealthPercent = 10;

    void OnPlayerEnter(Entity* player) override;
};
