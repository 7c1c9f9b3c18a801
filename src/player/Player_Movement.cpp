/*
 * Moves the joystick-driven hero, and holds three small companions that relay an animation event,
 * follow an entity and drift. Update reads the stick into `movement` and runs the footsteps and
 * walk animation; FixedUpdate then turns the hero and moves the character controller from that
 * stored vector. The walking speed lives in AppManager and is read again each frame, so a change
 * there takes effect on the next Update.
 */
#include "player/Player_Movement.h"

#include "core/AppManager.h"
#include "platform/anim/Animator.h"
#include "platform/input/Joystick.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"
#include "presentation/SoundManager.h"

void Player_Movement::Start() {
    Initialise();
}

void Player_Movement::Initialise() {
    myRigidbody = GetComponent<Rigidbody>();
    myCharacterController = GetComponent<CharacterController>();
    // Only room 0 resets the speed; later rooms keep the value that AppManager carries over.
    if (AppManager::currentLevelRoomIndex == 0)
        AppManager::playerCurrentMovementSpeed =
            static_cast<float>(AppManager::playerInitialMovementSpeed);
}

namespace {
// Each axis ignores small deflections; past the dead zone the value is used as it is.
float DeadZone(float a) {
    // The limit itself passes: 0.2 stays 0.2, while 0.19 becomes 0.
    return (a >= 0.2f || a <= -0.2f) ? a : 0.0f;
}
}  // namespace

void Player_Movement::Update() {
    frameTime_ = Time::deltaTime();
    movementSpeed = AppManager::playerCurrentMovementSpeed;
    float h = joystick ? DeadZone(joystick->Horizontal()) : 0;
    float v = joystick ? DeadZone(joystick->Vertical()) : 0;
    movement = Vector3{h, 0, v} * movementSpeed;
    isMoving = movement != Vector3::zero();
    if (isMoving) {
        // The timer stands still while the hero does: at the default interval of 0.5, walking 0.3
        // s, stopping and walking 0.2 s more gives one step sound.
        lastSFXFootstepInterval += Time::deltaTime();
        if (lastSFXFootstepInterval >= sfxFootstepsInterval) {
            PlaySFX("SFX_FOOTSTEPS");
            lastSFXFootstepInterval = 0;
        }
    }
    if (animator) animator->SetBool("ismoving", isMoving);
}

void Player_Movement::FixedUpdate() {
    Vector3 d = Vector3::right() * movement.x + Vector3::forward() * movement.z;
    // Above height 0 the vertical speed is gravity's own value; it does not build up during a
    // fall.
    if (transform().position().y > 0) d.y = Physics::gravity().y;
    LookAtDirection(d);
    if (myCharacterController && myCharacterController->isActiveAndEnabled())
        myCharacterController->Move(d * frameTime_);
}

void Player_Movement::LookAtDirection(Vector3 dir) {
    Vector3 flat{dir.x, 0, dir.z};
    // With the stick at rest the hero keeps its last facing.
    if (flat.sqrMagnitude() < 1e-10f) return;
    transform().LookAt(transform().position() + flat);
    Vector3 e = transform().localEulerAngles();
    transform().SetLocalEulerAngles({0, e.y, 0});
}

void PlayerAnimator::Awake() {
    player = GetComponentInParent<Player_Health>();
}

void PlayerAnimator::OnDieAnimationEnd() {
    if (player) player->OnDieAnimationEnd();
}

void AutoFollowTransform::Update() {
    if (follow) transform().SetPosition(follow->transform().position() + positionOffset);
}

void Movement::Update() {
    // The step is in local axes, so the drift turns with the entity.
    Vector3 local = nMovement_ * Time::deltaTime();
    transform().SetPosition(transform().position() + transform().TransformDirection(local));
}

// movementSpeed is left out, since Update overwrites it from AppManager.
VC_REGISTER_COMPONENT(Player_Movement) {
    return ComponentDef<Player_Movement>("Player_Movement")
        .Field("joystick", &Player_Movement::joystick)
        .Field("sfxFootstepsInterval", &Player_Movement::sfxFootstepsInterval)
        .Field("animator", &Player_Movement::animator);
}

VC_REGISTER_COMPONENT(PlayerAnimator) {
    return ComponentDef<PlayerAnimator>("PlayerAnimator")
        .Op("OnDieAnimationEnd", &PlayerAnimator::OnDieAnimationEnd);
}

VC_REGISTER_COMPONENT(AutoFollowTransform) {
    return ComponentDef<AutoFollowTransform>("AutoFollowTransform")
        .Field("follow", &AutoFollowTransform::follow)
        .Field("positionOffset", &AutoFollowTransform::positionOffset);
}

VC_REGISTER_COMPONENT(Movement) {
    return ComponentDef<Movement>("Movement");
}
