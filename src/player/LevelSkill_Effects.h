#pragma once
// The level-up skill effects. Most act once, when first updated, on the shared run
// statistics; Agility, Fury and Rage follow the hero's health for the rest of the run.

#include "player/LevelSkillEffect.h"

class LevelSkill_AttackDamage : public LevelSkillEffect {
public:
    int damageBonus = 300;
    void Start() override;
};

class LevelSkill_AttackSpeed : public LevelSkillEffect {
public:
    float bonusAttackSpeedPercent = 50;
    void Start() override;
};

class LevelSkill_Bloodthirst : public LevelSkillEffect {
public:
    float healPercent = 2;
    void Start() override;
};

class LevelSkill_CriticalChance : public LevelSkillEffect {
public:
    int criticalChance = 10;
    int criticalDamageBonusPercent = 0;
    void Start() override;
};

class LevelSkill_DodgeChance : public LevelSkillEffect {
public:
    int dodgeChance = 10;
    void Start() override;
};

class LevelSkill_Headshot : public LevelSkillEffect {
public:
    int instantKillChance = 5;
    void Start() override;
};

class LevelSkill_Heal : public LevelSkillEffect {
public:
    float healthPercentBoost = 40;
    void Start() override;
};

class LevelSkill_MaxHealthBoost : public LevelSkillEffect {
public:
    float healthPercentBoost = 20;
    void Start() override;
};

class LevelSkill_Smart : public LevelSkillEffect {
public:
    float experienceBonusPercent = 40;
    void Start() override;
};

class LevelSkill_ShotFront : public LevelSkillEffect {
public:
    void Start() override;
};

class LevelSkill_ShotDiagonal : public LevelSkillEffect {
public:
    void Start() override;
};

class LevelSkill_ShotSide : public LevelSkillEffect {
public:
    void Start() override;
};

class LevelSkill_ShotRear : public LevelSkillEffect {
public:
    void Start() override;
};

class LevelSkill_ShotMulti : public LevelSkillEffect {
public:
    void Start() override;
};

// Tells whether the shared health or its maximum moved since the last look. The first look
// always counts, so a bonus is computed even when the hero starts at 0.
struct HealthWatch {
    int health = 0;
    int maxHealth = 0;
    bool seen = false;
    bool Changed();
};

class LevelSkill_Agility : public LevelSkillEffect {
public:
    float bonusDodgeChance = 0.4f;  // dodge percent per percent of health missing
    void Update() override;

private:
    HealthWatch currentHealth_;
    float lastBonus_ = 0;
};

class LevelSkill_Fury : public LevelSkillEffect {
public:
    float bonusCapPercent = 50;  // the interval never shrinks below this share
    void Update() override;

private:
    HealthWatch currentHealth_;
    float lastBonus_ = 0;
};

class LevelSkill_Rage : public LevelSkillEffect {
public:
    void Update() override;

private:
    HealthWatch currentHealth_;
    float lastBonus_ = 0;
};
