#pragma once
// The flat-plane turret family: it turns toward the hero and fires at a fixed interval. It
// stands apart from the room flow: no states, no drops, no kill report.

#include "platform/engine/Api.h"

class Rigidbody2D;
class Animator;
class MeshRenderer;

class Enemy2D : public Component {
public:
    int maxHealth = 100;
    float movementSpeed = 1;
    float attackInterval = 3;
    // The figure: its animator winds up for `tellTime` seconds before each shot, and a hit
    // turns it red. Looks only: the shots keep their times.
    Ref<MeshRenderer> model;
    float tellTime = 0;

    void Awake() override;
    void Update() override;

    virtual Sequence Attack();
    virtual void DoAttack() {}
    virtual void DoTakeDamage(int damageTaken);
    virtual void DoDie();
    void RotateToFacePlayer();
    void DoAttackPlayer();

    int currentHealth() const { return currentHealth_; }
    float lastAttackTime() const { return lastAttackTime_; }

protected:
    Sequence HitTint();
    void LeaveCorpse();

    Ref<Rigidbody2D> myRigidbody_;
    Ref<Animator> myAnim_;
    int currentHealth_ = 0;
    float currentMovementSpeed_ = 0;
    float currentAttackInterval_ = 0;
    float lastAttackTime_ = 0;
    Ref<Entity> targetPlayer_;
    Color originalColour_ = Color::clear();
    bool telling_ = false;
    bool dead_ = false;
};

class Enemy2D_Treant : public Enemy2D {
public:
    TemplateRef projectileTemplate;
    void DoAttack() override;
};

// The treant's shot: flies along its up axis and hurts the hero it touches.
class Projectile2D_Enemy_Normal : public Component {
public:
    float movementSpeed = 20;
    int damage = 30;

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void DoSetTarget(Entity* target) { target_ = target; }

private:
    Ref<Entity> target_;
    Ref<Rigidbody2D> rb_;
};
