#pragma once
// What an element adds to a hero projectile. Each effect is a component on the projectile;
// the first one created on a projectile deals its damage, with its own element.

#include <vector>

#include "platform/engine/Api.h"
#include "player/SpellElement.h"

class Projectile_Player_Normal;
class Rigidbody;
class Collider;
struct Collision;
struct ContactPoint;

class ProjectileEffect : public Component {
public:
    Ref<Projectile_Player_Normal> projectile;
    Element primaryElement = Element::None;

    void Awake() override;
    void AssignPrimaryElementDamage();

protected:
    // Adds OnHitEnemy of this effect to the projectile's enemy handlers.
    void AddEnemyHandler();
    virtual void OnHitEnemy(Collider&) {}
};

class ProjectileEffect_Fire : public ProjectileEffect {
public:
    int damageBoost = 75;
    void Start() override;

protected:
    void OnHitEnemy(Collider& other) override;
};
class ProjectileEffect_Fire1 : public ProjectileEffect_Fire {};
class ProjectileEffect_Fire2 : public ProjectileEffect_Fire {
public:
    ProjectileEffect_Fire2() { damageBoost = 150; }
};

class ProjectileEffect_Ice : public ProjectileEffect {
public:
    void Start() override;

protected:
    void OnHitEnemy(Collider& other) override;
};
class ProjectileEffect_Ice1 : public ProjectileEffect_Ice {};
class ProjectileEffect_Ice2 : public ProjectileEffect_Ice {};

// Both Wind effects bounce off walls and obstacles; the second also flies on to the next enemy.
class ProjectileEffect_Wind : public ProjectileEffect {
public:
    int bounceCount = 1;
    void Start() override;
    void Update() override;

protected:
    void OnHitEnemy(Collider& other) override;
    void OnHitSolid(const Collision& other);
    void WallBounce(const ContactPoint& contact);
    // The speed a redirected projectile keeps.
    float KeptSpeed() const;
    Ref<Rigidbody> rb;
    Vector3 lastFrameVelocity;
    int currentBounce = 0;
};
class ProjectileEffect_Wind1 : public ProjectileEffect_Wind {
public:
    void Bounce(const ContactPoint& contact) { WallBounce(contact); }
};
class ProjectileEffect_Wind2 : public ProjectileEffect_Wind {
public:
    void BounceWall(const ContactPoint& contact) { WallBounce(contact); }
    void BounceToNextNearestEnemy();
    Transform* DoFindNearestEnemy() const;

protected:
    void OnHitEnemy(Collider& other) override;

private:
    Ref<Entity> firstEnemy;
    Ref<Collider> firstEnemyCollider;
};

class ProjectileEffect_Lightning : public ProjectileEffect {
public:
    float chanceToStunMinion = 50;
    float chanceToStunBoss = 10;
    float stunDuration = 0.5f;
    float stunBossDuration = 0.1f;
    void Start() override { AddEnemyHandler(); }

protected:
    void OnHitEnemy(Collider& other) override;
};
class ProjectileEffect_Lightning1 : public ProjectileEffect_Lightning {};
class ProjectileEffect_Lightning2 : public ProjectileEffect_Lightning {
public:
    ProjectileEffect_Lightning2() { stunDuration = 1; }
};

class ProjectileEffect_Earth : public ProjectileEffect {
public:
    float splashRadius = 2;
    void Start() override;
    std::vector<Transform*> DoFindOtherEnemiesWithinRadius() const;

protected:
    void OnHitEnemy(Collider& other) override;
    void Splash(Collider& other);
    Ref<Rigidbody> rb;
    Ref<Entity> firstEnemy;
};
class ProjectileEffect_Earth1 : public ProjectileEffect_Earth {
protected:
    void OnHitEnemy(Collider& other) override;
};
class ProjectileEffect_Earth2 : public ProjectileEffect_Earth {
public:
    ProjectileEffect_Earth2() { splashRadius = 3; }

protected:
    void OnHitEnemy(Collider& other) override;
};

// Adds the level-1 effect of an element to a projectile; None and Soul add nothing.
ProjectileEffect* AddLevel1Effect(Entity& projectile, Element element);
