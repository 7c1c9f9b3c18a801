/*
 * Runs a stationary shooter on one timer: Update counts it up, triggers the wind-up animation
 * shortly before the shot, then turns to the hero and starts the attack sequence, which fires
 * after the next physics step and restarts the timer. Damage flows from DoTakeDamage either into a
 * short red tint or into DoDie, which leaves a corpse figure and destroys the entity. The
 * projectile needs no steering: it takes the shooter's rotation, gets one impulse in Start and
 * ends on the hero or a wall.
 */
#include "enemies/Enemy2D.h"

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player_Health.h"

void Enemy2D::Awake() {
    myRigidbody_ = GetComponent<Rigidbody2D>();
    myAnim_ = GetComponentInChildren<Animator>(true);
    if (model) originalColour_ = model->tint;
    currentHealth_ = maxHealth;
    currentMovementSpeed_ = movementSpeed;
    currentAttackInterval_ = attackInterval;
}

void Enemy2D::Update() {
    lastAttackTime_ += Time::deltaTime();
    // The wind-up starts so that it ends with the shot; without a hero to aim at there is
    // nothing to warn of.
    if (myAnim_ && tellTime > 0 && !telling_ &&
        lastAttackTime_ >= currentAttackInterval_ - tellTime && engine().FindWithTag("Player")) {
        // Latched until Attack clears it, or the trigger would be set again every frame up to the
        // shot. With an interval of 3 and a tellTime of 0.5 the wind-up starts at 2.5.
        telling_ = true;
        myAnim_->SetTrigger("attack");
    }
    if (currentAttackInterval_ <= lastAttackTime_) {
        // Must come before DoAttackPlayer, which fires only at the target stored here.
        RotateToFacePlayer();
        DoAttackPlayer();
    }
}

void Enemy2D::RotateToFacePlayer() {
    Entity* hero = engine().FindWithTag("Player");
    if (!hero) return;
    targetPlayer_ = hero;
    Vector3 d = hero->transform().position() - transform().position();
    // atan2 measures from the +x axis but the figure points along +y, hence the 90 degrees: a hero
    // straight above gives 90 - 90 = 0, one to the right gives -90.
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
    telling_ = false;
}

void Enemy2D::DoTakeDamage(int damageTaken) {
    currentHealth_ -= damageTaken;
    if (currentHealth_ <= 0) {
        DoDie();
        return;
    }
    if (myAnim_ && myAnim_->HasParameter("hit")) myAnim_->SetTrigger("hit");
    if (model && entity().activeInHierarchy()) StartSequence(HitTint());
}

Sequence Enemy2D::HitTint() {
    if (model) model->tint = Color::red();
    co_await WaitForSeconds(0.3f);
    // Restores the colour saved in Awake rather than one read when the hit landed, so overlapping
    // hits cannot take red for the original.
    if (model) model->tint = originalColour_;
}

void Enemy2D::DoDie() {
    // A second lethal hit before the entity is gone must not leave a second corpse.
    if (!dead_) LeaveCorpse();
    dead_ = true;
    engine().Destroy(&entity());
}

// The body goes at once, as it always did; a fresh copy of the figure, with nothing of the
// enemy in it, plays the death where the figure stands at rest and then goes too.
void Enemy2D::LeaveCorpse() {
    // The animator has to sit on a child: a copy of the enemy's own node would bring the enemy
    // along.
    if (!model || !myAnim_ || &myAnim_->entity() == &entity() || !myAnim_->HasParameter("die"))
        return;
    const auto& node = myAnim_->entity().sourceNode();
    if (!node) return;
    // The node's pose is relative to the enemy, so it is carried into world space for a corpse
    // that has no parent.
    const Vector3 at = transform().TransformPoint(node->position);
    const Quaternion turn = transform().rotation() * node->rotation;
    Entity* corpse = InstantiateNode(engine(), node, nullptr, &at, &turn);
    corpse->name = entity().name + "Corpse";
    auto* animator = corpse->GetComponent<Animator>();
    if (!animator) {
        engine().Destroy(corpse);
        return;
    }
    // Play comes first, so that the length read below is that of the death state.
    animator->Play("die");
    engine().Destroy(corpse, animator->GetCurrentAnimatorStateInfo(0).length);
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
    // A shot already marked for destruction may touch another collider; this keeps it from hurting
    // twice.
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
        .Field("attackInterval", &T::attackInterval)
        .Field("model", &T::model)
        .Field("tellTime", &T::tellTime);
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
