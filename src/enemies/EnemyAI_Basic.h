#pragma once
// The behaviour component every enemy and boss carries: its kind, what its kill is worth and
// its current state.

#include "platform/engine/Api.h"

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
    EnemyState currentState = EnemyState::Idle;

    virtual void DoSetState(EnemyState targetState) { currentState = targetState; }
};
VC_ENUM_NAMES(EnemyAI_Basic::EnemyType, "Minion", "Boss");
