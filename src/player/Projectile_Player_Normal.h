#pragma once
// A spell projectile of the hero: computes its damage when spawned, is pushed once by the
// physics, and reports what it touches through three handler lists that the element effects
// extend.

#include <functional>

#include "platform/engine/Api.h"
#include "player/HandlerList.h"

class Rigidbody;
class Collider;
struct Collision;

class Projectile_Player_Normal : public Component {
public:
    float movementSpeed = 20;
    HandlerList<Collider&> onHitEnemy;
    HandlerList<const Collision&> onHitWall;
    HandlerList<const Collision&> onHitObstacle;
    Ref<Entity> target;
    Ref<Rigidbody> rb;
    Ref<Collider> coll;
    int damage = 0;
    float deadTime = 0;
    bool isCriticalHit = false;
    bool isDestroying = false;
    bool pierceEnemy = false;
    bool pierceObstacle = false;
    bool damageSourceAssigned = false;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& other) override;
    void OnTriggerEnter(Collider& other) override;

    void DpUpdateDamage(int bonusDamage = 0);
    bool CheckHeadshot();
    void DoSetTarget(Transform* targetTransform);
    void DoDestroySelf(Collider& lastHit);
    void DoDestroySelf(const Collision& lastHit);

    // Whether an entity carries an obstacle component (obstacles and everything derived from
    // them). Looked up by the registered name "Obstacle"; tests may replace it.
    static inline std::function<bool(const Entity&)> isObstacle;

    static constexpr int kHeroProjectileLayer = 11;

private:
    void DestroySelf(const Entity* touched);
    void Vanish();
};

// The root of an enemy whose collider was touched: the entity carrying its health.
Entity& EnemyOf(Collider& touched);
