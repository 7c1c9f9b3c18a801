/*
 * Moves enemy shots, hurts the hero on contact and takes each shot out of play once. The straight
 * shot gets a single impulse in Start and physics carries it, while the lob and the bomb set their
 * own position each frame along LobbedArcPoint. Contacts and landings meet in DestroySelf, which
 * raises isDestroying, switches the collider off and calls the virtual OnDestroying, where a lob
 * may burst. A lob stays put until DoSetTarget is called; a bomb picks its own target in Start.
 */
#include "enemies/Projectile_Enemy.h"

#include <cmath>

#include "enemies/Enemy_Health.h"
#include "enemies/FirePoint.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"
#include "presentation/ParticleEffectsManager.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"

Vector3 LobbedArcPoint(Vector3 start, Vector3 target, float lerp) {
    // The sine runs over 3 radians in one second: the height is 0 at the start, peaks at 6 near
    // 0.52 and is still about 0.85 at 1. Past about 1.05 it turns negative, and the clamp below
    // holds the shot at the target's height.
    float a = std::sin(3 * lerp);
    Vector3 flat = Vector3::Lerp(start, target, Mathf::Clamp01(lerp));
    return {flat.x, target.y + 6 * Mathf::Clamp01(a), flat.z};
}

// ---- straight shot ------------------------------------------------------------------------

void Projectile_Enemy_Normal::Awake() {
    // Enemy shots never meet each other, nor whatever the pickups' layer holds.
    Physics::IgnoreLayerCollision(kLayer, kLayer, true);
    Physics::IgnoreLayerCollision(kLayer, 13, true);
    if (!rb) rb = GetComponent<Rigidbody>();
    coll = GetComponent<Collider>();
}

void Projectile_Enemy_Normal::Start() {
    // An impulse is divided by the body's mass, so movementSpeed is the resulting speed only for a
    // mass of 1.
    if (rb) rb->AddForce(transform().forward() * movementSpeed, ForceMode::Impulse);
}

void Projectile_Enemy_Normal::FixedUpdate() {
    if (isDestroying) return;
    // A shot that left the room (over a low wall, through the open exit) would fly forever.
    LevelManager* lm = LevelManager::instance;
    LevelRoom* room = lm ? lm->currentLevelRoom() : nullptr;
    // Without a manager or a current room there is no boundary to test, and the shot flies on.
    if (room && room->room && !lm->DoCheckPointInRoom(transform().position())) {
        // Leaves without DestroySelf, so OnDestroying does not run and a lob outside the room does
        // not burst.
        isDestroying = true;
        if (coll) coll->SetEnabled(false);
        engine().Destroy(&entity());
    }
}

void Projectile_Enemy_Normal::OnCollisionEnter(const Collision& other) {
    // Once going, it touches nothing more: the hero's two colliders in one step hurt once.
    if (isDestroying || !other.gameObject) return;
    Entity& e = *other.gameObject;
    if (e.CompareTag("Player")) {
        HurtPlayer(e, damageType, damage);
        DoDestroySelf(other);
    } else if (e.CompareTag("wall") || e.CompareTag("door") || e.CompareTag("obstacle")) {
        // When the collision carries no contact points, the effect plays at the shot's own
        // position.
        Vector3 at = other.contacts.empty() ? transform().position() : other.contacts[0].point;
        PlayCFX(at, "CFX_WALLBOUNCE");
        DoDestroySelf(other);
    }
}

// Doors are not listed here: a door's trigger lets a shot pass, while a door met as a collision
// ends it.
void Projectile_Enemy_Normal::OnTriggerEnter(Collider& other) {
    if (isDestroying) return;
    Entity& e = other.entity();
    if (e.CompareTag("Player")) {
        if (auto* health = e.GetComponent<Player_Health>())
            DoHurtPlayer(*health, damageType, damage);
        DoDestroySelf(other);
    } else if (e.CompareTag("wall") || e.CompareTag("obstacle")) {
        DoDestroySelf(other);
    }
}

void Projectile_Enemy_Normal::DoSetTarget(Vector3 target) {
    targetPosition = target;
}

void Projectile_Enemy_Normal::DoSetTarget(Entity* target) {
    // Aims at where the target stands now and does not follow it. The inner call is virtual, so a
    // lob takes off this way too.
    if (target) DoSetTarget(target->transform().position());
}

void Projectile_Enemy_Normal::DoDestroySelf(const Collision& lastHit) {
    DestroySelf(lastHit.gameObject);
}

void Projectile_Enemy_Normal::DoDestroySelf(Collider& lastHit) {
    DestroySelf(&lastHit.entity());
}

void Projectile_Enemy_Normal::DestroySelf(const Entity* lastHit) {
    // A null lastHit means the shot landed by itself, and piercing does not keep it alive then.
    if (lastHit && pierceEnemy && lastHit->GetComponentInParent<Enemy_Health>()) return;
    if (isDestroying) return;
    // Raised before OnDestroying, so contacts reported during a burst are ignored.
    isDestroying = true;
    if (coll) coll->SetEnabled(false);
    OnDestroying();
}

void Projectile_Enemy_Normal::OnDestroying() {
    engine().Destroy(&entity());
}

bool Projectile_Enemy_Normal::StepLobbedFlight(Vector3 start, float& lerp) {
    lerp += Time::deltaTime();
    transform().SetPosition(LobbedArcPoint(start, targetPosition, lerp));
    // The step that reaches 1 still moves the shot before reporting the end. With frames of 0.4 s,
    // lerp goes 0.4, 0.8, 1.2, and the last step puts it exactly on the target.
    return lerp < 1;
}

// ---- lob ----------------------------------------------------------------------------------

void Projectile_Enemy_Lob::Start() {
    // The base Start is not called, so a lob gets no impulse that would compete with the arc.
    startPosition_ = transform().position();
}

void Projectile_Enemy_Lob::Update() {
    if (!isLerping_ || isDestroying) return;
    if (StepLobbedFlight(startPosition_, lerp_)) return;
    // Landing goes the way of a contact, so a landing and a touch in one frame burst once.
    isLerping_ = false;
    DestroySelf(nullptr);
}

void Projectile_Enemy_Lob::DoSetTarget(Vector3 target) {
    Projectile_Enemy_Normal::DoSetTarget(target);
    // Restarts the clock but not the start point, so a new target in mid-flight begins the arc
    // again from where Start found the lob.
    lerp_ = 0;
    isLerping_ = true;
    // Where it will come down, so the hero can step aside.
    PlayCFX(target, "CFX_DAMAGE_INDICATOR");
}

void Projectile_Enemy_Lob::OnDestroying() {
    // Reached from contacts as well as landings. The effect belongs to the burst, so it does not
    // play without a burst point.
    if (burstOnHit && burstPoint) {
        burstPoint->DoAttack(lobBombTemplate, damageType, damage);
        if (!burstCFXTemplate.empty())
            Instantiate(burstCFXTemplate, burstPoint->transform().position(),
                        Quaternion::identity());
    }
    engine().Destroy(&entity());
}

// ---- bomb ---------------------------------------------------------------------------------

void Projectile_Enemy_LobBomb::Start() {
    startPosition_ = transform().position();
    Vector3 forward = transform().forward();
    // Flattened before normalizing, so a tilted bomb still travels the full lobForwardDistance
    // across the floor, and its target lies at the height it started from.
    forward.y = 0;
    targetPosition = startPosition_ + forward.normalized() * lobForwardDistance;
    lerp_ = 0;
    isLerping_ = true;
}

void Projectile_Enemy_LobBomb::Update() {
    if (!isLerping_ || isDestroying) return;
    if (StepLobbedFlight(startPosition_, lerp_)) return;
    isLerping_ = false;
    DestroySelf(nullptr);
}

void Projectile_Enemy_LobBomb::OnDestroying() {
    engine().Destroy(&entity());
}

namespace {
template <class T>
ComponentDef<T> ShotFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("rb", &Projectile_Enemy_Normal::rb)
        .Field("movementSpeed", &Projectile_Enemy_Normal::movementSpeed)
        .Field("damage", &Projectile_Enemy_Normal::damage)
        .Field("damageType", &Projectile_Enemy_Normal::damageType)
        .Field("pierceEnemy", &Projectile_Enemy_Normal::pierceEnemy);
}
}  // namespace

VC_REGISTER_COMPONENT(Projectile_Enemy_Normal) {
    return ShotFields<Projectile_Enemy_Normal>("Projectile_Enemy_Normal");
}

VC_REGISTER_COMPONENT(Projectile_Enemy_Lob) {
    return ShotFields<Projectile_Enemy_Lob>("Projectile_Enemy_Lob")
        .Field("lobBombTemplate", &Projectile_Enemy_Lob::lobBombTemplate)
        .Field("burstOnHit", &Projectile_Enemy_Lob::burstOnHit)
        .Field("burstPoint", &Projectile_Enemy_Lob::burstPoint)
        .Field("burstCFXTemplate", &Projectile_Enemy_Lob::burstCFXTemplate);
}

VC_REGISTER_COMPONENT(Projectile_Enemy_LobBomb) {
    return ShotFields<Projectile_Enemy_LobBomb>("Projectile_Enemy_LobBomb")
        .Field("lobForwardDistance", &Projectile_Enemy_LobBomb::lobForwardDistance);
}
