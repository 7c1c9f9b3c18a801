#pragma once
// The saved run: what a run in progress needs to continue after the application closes.

#include <array>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/WorldLevelsList.h"
#include "platform/engine/Api.h"
#include "player/LevelUpSkill.h"
#include "player/SpellElement.h"

class Animator;

struct SaveRunData {
    std::vector<WorldLevel> loadedWorldLevels;
    int nextBossIndex = 0;
    int totalLevelRoomCount = 0;
    int currentLevelRoomIndex = 0;
    float enemiesHealthBonusPercentCurrent = 0;
    std::array<SpellElement, 2> currentElements;
    int playerCurrentMaxHealth = 0;
    int playerCurrentHealth = 0;
    int playerCurrentEXP = 0;
    float playerCurrentEXPMultiplier = 1;
    int playerCurrentLevel = 0;
    float playerCurrentMovementSpeed = 0;
    int playerCurrentAttackDamage = 0;
    float playerCurrentAttackInterval = 0;
    float playerCurrentDodgeChance = 0;
    float playerCurrentCriticalChance = 0;
    float playerCurrentCriticalDamageBonusPercent = 0;
    int playerCurrentInstantKillChance = 0;
    float playerCurrentLifestealPercent = 0;
    float playerCurrentCollisionReductionPercent = 0;
    int shotFrontCount = 1;
    int shotDiagonalCount = 0;
    int shotSideCount = 0;
    int shotRearCount = 0;
    int shotMultiCount = 1;
    std::vector<SaveLoot> currentLootCoreCollected;
    std::vector<SaveLoot> currentLootEquipmentCollected;
    int goldCoinsEarned = 0;
    int accountEXPAtStart = 0;
    int accountEXPEarned = 0;
    bool hasRevived = false;
    float worldDurationElapsed = 0;
    std::vector<LevelUpSkill> skillList;

    static constexpr const char* kKey = "saverundata";

    // Fills the record from the shared run state, the world table and the gained skills.
    static SaveRunData FromCurrentRun();
    // Copies the record back into the shared state and the world table, as continuing does.
    void ApplyToCurrentRun() const;

    static const FieldTable<SaveRunData>& Fields();
};

// The menu's offer to continue a saved run.
class GUI_ContinueRun : public Component {
public:
    Ref<Animator> panelMain;
    void Start() override { CheckSavedGame(); }
    void CheckSavedGame();
    void DoContinueRun();
    void DoDeactivate();
};
