/*
 * Keeps one copy of the game's shared state in static members, readable and writable without an
 * object. Hero figures come in separate layers: initial values, passive buff totals, run bonuses
 * and current values. They are independent variables, so changing one layer does not by itself
 * change another. The methods fold pickups into the loot lists, refresh the buff totals, pass
 * equipment statistics on to GameDataManager and restore the starting state. AppManagerObserver
 * shows a selection of the fields on a component.
 */
#pragma once
// Process-wide run and player state: everything that must outlive a scene load.

#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Component.h"
#include "player/LevelUpSkill.h"
#include "player/SpellElement.h"

struct AppManager {
    // Settings and process flags
    static bool isTutorialCleared;
    static float volumeLevel;
    static bool isVibrationOn;
    static int currentEnergy;
    static bool isRunDataLoaded;
    static bool isEquipmentStatsApplied;
    static int selectedWorldIndex;
    static ElementSlots initialElements;

    // Hero base statistics
    static int playerInitialMaxHealth;
    static int playerInitialMovementSpeed;
    static int playerInitialAttackDamage;
    static float playerInitialAttackInterval;
    static float playerInitialDodgeChance;
    static float playerInitialCriticalChance;
    static float playerInitialCriticalDamageBonusPercent;
    static float playerInitialLifestealPercent;
    static float playerInitialCollisionReductionPercent;

    // Passive buff totals
    static int passiveBuffMaxHealth;
    // The two int totals are level times whole step, held within the int range; the float ones
    // keep fractions.
    static int passiveBuffAttackDamage;
    static float passiveBuffAttackSpeed;
    static float passiveBuffCollisionDamageReduction;
    static float passiveBuffMoreGoldBonusPercent;
    // Filled from the buff with the id "moreloot".
    static float passiveBuffMoreLuckChance;

    // Run progress
    static float enemiesHealthBonusPercentPerLevel;
    static std::vector<LevelUpSkill> lastSavedSkillList;
    static int playerBonusMaxHealth;
    static int playerBonusAttackDamage;
    static int totalLevelRoomCount;
    static int currentLevelRoomIndex;
    static float enemiesHealthBonusPercentCurrent;

    // Hero current run statistics
    static ElementSlots currentElements;
    static int playerCurrentMaxHealth;
    static int playerCurrentHealth;
    static int playerCurrentEXP;
    // Starts at 1, unlike the experience and level beside it, which start at 0.
    static float playerCurrentEXPMultiplier;
    static int playerCurrentLevel;
    static float playerCurrentMovementSpeed;
    static int playerCurrentAttackDamage;
    static float playerCurrentAttackInterval;
    static float playerCurrentDodgeChance;
    static float playerCurrentCriticalChance;
    static float playerCurrentCriticalDamageBonusPercent;
    static bool playerCanInstantKill;
    static int playerCurrentInstantKillChance;
    static float playerCurrentLifestealPercent;
    static float playerCurrentCollisionReductionPercent;
    static int shotFrontCount;
    static int shotDiagonalCount;
    static int shotSideCount;
    static int shotRearCount;
    static int shotMultiCount;

    // Run rewards and run flags
    static std::vector<SaveLoot> currentLootCoreCollected;
    // Pickups with the same id share an entry, so the size of the list is not the number of items.
    static std::vector<SaveLoot> currentLootEquipmentCollected;
    static int goldCoinsEarned;
    static int accountEXPAtStart;
    static int accountEXPEarned;
    static bool isGamePaused;
    static bool hasRevived;
    static float worldDurationElapsed;

    static void DoAddLootCore(const SaveLoot& targetLoot);
    static void DoAddLootEquipment(const SaveLoot& targetLoot);
    // Does nothing while GameDataManager has no instance.
    static void DoApplyCurrentEquipmentStatsToPlayer();
    // Needs GameDataManager's instance; a buff missing from the player data sets its total to 0.
    static void DoApplyPassiveBuffToPlayer();

    // Puts every field back to its initial value (a fresh process; tests).
    static void ResetToInitialValues();
};

// Mirrors most shared fields every frame so they can be watched while the game runs.
class AppManagerObserver : public Component {
public:
    // The defaults equal the values ResetToInitialValues assigns, so the mirror agrees with a
    // fresh process before its first Update.
    bool isTutorialCleared = true;
    float volumeLevel = 1;
    int currentEnergy = 100;
    int selectedWorldIndex = 0;
    int currentLevelRoomIndex = 0;
    int totalLevelRoomCount = 0;
    float enemiesHealthBonusPercentCurrent = 0;
    int playerCurrentHealth = 0;
    int playerCurrentMaxHealth = 0;
    int playerCurrentLevel = 0;
    int playerCurrentAttackDamage = 0;
    float playerCurrentAttackInterval = 0;
    int goldCoinsEarned = 0;
    int accountEXPEarned = 0;
    bool isGamePaused = false;
    // Mirrors passiveBuffMoreGoldBonusPercent, and the next field passiveBuffMoreLuckChance; the
    // names differ from their sources.
    float passiveBuffMoreGoldChance = 0;
    float passiveBuffMoreLootChance = 0;
    float worldDurationElapsed = 0;

    void Update() override;
};
