/*
 * Supplies the attack timer, aiming, damage and charge movement that the attack variants build on.
 * Update refreshes canAttack and isAttackReady; the behaviour component reads both and calls
 * DoAttackPlayer, which starts Attack and through it the virtual AttackSequence. A variant's
 * sequence has to set the next state through SetState, since nothing in the base sequence leaves
 * Attacking.
 */
#include "enemies/Enemy_Attack.h"

#include <algorithm>
#include <cmath>

#include "enemies/FirePoint.h"
#include "enemies/Obstacle.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"

void HurtPlayer(Entity& hero, DamageType type, float amount) {
    if (auto* health = hero.GetComponentInParent<Player_Health>())
        DoHurtPlayer(*health, type, amount);
}

bool HitboxTouchesPlayer(const Collider& hitbox, const Entity& hero) {
    const Collider* body = hero.GetComponentInChildren<Collider>(true);
    // Only the boxes are compared, so overlapping corners count as a hit even where the shapes
    // themselves do not meet.
    return body && hitbox.bounds().Intersects(body->bounds());
}

// ---- EnemyAttack --------------------------------------------------------------------------

void EnemyAttack::DoActivateAttackColliders(bool activate) const {
    for (const auto& c : attackColliders)
        if (c) c->SetEnabled(activate);
}

const FieldTable<EnemyAttack>& EnemyAttack::Fields() {
    // Built once on the first call, so the returned reference stays valid.
    static const auto t =
        FieldTable<EnemyAttack>()
            .Field("attackCollider", &EnemyAttack::attackCollider)
            .Field("attackColliders", &EnemyAttack::attackColliders)
            .Field("attackAnimationHitDelay", &EnemyAttack::attackAnimationHitDelay)
            .Field("attackAnimationHitDuration", &EnemyAttack::attackAnimationHitDuration)
            .Field("attackFirepoint", &EnemyAttack::attackFirepoint);
    return t;
}

// ---- Enemy_Attack -------------------------------------------------------------------------

namespace {
// Contact hazards on an enemy's body or weapon hurt with that enemy's own attack damage.
Component* FindEnemyAttack(const Entity& root, DamageType& type, float& damage) {
    // On a null result, type and damage are left as the caller had them.
    auto* attack = root.GetComponent<Enemy_Attack>();
    if (!attack) return nullptr;
    type = attack->damageType;
    damage = attack->attackDamage;
    return attack;
}
}  // namespace

void Enemy_Attack::Awake() {
    // The hook holds no state of any enemy, so the first one to wake installs it for all.
    if (!Obstacle_Enemy::findEnemyAttack) Obstacle_Enemy::findEnemyAttack = FindEnemyAttack;
    enemyAI_ = GetComponent<EnemyAI_Basic>();
    animator = GetComponentInChildren<Animator>(true);
    myCollider = GetComponent<Collider>();
    currentAttackInterval = attackInterval;
    // A random head start keeps enemies from attacking in step: with an interval of 3 and a draw
    // of 2, the first attack is ready after 1 second.
    if (enemyAI_ && enemyAI_->randomStartIdleTime)
        lastAttackTime = Random::Range(0.0f, attackInterval);
    FindPlayer();
    RotateToFacePlayer();
}

void Enemy_Attack::Update() {
    // Recomputed every frame, so a value set elsewhere does not last. An enemy that has just
    // entered Attacking may still show the old value; StepTimers tries again each frame.
    canAttack = enemyAI_ && enemyAI_->currentState == EnemyState::Attacking;
    FindPlayer();
    lastAttackTime += Time::deltaTime();
    // Stays true until DoAttackPlayer clears it, so an attack that comes due while walking waits
    // for the Attacking state.
    if (currentAttackInterval <= lastAttackTime) isAttackReady = true;
}

void Enemy_Attack::FindPlayer() {
    if (!targetPlayer) targetPlayer = engine().FindWithTag("Player");
}

void Enemy_Attack::RotateToFacePlayer() {
    if (!targetPlayer) return;
    Vector3 d = targetPlayer->transform().position() - transform().position();
    // Standing on the hero gives no direction; keep the old one.
    if (d.x * d.x + d.z * d.z < 1e-8f) return;
    // Yaw is measured from +z toward +x, hence x before z: a hero at +x gives 90 degrees.
    float yaw = std::atan2(d.x, d.z) * kRad2Deg;
    transform().localRotation = Quaternion::Euler(0, yaw, 0);
}

void Enemy_Attack::DoAttackPlayer() {
    if (!targetPlayer) return;
    StartSequence(Attack());
    // Reset as the sequence starts, not when it ends, so the interval runs from start to start and
    // the next frame cannot start another.
    lastAttackTime = 0;
    isAttackReady = false;
}

Sequence Enemy_Attack::Attack() {
    co_await WaitForFixedUpdate();
    if (animator) animator->SetTrigger("attack");
    co_await AttackSequence();
}

Sequence Enemy_Attack::AttackSequence() {
    Log::Info(entity().name + " attacking");
    co_await NextFrame();
}

void Enemy_Attack::SetState(EnemyState state) const {
    if (enemyAI_) enemyAI_->DoSetState(state);
}

void Enemy_Attack::HurtPlayer() const {
    // The leading colons pick the free function; the member of the same name would hide it.
    if (targetPlayer) ::HurtPlayer(*targetPlayer, damageType, attackDamage);
}

Vector3 Enemy_Attack::Facing() const {
    Vector3 f = transform().forward();
    f.y = 0;
    return f.normalized();
}

bool Enemy_Attack::CastAhead(float& distance) const {
    // The pivot sits on the floor; the ray runs level at the height of the body.
    constexpr float kRayHeight = 0.5f;
    RaycastHit hit;
    if (!Physics::Raycast(transform().position() + Vector3{0, kRayHeight, 0}, Facing(), hit, 99,
                          Physics::AllLayers, QueryTriggerInteraction::Ignore))
        return false;
    distance = hit.distance;
    return true;
}

Sequence Enemy_Attack::ChargeTo(Vector3 target, float duration) {
    float progress = 0;
    do {
        // The growing fraction applies to the gap still left: with a step of 0.02 and a duration
        // of 1, the first frame covers 2% of it, the next 4% of the rest, until 1 lands exactly on
        // the target. The lower bound avoids dividing by zero, and a zero duration arrives in one
        // frame.
        progress = Mathf::Clamp01(progress + Time::fixedDeltaTime() / std::max(duration, 1e-4f));
        transform().SetPosition(Vector3::Lerp(transform().position(), target, progress));
        co_await NextFrame();
    } while (progress < 1);
}

VC_REGISTER_COMPONENT(Enemy_Attack) {
    return EnemyAttackFields<Enemy_Attack>("Enemy_Attack");
}
