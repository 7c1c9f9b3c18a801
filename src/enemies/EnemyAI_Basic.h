#pragma once
// The behaviour component every enemy and boss carries: its kind, what its kill is worth and
// its current state. It decides when the enemy idles, walks, attacks, is stunned and dies; the
// movement and attack components do the walking and attacking from `currentState`.

#include "platform/engine/Api.h"

class Animator;
class Enemy_Attack;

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

    Enemy_Attack* attackComponent() const;
    float idleTime() const { return lastIdleTime; }

protected:
    // The timers of UpdateState; `afterIdle` is where the idle timer leads.
    void StepTimers(EnemyState afterIdle);
    // The entry rule shared by every variant when entering Attacking.
    void StartAttackIfReady();
    // The bosses' Dying rule: no repeat every frame, so it runs once.
    void EnterDyingOnce();
    // The bosses' entry rules that are alike for all four: sets the state, and runs Attacking
    // and Dying. True when the variant still has its own Idle or Moving rule to run.
    bool EnterSharedBossState(EnemyState targetState);
    // True when a dying enemy is asked for another state, which it ignores.
    bool StaysDying(EnemyState targetState) const;

    Ref<Enemy_Attack> attack;
    float lastIdleTime = 0;
    bool isDead = false;
    EnemyState lastState = EnemyState::Idle;
    float lastStunTime = 0;
    float targetStunTime = 0;
};
VC_ENUM_NAMES(EnemyAI_Basic::EnemyType, "Minion", "Boss");

// The designer fields, for the variants' registrations.
template <class T>
ComponentDef<T> EnemyAIFields(const char* name) {
    return ComponentDef<T>(name)
        .Field("enemyType", &EnemyAI_Basic::enemyType)
        .Field("expWorth", &EnemyAI_Basic::expWorth)
        .Field("goldWorth", &EnemyAI_Basic::goldWorth)
        .Field("idleDuration", &EnemyAI_Basic::idleDuration)
        .Field("randomStartIdleTime", &EnemyAI_Basic::randomStartIdleTime)
        .Field("currentState", &EnemyAI_Basic::currentState);
}
