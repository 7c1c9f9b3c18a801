#pragma once
// Enemy projectiles: a straight shot pushed once by physics, a lob flying a fixed one-second
// arc to a point on the floor (it may burst into bombs), and the bomb such a burst throws a
// short way forward. They live on layer 12, hurt the hero on contact and vanish on walls and
// obstacles.

#include "enemies/Enemy_Attack.h"

class Collider;
class Rigidbody;
struct Collision;

class Projectile_Enemy_Normal : public Component {
public:
    static constexpr int kLayer = 12;

    Ref<Rigidbody> rb;
    float movementSpeed = 5;
    float damage = 30;
    DamageType damageType = DamageType::Percent;
    bool isDestroying = false;
    bool pierceEnemy = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& other) override;
    void OnTriggerEnter(Collider& other) override;

    virtual void DoSetTarget(Vector3 targetPosition);
    void DoSetTarget(Entity* target);
    void DoDestroySelf(const Collision& lastHit);
    void DoDestroySelf(Collider& lastHit);
    virtual void OnDestroying();

    Vector3 target() const { return targetPosition; }

protected:
    void DestroySelf(const Entity* lastHit);
    // The arc shared by the lobbed kinds; true while it flies on.
    bool StepLobbedFlight(Vector3 start, float& lerp);

    Vector3 targetPosition;
    Ref<Collider> coll;
};

class FirePoint;

class Projectile_Enemy_Lob : public Projectile_Enemy_Normal {
public:
    TemplateRef lobBombTemplate;
    bool burstOnHit = false;
    Ref<FirePoint> burstPoint;
    TemplateRef burstCFXTemplate;

    void Start() override;
    void Update() override;
    void DoSetTarget(Vector3 targetPosition) override;
    void OnDestroying() override;

    bool isFlying() const { return isLerping_; }

private:
    Vector3 startPosition_;
    float lerp_ = 0;
    bool isLerping_ = false;
};

class Projectile_Enemy_LobBomb : public Projectile_Enemy_Normal {
public:
    float lobForwardDistance = 3;

    void Start() override;
    void Update() override;
    void OnDestroying() override;

private:
    Vector3 startPosition_;
    float lerp_ = 0;
    bool isLerping_ = false;
};

// The lobbed arc at `lerp` seconds of flight from `start` to `target`: the floor position
// moves in a straight line over one second; the height is measured from the landing point.
Vector3 LobbedArcPoint(Vector3 start, Vector3 target, float lerp);
