#pragma once
// The flat-plane hero's walk: eight fixed directions on a 2D body; and its projectile.

#include "platform/engine/Api.h"

class VirtualJoystick;
class Rigidbody2D;
class Animator;

class Player_Movement2D : public Component {
public:
    Ref<VirtualJoystick> joystick;
    float movementSpeed = 5;
    Ref<Rigidbody2D> myRigidbody;
    Ref<Animator> myAnimator;
    bool isMoving = false;
    Vector2 movement;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
};

class Projectile2D_Player_Normal : public Component {
public:
    float movementSpeed = 20;
    int damage = 30;
    Ref<Rigidbody2D> rb;

    void Start() override;
    void OnTriggerEnter2D(Collider2D& other) override;
    void DoSetTarget(Entity* target) { target_ = target; }

private:
    Ref<Entity> target_;
};

#include "player/Player_Attack.h"

// The flat-plane hero's attack: it turns its 2D body so that its up axis points at the target.
class Player_Attack2D : public Player_Attack {
public:
    Ref<Rigidbody2D> myRigidbody2D;
    void Start() override;
    void RotateToFaceTarget(Transform& target) override;
    // The flat-plane turrets are not in any room's enemy list: aim at the nearest "enemy".
    Transform* DoFindNearestEnemy() const override;
};
