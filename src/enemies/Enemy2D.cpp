#include "enemies/Enemy2D.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"

void Enemy2D::Awake() {
    myRigidbody_ = GetComponent<Rigidbody2D>();
    myAnim_ = GetComponent<Animator>();
    currentHealth_ = maxHealth;
    currentMovementSpeed_ = movementSpeed;
    currentAttackInterval_ = attackInterval;
}

void Enemy2D::Update() {
    lastAttackTime_ += Time::deltaTime();
    if (currentAttackInterval_ <= lastAttackTime_) {
        RotateToFacePlayer();
        DoAttackPlayer();
    }
}

void Enemy2D::RotateToFacePlayer() {
    Entity* hero = engine().FindWithTag("Player");
    if (!hero) return;
    targetPlayer_ = hero;
    Vector3 d = hero->transform().position() - transform().position();
    float degrees = std::atan2(d.y, d.x) * kRad2Deg - 90.0f;
    if (myRigidbody_)
        myRigidbody_->SetRotation(degrees);
    else
        transform().SetRotation(Quaternion::Euler(0, 0, degrees));
}

void Enemy2D::DoAttackPlayer() {
    if (targetPlayer_) StartSequence(Attack());
}

Sequence Enemy2D::Attack() {
    co_await WaitForFixedUpdate();
    DoAttack();
    lastAttackTime_ = 0;
}

void Enemy2D::DoTakeDamage(int damageTaken) {
    currentHealth_ -= damageTaken;
    if (currentHealth_ <= 0) DoDie();
}

void Enemy2D::DoDie() {
    engine().Destroy(&entity());
}

void Enemy2D_Treant::DoAttack() {
    Instantiate(projectileTemplate, transform().position(), transform().rotation());
}

void Projectile2D_Enemy_Normal::Start() {
    rb_ = GetComponent<Rigidbody2D>();
    Vector3 up = transform().up();
    if (rb_) rb_->AddForce(Vector2{up.x, up.y} * movementSpeed, ForceMode2D::Impulse);
}

void Projectile2D_Enemy_Normal::OnTriggerEnter2D(Collider2D& other) {
    if (entity().isDestroying()) return;
    Entity& e = other.entity();
    if (e.CompareTag("Player")) {
        if (auto* h = e.GetComponentInParent<Player_Health>())
            h->DoTakeFlatDamage(static_cast<float>(damage), true);
        engine().Destroy(&entity());
    } else if (e.CompareTag("wall")) {
        engine().Destroy(&entity());
    }
}

namespace {
template <class T>
ComponentDef<T> Enemy2DFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("maxHealth", &T::maxHealth)
        .Field("movementSpeed", &T::movementSpeed)
        .Field("attackInterval", &T::attackInterval);
}
}  // namespace

VC_REGISTER_COMPONENT(Enemy2D) {
    return Enemy2DFields<Enemy2D>("Enemy2D");
}
VC_REGISTER_COMPONENT(Enemy2D_Treant) {
    return Enemy2DFields<Enemy2D_Treant>("Enemy2D_Treant")
        .Field("projectileTemplate", &Enemy2D_Treant::projectileTemplate);
}
VC_REGISTER_COMPONENT(Projectile2D_Enemy_Normal) {
    return ComponentDef<Projectile2D_Enemy_Normal>("Projectile2D_Enemy_Normal")
        .Field("movementSpeed", &Projectile2D_Enemy_Normal::movementSpeed)
        .Field("damage", &Projectile2D_Enemy_Normal::damage);
}
