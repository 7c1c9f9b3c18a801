/*
 * Gives hero projectiles their elemental behaviour on a hit. In Awake an effect finds its
 * projectile, and the first to do so registers the one handler that deals damage; in Start each
 * effect adds its own hit handler for sounds, particles and special rules. The effects on one shot
 * share the projectile's damage, piercing flag and hit handlers, so a change made by one is seen
 * by the others. Fire, Lightning and Earth end the shot on an enemy, Ice lets it go on, and Wind
 * redirects it.
 */
#include "player/ProjectileEffect.h"

#include <algorithm>

#include "enemies/EnemyAI_Basic.h"
#include "enemies/Enemy_Health.h"
#include "platform/physics/Physics.h"
#include "player/Projectile_Player_Normal.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"

namespace {
// Gives the position of the enemy entity, not the point that was touched.
Vector3 At(Collider& touched) {
    return EnemyOf(touched).transform().position();
}

// Turns to face along `direction`, keeping only the turn about the vertical.
void FaceAlong(Transform& t, Vector3 direction) {
    Vector3 flat{direction.x, 0, direction.z};
    // A direction with no horizontal part gives no heading, so the present rotation stays.
    if (flat.sqrMagnitude() < 1e-10f) return;
    t.LookAt(t.position() + flat);
    t.localRotation = Quaternion::Euler(0, t.localEulerAngles().y, 0);
}
}  // namespace

// ---- base -----------------------------------------------------------------------------------

void ProjectileEffect::Awake() {
    projectile = GetComponent<Projectile_Player_Normal>();
    AssignPrimaryElementDamage();
}

void ProjectileEffect::AssignPrimaryElementDamage() {
    // The flag sits on the projectile and is shared by its effects. Without it a shot with two
    // effects would deal its damage twice.
    if (!projectile || projectile->damageSourceAssigned) return;
    Ref<ProjectileEffect> self = this;
    // primaryElement, too, is read at the hit, so it can still be set after Awake has registered
    // this handler.
    projectile->onHitEnemy += [self](Collider& other) {
        if (!self || !self->projectile) return;
        auto* health = other.GetComponentInParent<Enemy_Health>();
        if (!health) return;
        // Read at the moment of the hit: a Fire effect may have raised the damage since.
        health->DoTakeDamage(self->projectile->damage, self->primaryElement,
                             self->projectile->isCriticalHit);
    };
    projectile->damageSourceAssigned = true;
}

void ProjectileEffect::AddEnemyHandler() {
    if (!projectile) return;
    Ref<ProjectileEffect> self = this;
    // The handler holds a Ref and checks it, so an effect that no longer exists is passed over.
    projectile->onHitEnemy += [self](Collider& other) {
        if (self) self->OnHitEnemy(other);
    };
}

// ---- Fire -----------------------------------------------------------------------------------

void ProjectileEffect_Fire::Start() {
    // The boost goes into the projectile's shared damage, so it counts even when another effect is
    // the one dealing it.
    if (projectile) projectile->DpUpdateDamage(damageBoost);
    AddEnemyHandler();
}

void ProjectileEffect_Fire::OnHitEnemy(Collider& other) {
    PlaySFX("SFX_IMPACT_FIRE", 1);
    PlayCFX(At(other), "CFX_FIRE_HIT");
    if (projectile) projectile->DoDestroySelf(other);
}

// ---- Ice ------------------------------------------------------------------------------------

void ProjectileEffect_Ice::Start() {
    // The flag is set on the shared projectile; this effect's own hit handler does not end the
    // shot either.
    if (projectile) projectile->pierceEnemy = true;
    AddEnemyHandler();
}

void ProjectileEffect_Ice::OnHitEnemy(Collider& other) {
    PlaySFX("SFX_IMPACT_ICE", 1);
    PlayCFX(At(other), "CFX_ICE_HIT");
}

// ---- Wind -----------------------------------------------------------------------------------

void ProjectileEffect_Wind::Start() {
    rb = GetComponent<Rigidbody>();
    if (!projectile) return;
    Ref<ProjectileEffect_Wind> self = this;
    auto solid = [self](const Collision& other) {
        if (self) self->OnHitSolid(other);
    };
    // These are assigned, not added: they replace the handler that stood there, so that this
    // effect alone decides whether a solid hit bounces the shot or ends it.
    projectile->onHitWall = solid;
    projectile->onHitObstacle = solid;
    AddEnemyHandler();
}

void ProjectileEffect_Wind::Update() {
    // By the time a collision is reported the physics step may already have changed the velocity,
    // so the bounce works from the value kept here.
    if (rb) lastFrameVelocity = rb->velocity;
}

void ProjectileEffect_Wind::OnHitEnemy(Collider& other) {
    PlaySFX("SFX_IMPACT_WIND", 1);
    PlayCFX(At(other), "CFX_WIND_HIT");
}

void ProjectileEffect_Wind::OnHitSolid(const Collision& other) {
    if (!projectile) return;
    // With bounceCount 1 the first solid hit bounces and the second ends the shot. A collision
    // without contacts has no normal to reflect about, so it ends the shot as well.
    if (currentBounce >= bounceCount || other.contacts.empty()) {
        projectile->DoDestroySelf(other);
        return;
    }
    WallBounce(other.contacts.front());
}

// Takes the larger of the last sampled speed and movementSpeed times the frame time. With
// movementSpeed 500 and a frame of 0.02 s the lower limit is 10: a sampled 4 becomes 10, while 15
// stays 15.
float ProjectileEffect_Wind::KeptSpeed() const {
    float floor = projectile ? projectile->movementSpeed * Time::deltaTime() : 0;
    return std::max(lastFrameVelocity.magnitude(), floor);
}

void ProjectileEffect_Wind::WallBounce(const ContactPoint& contact) {
    // Reflecting turns round only the part along the normal: a velocity of (3, 0, 4) against the
    // normal (-1, 0, 0) leaves along (-0.6, 0, 0.8), and KeptSpeed restores its length of 5.
    Vector3 direction = Vector3::Reflect(lastFrameVelocity.normalized(), contact.normal);
    if (rb) {
        rb->velocity = direction * KeptSpeed();
        // Clears the spin from the impact, which would turn the shot away from the facing set
        // below.
        rb->angularVelocity = Vector3::zero();
    }
    FaceAlong(transform(), direction);
    PlaySFX("SFX_WALLBOUNCE", 1);
    PlayCFX(contact.point, "CFX_WALLBOUNCE");
    currentBounce += 1;
}

void ProjectileEffect_Wind2::OnHitEnemy(Collider& other) {
    ProjectileEffect_Wind::OnHitEnemy(other);
    if (!projectile) return;
    // Wall and enemy bounces draw on the same count: with bounceCount 1, a shot that has already
    // bounced off a wall ends at the first enemy.
    if (currentBounce >= bounceCount) {
        projectile->DoDestroySelf(other);
        return;
    }
    // Both must be set before the search: the enemy so that it is not chosen again, the collider
    // so that the shot can still be ended on it when no other enemy is found.
    firstEnemy = &EnemyOf(other);
    firstEnemyCollider = &other;
    BounceToNextNearestEnemy();
}

void ProjectileEffect_Wind2::BounceToNextNearestEnemy() {
    Transform* next = DoFindNearestEnemy();
    if (!next) {
        // With nobody left to fly to, the shot ends on the enemy it has just hit.
        if (projectile && firstEnemyCollider) projectile->DoDestroySelf(*firstEnemyCollider);
        return;
    }
    // Level with the floor: the shot keeps its height and meets the next enemy's body.
    Vector3 to = next->position() - transform().position();
    Vector3 direction = Vector3{to.x, 0, to.z}.normalized();
    if (rb) {
        rb->velocity = direction * KeptSpeed();
        rb->angularVelocity = Vector3::zero();
    }
    FaceAlong(transform(), direction);
    currentBounce += 1;
    PlaySFX("SFX_WALLBOUNCE", 1);
}

Transform* ProjectileEffect_Wind2::DoFindNearestEnemy() const {
    LevelManager* lm = LevelManager::instance;
    if (!lm) return nullptr;
    Transform* best = nullptr;
    // Also the range limit: an enemy 9999 or more away is not chosen.
    float bestDistance = 9999;
    Vector3 here = transform().position();
    for (const auto& e : lm->enemiesList) {
        // List entries can be empty, and the enemy just hit would otherwise be the nearest.
        if (!e || e == firstEnemy) continue;
        float d = Vector3::Distance(e->transform().position(), here);
        if (d < bestDistance) {
            bestDistance = d;
            best = &e->transform();
        }
    }
    return best;
}

// ---- Lightning ------------------------------------------------------------------------------

void ProjectileEffect_Lightning::OnHitEnemy(Collider& other) {
    Entity& enemy = EnemyOf(other);
    // One roll serves the whole hit and is compared with a percentage: at a minion chance of 50, a
    // roll of 49 stuns and 50 does not. Bosses have their own chance and a separate duration; an
    // enemy of another type, or without EnemyAI_Basic, is not stunned but still gets the impact
    // effects.
    int r = Random::Range(0, 100);
    if (auto* ai = enemy.GetComponent<EnemyAI_Basic>()) {
        using T = EnemyAI_Basic::EnemyType;
        if (ai->enemyType == T::Minion && static_cast<float>(r) < chanceToStunMinion) {
            ai->DoStunEnemy(stunDuration);
            PlayCFX(At(other), "CFX_STUN");
        } else if (ai->enemyType == T::Boss && static_cast<float>(r) < chanceToStunBoss) {
            ai->DoStunEnemy(stunBossDuration);
            PlayCFX(At(other), "CFX_STUN");
        }
    }
    PlaySFX("SFX_IMPACT_LIGHTNING", 1);
    PlayCFX(At(other), "CFX_LIGHTNING_HIT");
    if (projectile) projectile->DoDestroySelf(other);
}

// ---- Earth ----------------------------------------------------------------------------------

void ProjectileEffect_Earth::Start() {
    rb = GetComponent<Rigidbody>();
    AddEnemyHandler();
}

void ProjectileEffect_Earth::OnHitEnemy(Collider&) {}

// Collects by tag, measuring from the projectile and not from the enemy it struck. The radius is
// inclusive: with splashRadius 2, an enemy at exactly 2 is taken and one at 2.1 is not. firstEnemy
// must be set beforehand, or the struck enemy is collected too.
std::vector<Transform*> ProjectileEffect_Earth::DoFindOtherEnemiesWithinRadius() const {
    std::vector<Transform*> out;
    Vector3 here = transform().position();
    for (Entity* e : engine().FindGameObjectsWithTag("enemy")) {
        if (e == firstEnemy.get()) continue;
        if (Vector3::Distance(e->transform().position(), here) <= splashRadius)
            out.push_back(&e->transform());
    }
    return out;
}

void ProjectileEffect_Earth::Splash(Collider& other) {
    // The struck enemy is left out of the splash because the projectile's damage handler already
    // deals with it.
    firstEnemy = &EnemyOf(other);
    if (!projectile) return;
    for (Transform* t : DoFindOtherEnemiesWithinRadius()) {
        // The others take the full damage of the shot, without falloff, and as Earth even when
        // primaryElement is something else. The particles play for a collected enemy without a
        // health component too.
        if (auto* health = t->entity().GetComponentInParent<Enemy_Health>())
            health->DoTakeDamage(projectile->damage, Element::Earth, projectile->isCriticalHit);
        PlayCFX(t->position(), "CFX_ROCK_HIT_SPLASH_SMALL");
    }
}

void ProjectileEffect_Earth1::OnHitEnemy(Collider& other) {
    Splash(other);
    PlaySFX("SFX_IMPACT_EARTH", 1);
    Vector3 at = At(other);
    PlayCFX(at, "CFX_ROCK_HIT_SPLASH_SMALL");
    // The other element on the shot shows in the splash.
    if (GetComponent<ProjectileEffect_Fire1>()) PlayCFX(at, "CFX_FIRE_SPLASH");
    // Only level-1 effects are looked for; a level-2 effect is a sibling class and does not match.
    if (GetComponent<ProjectileEffect_Ice1>()) PlayCFX(at, "CFX_ICE_SPLASH");
    if (GetComponent<ProjectileEffect_Wind1>()) PlayCFX(at, "CFX_WIND_SPLASH");
    if (GetComponent<ProjectileEffect_Lightning1>()) PlayCFX(at, "CFX_LIGHTNING_SPLASH");
    if (projectile) projectile->DoDestroySelf(other);
}

// Works like the first level, but with one larger particle effect and no sign of a second element;
// its constructor widens the radius from 2 to 3.
void ProjectileEffect_Earth2::OnHitEnemy(Collider& other) {
    Splash(other);
    PlaySFX("SFX_IMPACT_EARTH", 1);
    PlayCFX(At(other), "CFX_ROCK_HIT_SPLASH");
    if (projectile) projectile->DoDestroySelf(other);
}

// ---- adding and registration ----------------------------------------------------------------

ProjectileEffect* AddLevel1Effect(Entity& projectile, Element element) {
    switch (element) {
        case Element::Fire:
            return projectile.AddComponent<ProjectileEffect_Fire1>();
        case Element::Ice:
            return projectile.AddComponent<ProjectileEffect_Ice1>();
        case Element::Wind:
            return projectile.AddComponent<ProjectileEffect_Wind1>();
        case Element::Lightning:
            return projectile.AddComponent<ProjectileEffect_Lightning1>();
        case Element::Earth:
            return projectile.AddComponent<ProjectileEffect_Earth1>();
        default:
            return nullptr;
    }
}

namespace {
// The shared part of the definitions below; a field added here reaches every effect that inherits
// it.
ComponentDef<ProjectileEffect> BaseDef() {
    return ComponentDef<ProjectileEffect>("ProjectileEffect")
        .Field("primaryElement", &ProjectileEffect::primaryElement);
}

// These templates are filled in with the concrete class, so both levels of an element get the same
// field list under their own names. T must have the members named here.
template <class T>
ComponentDef<T> FireDef(const char* name) {
    return ComponentDef<T>(name).Inherit(BaseDef()).Field("damageBoost", &T::damageBoost);
}
template <class T>
ComponentDef<T> IceDef(const char* name) {
    return ComponentDef<T>(name).Inherit(BaseDef());
}
template <class T>
ComponentDef<T> WindDef(const char* name) {
    return ComponentDef<T>(name).Inherit(BaseDef()).Field("bounceCount", &T::bounceCount);
}
template <class T>
ComponentDef<T> LightningDef(const char* name) {
    return ComponentDef<T>(name)
        .Inherit(BaseDef())
        .Field("chanceToStunMinion", &T::chanceToStunMinion)
        .Field("chanceToStunBoss", &T::chanceToStunBoss)
        .Field("stunDuration", &T::stunDuration)
        .Field("stunBossDuration", &T::stunBossDuration);
}
template <class T>
ComponentDef<T> EarthDef(const char* name) {
    return ComponentDef<T>(name).Inherit(BaseDef()).Field("splashRadius", &T::splashRadius);
}
}  // namespace

// The concrete level classes are what is registered; the common class of each element only
// supplies behaviour. A new level needs its own entry here.
VC_REGISTER_COMPONENT(ProjectileEffect_Fire1) {
    return FireDef<ProjectileEffect_Fire1>("ProjectileEffect_Fire1");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Fire2) {
    return FireDef<ProjectileEffect_Fire2>("ProjectileEffect_Fire2");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Ice1) {
    return IceDef<ProjectileEffect_Ice1>("ProjectileEffect_Ice1");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Ice2) {
    return IceDef<ProjectileEffect_Ice2>("ProjectileEffect_Ice2");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Wind1) {
    return WindDef<ProjectileEffect_Wind1>("ProjectileEffect_Wind1");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Wind2) {
    return WindDef<ProjectileEffect_Wind2>("ProjectileEffect_Wind2");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Lightning1) {
    return LightningDef<ProjectileEffect_Lightning1>("ProjectileEffect_Lightning1");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Lightning2) {
    return LightningDef<ProjectileEffect_Lightning2>("ProjectileEffect_Lightning2");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Earth1) {
    return EarthDef<ProjectileEffect_Earth1>("ProjectileEffect_Earth1");
}
VC_REGISTER_COMPONENT(ProjectileEffect_Earth2) {
    return EarthDef<ProjectileEffect_Earth2>("ProjectileEffect_Earth2");
}
