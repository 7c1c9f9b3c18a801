/*
 * Turns physics contacts into touches by the hero and deals what a touch does. Both callbacks lead
 * to Touch, which lets through only an entity tagged as the player while the obstacle is active,
 * restarts the cooldown and then calls the virtual OnPlayerEnter. The base reaction is empty; the
 * two hazards override it and hurt through Player_Health. A subclass that overrides Update must
 * keep the countdown running, or a touched obstacle stays inactive.
 */
#include "enemies/Obstacle.h"

#include "platform/physics/Physics.h"
#include "player/Player_Health.h"

void Obstacle::Update() {
    if (currentCooldown > 0) currentCooldown -= Time::deltaTime();
    active = currentCooldown <= 0;
}

void Obstacle::OnCollisionEnter(const Collision& other) {
    if (collisionType == CollisionType::Collision && other.gameObject) Touch(*other.gameObject);
}

void Obstacle::OnTriggerEnter(Collider& other) {
    if (collisionType == CollisionType::Trigger) Touch(other.entity());
}

void Obstacle::Touch(Entity& other) {
    if (!active || !other.CompareTag("Player")) return;
    // Restarted before the reaction runs. With a collisionCooldown of 0 the obstacle stays active,
    // so each contact counts.
    currentCooldown = collisionCooldown;
    // The hero touches with two colliders at once; the second must not count as another touch.
    active = currentCooldown <= 0;
    OnPlayerEnter(&other);
}

void Obstacle::OnPlayerEnter(Entity*) {}

// ---- Obstacle_Enemy -------------------------------------------------------------------------

void Obstacle_Enemy::Start() {
    // Climbs to the topmost parent, because the attack is looked up on the root while this
    // component may sit deeper, on a weapon for instance.
    Entity* root = &entity();
    while (root->transform().parentEntity())
        root = root->transform().parentEntity();
    // Calling an empty std::function would throw, hence the test; without the hook both fields
    // keep their set values.
    if (findEnemyAttack) enemy_ = findEnemyAttack(*root, damageType, attackDamage);
}

void Obstacle_Enemy::OnPlayerEnter(Entity* player) {
    auto* health = player ? player->GetComponentInParent<Player_Health>() : nullptr;
    if (health) DoHurtPlayer(*health, damageType, attackDamage);
}

// ---- Obstacle_Garden_Damage -----------------------------------------------------------------

void Obstacle_Garden_Damage::OnPlayerEnter(Entity* player) {
    auto* health = player ? player->GetComponentInParent<Player_Health>() : nullptr;
    if (health) health->DoTakeMaxHealthPercentDamage(static_cast<float>(damageMaxHealthPercent));
}

// ---- registration ---------------------------------------------------------------------------

namespace {
ComponentDef<Obstacle> BaseDef() {
    return ComponentDef<Obstacle>("Obstacle")
        .Field("collisionType", &Obstacle::collisionType)
        .Field("collisionCooldown", &Obstacle::collisionCooldown);
}
}  // namespace

// Hero projectiles recognise obstacles by this registered name.
VC_REGISTER_COMPONENT(Obstacle) {
    return BaseDef();
}

VC_REGISTER_COMPONENT(Obstacle_Enemy) {
    return ComponentDef<Obstacle_Enemy>("Obstacle_Enemy")
        .Inherit(BaseDef())
        .Field("damageType", &Obstacle_Enemy::damageType)
        .Field("attackDamage", &Obstacle_Enemy::attackDamage);
}

VC_REGISTER_COMPONENT(Obstacle_Garden_Damage) {
    return ComponentDef<Obstacle_Garden_Damage>("Obstacle_Garden_Damage")
        .Inherit(BaseDef())
        .Field("damageMaxHealthPercent", &Obstacle_Garden_Damage::damageMaxHealthPercent);
}
