#pragma once
// How enemies move. Walkers and the walking bosses follow the hero with the path agent while
// their behaviour is Moving, and attack once it brings them within attack range. Ranged
// enemies step a short random way between shots. The desserter walks a fixed rectangle, one
// leg before each attack. None of them hurts.

#include "enemies/EnemyAI_Basic.h"
#include "platform/nav/Navigation.h"

// The path agent of enemies: arrival within its end distance means "attack now".
class Enemy_PathFinding : public PathAgent {
public:
    void Awake() override;

protected:
    void OnTargetReached() override;

private:
    Ref<EnemyAI_Basic> enemy_;
};

class Enemy_Movement_Melee : public Component {
public:
    float movementMaxDistance = 1;
    float movementSpeed = 1;
    float movementInterval = 2;

    void Awake() override;
    void Start() override;
    void Update() override;

protected:
    Ref<Animator> myAnim;
    Ref<Entity> targetPlayer;

private:
    float currentMovementSpeed_ = 0;
    float currentMovementInterval_ = 0;
    Ref<EnemyAI_Basic> enemyAI_;
    Ref<PathAgent> pathfinder_;
    Ref<DestinationSetter> destinationSetter_;
};

// Between two shots the ranged enemy walks to a random point within `movementMaxDistance`
// (in x and z) that lies inside the room, then attacks. A leg that cannot be finished (the
// point sits behind an obstacle) ends after `movementInterval` seconds all the same.
class Enemy_Movement_Range : public Component {
public:
    float movementMaxDistance = 1;
    float movementSpeed = 1;
    float movementInterval = 2;

    void Awake() override;
    void Start() override;
    void Update() override;
    virtual void SetMovementTargetPosition();

    Vector3 legStart() const { return startMovementPosition; }
    Vector3 legEnd() const { return targetMovementPosition; }

    // Draws per leg before it gives up and stays where it is.
    static constexpr int kMaxLegDraws = 32;

protected:
    float movementLerp = 0;
    Vector3 startMovementPosition;
    Vector3 targetMovementPosition;
    Ref<EnemyAI_Basic> enemyAI;
    Ref<Animator> myAnim;
    EnemyState currentState = EnemyState::Idle;
    Ref<Entity> targetPlayer;

    float currentMovementSpeed_ = 0;
    float currentMovementInterval_ = 0;
    float lastMovementTime_ = 0;
    Vector3 targetMovement_;
    Ref<PathAgent> pathfinder_;
    Ref<DestinationSetter> destinationSetter_;

private:
    bool onLeg_ = false;
};

class Enemy_Movement_Range_Desserter : public Enemy_Movement_Range {
public:
    enum class MovementDirection : int { Down = 0, Left = 1, Up = 2, Right = 3 };

    float xMovement = 8;
    float zMovement = 24;

    void Update() override;
    void SetMovementTargetPosition() override;

    MovementDirection direction() const { return lastDirection_; }

private:
    MovementDirection lastDirection_ = MovementDirection::Up;
    bool isMoving_ = false;
};
VC_ENUM_NAMES(Enemy_Movement_Range_Desserter::MovementDirection, "Down", "Left", "Up", "Right");
