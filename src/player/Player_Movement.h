#pragma once
// The joystick turned into the hero's walk, plus three small movement companions.

#include "platform/engine/Api.h"

class VirtualJoystick;
class Animator;
class Rigidbody;
class CharacterController;
class Player_Health;

class Player_Movement : public Component {
public:
    Ref<VirtualJoystick> joystick;
    float sfxFootstepsInterval = 0.5f;
    Ref<Animator> animator;
    Ref<Rigidbody> myRigidbody;
    Ref<CharacterController> myCharacterController;
    bool isMoving = false;
    Vector3 movement;
    float movementSpeed = 5;
    float lastSFXFootstepInterval = 0;

    void Start() override;  // Initialise
    void Update() override;
    void FixedUpdate() override;

    void Initialise();
    void LookAtDirection(Vector3 targetDirection);

private:
    float frameTime_ = 0;  // the scaled time of the latest frame, used by the physics step
};

// Relays the hero model's death-animation end to the health component.
class PlayerAnimator : public Component {
public:
    Ref<Player_Health> player;
    void Awake() override;
    void OnDieAnimationEnd();
};

class AutoFollowTransform : public Component {
public:
    Ref<Entity> follow;
    Vector3 positionOffset;
    void Update() override;
};

// Drifts an entity at a constant speed along its own axes.
class Movement : public Component {
public:
    void Start() override { nMovement_ = {3, 3, 3}; }
    void Update() override;

private:
    Vector3 nMovement_;
};
