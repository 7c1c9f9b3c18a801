/*
 * Moves enemies while their behaviour state is Moving and hands over to Attacking when a walk
 * ends. Walkers and ranged enemies steer a path agent by switching canMove and setting its speed
 * each frame; the desserter sets its own position by interpolation. The shared link is
 * EnemyAI_Basic: these classes read currentState to start or hold movement and call DoSetState to
 * ask for the attack. The next walk begins when something else puts the state back to Moving.
 */
#include "enemies/Enemy_Movement.h"

#include "platform/anim/Animator.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

namespace {
// Gives null while there is no hero, so callers have to test the result or store it in a reference
// they test.
Entity* FindHero() {
    Transform* t = GameManager::DoFindPlayer();
    return t ? &t->entity() : nullptr;
}
}  // namespace

// ---- path agent ---------------------------------------------------------------------------

void Enemy_PathFinding::Awake() {
    PathAgent::Awake();
    enemy_ = GetComponent<EnemyAI_Basic>();
}

// Arrival moves the state out of Moving, and the movement component beside this agent then clears
// canMove at its next update.
void Enemy_PathFinding::OnTargetReached() {
    PathAgent::OnTargetReached();
    if (enemy_) enemy_->DoSetState(EnemyState::Attacking);
}

// ---- walkers ------------------------------------------------------------------------------

void Enemy_Movement_Melee::Awake() {
    enemyAI_ = GetComponent<EnemyAI_Basic>();
    myAnim = GetComponentInChildren<Animator>(true);
    pathfinder_ = GetComponent<PathAgent>();
    destinationSetter_ = GetComponent<DestinationSetter>();
    // Update uses this copy, so a change to movementSpeed after Awake does not reach the agent.
    currentMovementSpeed_ = movementSpeed;
    currentMovementInterval_ = movementInterval;
}

void Enemy_Movement_Melee::Start() {
    targetPlayer = FindHero();
    if (destinationSetter_) destinationSetter_->target = targetPlayer;
}

void Enemy_Movement_Melee::Update() {
    if (!pathfinder_) return;
    // Written every frame, so a stun, an attack or death stops the walker without a call to this
    // class. With no EnemyAI_Basic it stands still.
    pathfinder_->canMove = enemyAI_ && enemyAI_->currentState == EnemyState::Moving;
    pathfinder_->maxSpeed = currentMovementSpeed_;
}

// ---- ranged -------------------------------------------------------------------------------

void Enemy_Movement_Range::Awake() {
    enemyAI = GetComponent<EnemyAI_Basic>();
    myAnim = GetComponentInChildren<Animator>(true);
    pathfinder_ = GetComponent<PathAgent>();
    destinationSetter_ = GetComponent<DestinationSetter>();
    currentMovementSpeed_ = movementSpeed;
    currentMovementInterval_ = movementInterval;
}

void Enemy_Movement_Range::Start() {
    // Not yet known here: a destination component set up beside this one walks nowhere.
    if (destinationSetter_) destinationSetter_->target = targetPlayer;
}

// Runs one leg per stay in Moving. The first Moving frame draws a destination and resets the
// timer, and later frames just add time. The leg ends when the timer reaches the interval or, with
// an Enemy_PathFinding agent, on arrival if that is sooner.
void Enemy_Movement_Range::Update() {
    const EnemyState state = enemyAI ? enemyAI->currentState : EnemyState::Idle;
    const bool moving = state == EnemyState::Moving;
    if (pathfinder_) {
        pathfinder_->canMove = moving;
        pathfinder_->maxSpeed = currentMovementSpeed_;
    }
    if (!targetPlayer) targetPlayer = FindHero();
    if (!moving) {
        // A stun pauses the leg; anything else ends it.
        if (state != EnemyState::Stunned) onLeg_ = false;
        // Returning here also stops the leg's clock: with an interval of 2, an enemy stunned after
        // 1.2 seconds still has 0.8 seconds to walk afterwards.
        return;
    }
    if (!onLeg_) {
        onLeg_ = true;
        lastMovementTime_ = 0;
        SetMovementTargetPosition();
        if (pathfinder_) pathfinder_->SetDestination(targetMovementPosition);
    }
    lastMovementTime_ += Time::deltaTime();
    if (currentMovementInterval_ <= lastMovementTime_ && enemyAI)
        enemyAI->DoSetState(EnemyState::Attacking);
}

// Draws offsets from a square around the enemy until one lies in the room. At x = 5 with a
// distance of 1, x falls between 4 and 6; the height stays the same. If all 32 draws fail, the
// destination is the present position and the enemy waits out its leg there.
void Enemy_Movement_Range::SetMovementTargetPosition() {
    const Vector3 here = transform().position();
    LevelManager* lm = LevelManager::instance;
    // Bounded: with no room (or none around this spot) the draw could go on forever.
    targetMovementPosition = here;
    for (int i = 0; i < kMaxLegDraws; ++i) {
        float x = Random::Range(-movementMaxDistance, movementMaxDistance);
        float z = Random::Range(-movementMaxDistance, movementMaxDistance);
        Vector3 offset{x, 0, z};
        if (lm && lm->DoCheckPointInRoom(here + offset)) {
            targetMovement_ = offset;
            targetMovementPosition = here + offset;
            break;
        }
    }
    startMovementPosition = here;
    movementLerp = 0;
}

// ---- desserter ----------------------------------------------------------------------------

void Enemy_Movement_Range_Desserter::Update() {
    targetPlayer = FindHero();
    if (enemyAI && enemyAI->currentState == EnemyState::Moving && !isMoving_) {
        isMoving_ = true;
        SetMovementTargetPosition();
    }
    if (!isMoving_) return;
    // Once started a leg runs to its end, whatever the state does meanwhile.
    movementLerp += Time::deltaTime() * movementSpeed;
    transform().SetPosition(
        Vector3::Lerp(startMovementPosition, targetMovementPosition, movementLerp));
    if (movementLerp >= 1) {
        // Cleared before the attack is asked for, so the next return to Moving can start a new
        // leg.
        isMoving_ = false;
        if (enemyAI) enemyAI->DoSetState(EnemyState::Attacking);
    }
}

// Steps to the next direction and wraps from Right to Down. The field starts at Up (2), so the
// first leg is Right (3), then next is 4 and gives Down (0), then Left and Up. With the defaults
// that is +8 x, -24 z, -8 x, +24 z, which ends where it began. No room check is made, so the
// rectangle must fit from the starting point.
void Enemy_Movement_Range_Desserter::SetMovementTargetPosition() {
    int next = static_cast<int>(lastDirection_) + 1;
    lastDirection_ = next >= 4 ? MovementDirection::Down : static_cast<MovementDirection>(next);
    movementLerp = 0;
    startMovementPosition = transform().position();
    Vector3 offset;
    switch (lastDirection_) {
        case MovementDirection::Down:
            offset = {0, 0, -zMovement};
            break;
        case MovementDirection::Left:
            offset = {-xMovement, 0, 0};
            break;
        case MovementDirection::Up:
            offset = {0, 0, zMovement};
            break;
        case MovementDirection::Right:
            offset = {xMovement, 0, 0};
            break;
    }
    targetMovementPosition = startMovementPosition + offset;
    Vector3 look = targetMovementPosition;
    look.y = startMovementPosition.y;
    transform().LookAt(look);
}

// ---- registration -------------------------------------------------------------------------

VC_REGISTER_COMPONENT(Enemy_PathFinding) {
    return PathAgent::Definition<Enemy_PathFinding>("Enemy_PathFinding");
}

namespace {
// T is the component being registered and Base the class that declares the three fields; the
// desserter passes Enemy_Movement_Range as Base and adds its two side lengths.
template <class T, class Base>
ComponentDef<T> MovementFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("movementMaxDistance", &Base::movementMaxDistance)
        .Field("movementSpeed", &Base::movementSpeed)
        .Field("movementInterval", &Base::movementInterval);
}
}  // namespace

VC_REGISTER_COMPONENT(Enemy_Movement_Melee) {
    return MovementFields<Enemy_Movement_Melee, Enemy_Movement_Melee>("Enemy_Movement_Melee");
}

VC_REGISTER_COMPONENT(Enemy_Movement_Range) {
    return MovementFields<Enemy_Movement_Range, Enemy_Movement_Range>("Enemy_Movement_Range");
}

VC_REGISTER_COMPONENT(Enemy_Movement_Range_Desserter) {
    return MovementFields<Enemy_Movement_Range_Desserter, Enemy_Movement_Range>(
               "Enemy_Movement_Range_Desserter")
        .Field("xMovement", &Enemy_Movement_Range_Desserter::xMovement)
        .Field("zMovement", &Enemy_Movement_Range_Desserter::zMovement);
}
