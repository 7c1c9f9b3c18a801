#pragma once
// The behaviour component every enemy and boss carries: its kind, what its kill is worth and
// its current state. Being stunned and dying are handled here; walking and attacking are
// driven by the movement and attack components from `currentState`.

#include "platform/engine/Api.h"

class Animator;

enum class EnemyState : int { Idle = 0, Moving = 1, Attacking = 2, Dying = 3, Stunned = 4 };
VC_ENUM_NAMES(EnemyState, "Idle", "Moving", "Attacking", "Dying", "Stunned");

class EnemyAI_Basic : public Component {
public:
    enum class EnemyType : int { Minion = 0, Boss = 1 };

    EnemyType enemyType = EnemyType::Minion;
    int expWorth = 25;
    int goldWorth = 5;
    float idleDuration = 1;
    bool randomStartIdleTime = false;
    Ref<Animator> animator;
    EnemyState currentState = EnemyState::Idle;

    void Awake() override;
    void Update() override;

    virtual void UpdateState();
    virtual void DoSetState(EnemyState targetState);
    void DoStunEnemy(float duration);

protected:
    float lastIdleTime = 0;
    bool isDead = false;
    EnemyState lastState = EnemyState::Idle;
    float lastStunTime = 0;
    float targetStunTime = 0;
};
VC_ENUM_NAMES(EnemyAI_Basic::EnemyType, "Minion", "Boss");
