#pragma once
// The six behaviour variants. They differ from EnemyAI_Basic only in where the idle timer
// leads, in what entering a state does and in their first update; they add no fields.

#include "enemies/EnemyAI_Basic.h"

// Burrows to the hero: idles, then attacks from wherever it is.
class EnemyAI_Basic_Creeper : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
};

// Shoots from where it stands.
class EnemyAI_Basic_Pollenator : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
};

// The desserter boss: walks one leg of its rectangle before every attack.
class EnemyAI_Basic_Desserter : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
    void DoSetState(EnemyState targetState) override;
};

// The gardener boss: walks to the hero unless its chosen attack is the charge.
class EnemyAI_Basic_Gardener : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
    void DoSetState(EnemyState targetState) override;
};

// Bosses whose attack component is Enemy_Attack_Boss (the head chef).
class EnemyAI_Boss : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
    void DoSetState(EnemyState targetState) override;
};

// The buddy boss: never walks.
class EnemyAI_Buddy : public EnemyAI_Basic {
public:
    void Start() override;
    void UpdateState() override;
    void DoSetState(EnemyState targetState) override;
};
