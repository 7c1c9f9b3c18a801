/*
 * Walks the flat-plane hero, flies its projectile and aims its attack. Update turns the stick into
 * one of eight directions or rest and feeds the animator; FixedUpdate moves the body by the stored
 * `movement`. The attack turns its body towards the target, and the projectile takes its course
 * from its own up axis in Start, so its rotation must be set before then.
 */
#include "player/Player_Movement2D.h"

#include "enemies/Enemy2D.h"
#include "platform/anim/Animator.h"
#include "platform/input/Joystick.h"
#include "platform/physics/Physics.h"

#include <cmath>

namespace {
float Axis(float a, float speed) {
    return a >= 0.2f ? speed : (a <= -0.2f ? -speed : 0.0f);
}
}  // namespace

void Player_Movement2D::Start() {
    myRigidbody = GetComponent<Rigidbody2D>();
    myAnimator = GetComponent<Animator>();
}

void Player_Movement2D::Update() {
    float h = joystick ? joystick->Horizontal() : 0;
    float v = joystick ? joystick->Vertical() : 0;
    movement = {Axis(h, movementSpeed), Axis(v, movementSpeed)};
    if (myAnimator) {
        myAnimator->SetFloat("horizontal", movement.x);
        myAnimator->SetFloat("vertical", movement.y);
        // The squared length: at speed 5 it is 0 at rest, 25 straight and 50 on a diagonal.
        myAnimator->SetFloat("speed", movement.sqrMagnitude());
    }
    isMoving = movement != Vector2{};
    // Walking sets the body upright again, whatever turn it had.
    if (isMoving && myRigidbody) myRigidbody->SetRotation(0);
}

void Player_Movement2D::FixedUpdate() {
    // `movement` already carries the speed, so each axis covers the speed squared per second.
    if (myRigidbody)
        myRigidbody->MovePosition(myRigidbody->position() +
                                  movement * movementSpeed * Time::fixedDeltaTime());
}

void Projectile2D_Player_Normal::Start() {
    rb = GetComponent<Rigidbody2D>();
    Vector3 up = transform().up();
    if (rb) rb->AddForce(Vector2{up.x, up.y} * movementSpeed, ForceMode2D::Impulse);
}

void Projectile2D_Player_Normal::OnTriggerEnter2D(Collider2D& other) {
    // A shot already being destroyed must not hit a second thing.
    if (entity().isDestroying()) return;
    Entity& e = other.entity();
    if (e.CompareTag("enemy")) {
        if (auto* enemy = e.GetComponentInParent<Enemy2D>()) enemy->DoTakeDamage(damage);
        engine().Destroy(&entity());
    } else if (e.CompareTag("wall")) {
        engine().Destroy(&entity());
    }
}

void Player_Attack2D::Start() {
    Player_Attack::Start();
    myRigidbody2D = GetComponent<Rigidbody2D>();
}

void Player_Attack2D::RotateToFaceTarget(Transform& target) {
    Vector3 d = target.position() - transform().position();
    // atan2 measures from the x axis, but it is the up axis that must point at the target, hence
    // the 90: a target straight above gives 90 - 90 = 0, one to the right gives -90.
    float degrees = std::atan2(d.y, d.x) * 57.29578f - 90.0f;
    if (myRigidbody2D)
        myRigidbody2D->SetRotation(degrees);
    else
        transform().SetRotation(Quaternion::Euler(0, 0, degrees));
}

Transform* Player_Attack2D::DoFindNearestEnemy() const {
    Transform* best = nullptr;
    float bestDistance = 0;
    Vector3 here = transform().position();
    for (Entity* e : engine().FindGameObjectsWithTag("enemy")) {
        float d = Vector3::Distance(e->transform().position(), here);
        // The first candidate is taken at any distance, so there is no range limit; on a tie the
        // earlier one stays.
        if (!best || d < bestDistance) {
            best = &e->transform();
            bestDistance = d;
        }
    }
    return best;
}

VC_REGISTER_COMPONENT(Player_Movement2D) {
    return ComponentDef<Player_Movement2D>("Player_Movement2D")
        .Field("joystick", &Player_Movement2D::joystick)
        .Field("movementSpeed", &Player_Movement2D::movementSpeed);
}

VC_REGISTER_COMPONENT(Projectile2D_Player_Normal) {
    return ComponentDef<Projectile2D_Player_Normal>("Projectile2D_Player_Normal")
        .Field("movementSpeed", &Projectile2D_Player_Normal::movementSpeed)
        .Field("damage", &Projectile2D_Player_Normal::damage);
}

VC_REGISTER_COMPONENT(Player_Attack2D) {
    return ComponentDef<Player_Attack2D>("Player_Attack2D").Inherit(Player_Attack::Definition());
}
