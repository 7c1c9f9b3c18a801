/*
 * Carries a hero projectile from launch to removal. Awake rolls the damage and sets a default
 * handler for each kind of hit, Start gives the one push, and the physics callbacks pick a handler
 * list by the tag of what was touched. Handlers end the flight through DoDestroySelf, which
 * respects the pierce flags, while FixedUpdate goes straight to Vanish for a projectile that left
 * the room or came to rest. Both routes meet in Vanish, which sets isDestroying, the flag the
 * callbacks test first.
 */
#include "player/Projectile_Player_Normal.h"

#include "core/AppManager.h"
#include "enemies/Enemy_Health.h"
#include "platform/physics/Physics.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"

namespace {
bool HasRegisteredObstacle(const Entity& e) {
    // The lookup runs once, on the first call, and its result is kept even when null, so the
    // component has to be registered before then.
    static const ComponentInfo* obstacle = ComponentRegistry::Get().Find("Obstacle");
    if (!obstacle) return false;
    for (const auto& c : e.components())
        if (obstacle->isInstance(c.get())) return true;
    return false;
}

Vector3 FirstContactPoint(const Collision& c, Vector3 fallback) {
    return c.contacts.empty() ? fallback : c.contacts.front().point;
}
}  // namespace

Entity& EnemyOf(Collider& touched) {
    if (auto* health = touched.GetComponentInParent<Enemy_Health>()) return health->entity();
    return touched.entity();
}

void Projectile_Player_Normal::Awake() {
    rb = GetComponent<Rigidbody>();
    coll = GetComponent<Collider>();
    DpUpdateDamage(0);
    onHitEnemy = [](Collider& other) { PlayCFX(EnemyOf(other).transform().position(), "CFX_HIT"); };
    // The handlers test this Ref before use, so one that outlives the projectile returns without
    // touching it.
    Ref<Projectile_Player_Normal> self = this;
    onHitWall = [self](const Collision& other) {
        if (!self) return;
        PlayCFX(FirstContactPoint(other, self->transform().position()), "CFX_WALLBOUNCE");
        PlaySFX("SFX_WALLBOUNCE", 1);
        self->DoDestroySelf(other);
    };
    onHitObstacle = [self](const Collision& other) {
        if (!self) return;
        PlayCFX(FirstContactPoint(other, self->transform().position()), "CFX_WALLBOUNCE");
        PlaySFX("SFX_OBSTACLE_HIT", 1);
        self->DoDestroySelf(other);
    };
    // Layer 11 is kHeroProjectileLayer itself, so projectiles of the hero do not collide with one
    // another.
    for (int layer : {10, 11, 12})
        Physics::IgnoreLayerCollision(kHeroProjectileLayer, layer, true);
}

void Projectile_Player_Normal::Start() {
    // movementSpeed is applied as a force, so the speed reached also depends on the mass of the
    // body.
    if (rb) rb->AddForce(transform().forward() * movementSpeed, ForceMode::Force);
    PlaySFX("SFX_PROJECTILE_CAST", Random::Range(1.0f, 3.0f));
}

void Projectile_Player_Normal::FixedUpdate() {
    if (isDestroying) return;
    // Out through an open door or over a wall: nothing would ever stop it.
    LevelManager* lm = LevelManager::instance;
    LevelRoom* room = lm ? lm->currentLevelRoom() : nullptr;
    if (room && room->room && !lm->DoCheckPointInRoom(transform().position())) {
        Vanish();
        return;
    }
    // deadTime adds up over every motionless step and is not reset by movement in between.
    if (rb && rb->velocity == Vector3::zero()) {
        deadTime += Time::deltaTime();
        if (deadTime >= 0.25f) Vanish();
    }
}

void Projectile_Player_Normal::OnCollisionEnter(const Collision& other) {
    // A projectile that has begun to die touches nothing more, even in the same step.
    if (isDestroying || !other.gameObject) return;
    const Entity& e = *other.gameObject;
    if (e.CompareTag("wall") || e.CompareTag("door")) onHitWall(other);
    // The flag is read again because onHitWall may have ended the projectile just above.
    if (!isDestroying && e.CompareTag("obstacle")) onHitObstacle(other);
}

void Projectile_Player_Normal::OnTriggerEnter(Collider& other) {
    if (isDestroying) return;
    if (other.entity().CompareTag("enemy")) onHitEnemy(other);
}

void Projectile_Player_Normal::DpUpdateDamage(int bonusDamage) {
    using A = AppManager;
    isCriticalHit = false;
    // Each extra shot costs a fifth, rounded every time. With 100 attack, shotMultiCount 3 and
    // shotFrontCount 2, d goes 100, 80, 64, 51.
    int d = bonusDamage + A::playerCurrentAttackDamage;
    for (int i = 1; i < A::shotMultiCount; ++i)
        d = Mathf::RoundToInt(d * 0.8);
    for (int i = 1; i < A::shotFrontCount; ++i)
        d = Mathf::RoundToInt(d * 0.8);
    damage = d;
    // An instant kill has already replaced the damage, so the critical roll is skipped and
    // isCriticalHit stays false.
    if (CheckHeadshot()) return;
    int r = Random::Range(0, 100);
    if (A::playerCurrentCriticalChance > static_cast<float>(r)) {
        // The factor itself is not rounded, so every +20 % of critical damage counts; the
        // damage is, halves to even.
        const double m =
            1.0 + static_cast<double>(A::playerCurrentCriticalDamageBonusPercent) / 100.0;
        // With damage 51 and a bonus of 50 the factor is 1.5, and 76.5 becomes 76.
        damage = Mathf::RoundToInt(damage * m);
        Log::Info("Critical hit!");
        isCriticalHit = true;
    }
}

bool Projectile_Player_Normal::CheckHeadshot() {
    if (!AppManager::playerCanInstantKill) return false;
    int r = Random::Range(0, 100);
    if (r >= AppManager::playerCurrentInstantKillChance) return false;
    damage = Enemy_Health::kInstantKillDamage;
    return true;
}

void Projectile_Player_Normal::DoSetTarget(Transform* targetTransform) {
    target = targetTransform ? &targetTransform->entity() : nullptr;
}

void Projectile_Player_Normal::DoDestroySelf(Collider& lastHit) {
    DestroySelf(&lastHit.entity());
}

void Projectile_Player_Normal::DoDestroySelf(const Collision& lastHit) {
    DestroySelf(lastHit.gameObject);
}

void Projectile_Player_Normal::DestroySelf(const Entity* touched) {
    if (touched) {
        // The pierce tests come before any state changes, so a pierced target leaves the
        // projectile in flight. A null entity skips them and ends it.
        if (pierceEnemy && touched->GetComponentInParent<Enemy_Health>()) return;
        if (pierceObstacle && (isObstacle ? isObstacle(*touched) : HasRegisteredObstacle(*touched)))
            return;
    }
    if (isDestroying) return;
    Vanish();
}

void Projectile_Player_Normal::Vanish() {
    if (isDestroying) return;
    isDestroying = true;
    if (coll) coll->SetEnabled(false);
    engine().Destroy(&entity());
}

VC_REGISTER_COMPONENT(Projectile_Player_Normal) {
    return ComponentDef<Projectile_Player_Normal>("Projectile_Player_Normal")
        .Field("movementSpeed", &Projectile_Player_Normal::movementSpeed)
        .Field("pierceObstacle", &Projectile_Player_Normal::pierceObstacle);
}
