/*
 * Gives the shared game state its storage and starting values, and holds the few operations that
 * change it as a whole. The starting values are assigned during static initialisation, and
 * ResetToInitialValues can assign them again later. Loot pickups are merged by id into two running
 * lists. Passive buff totals are rebuilt from the levels and steps in GameDataManager's player
 * data, so that data has to be in place before DoApplyPassiveBuffToPlayer is called.
 * AppManagerObserver copies a selection of the fields outwards and never writes back.
 */
#include "core/AppManager.h"

#include "core/GameDataManager.h"
#include "platform/engine/Registry.h"

// These definitions have to stay above g_initialised. Dynamic initialisation within one source
// file runs from top to bottom, so the vectors are constructed before the reset clears them; a
// vector defined lower down could be cleared before its constructor ran.
bool AppManager::isTutorialCleared;
float AppManager::volumeLevel;
bool AppManager::isVibrationOn;
int AppManager::currentEnergy;
bool AppManager::isRunDataLoaded;
bool AppManager::isEquipmentStatsApplied;
int AppManager::selectedWorldIndex;
ElementSlots AppManager::initialElements;
int AppManager::playerInitialMaxHealth;
int AppManager::playerInitialMovementSpeed;
int AppManager::playerInitialAttackDamage;
float AppManager::playerInitialAttackInterval;
float AppManager::playerInitialDodgeChance;
float AppManager::playerInitialCriticalChance;
float AppManager::playerInitialCriticalDamageBonusPercent;
float AppManager::playerInitialLifestealPercent;
float AppManager::playerInitialCollisionReductionPercent;
int AppManager::passiveBuffMaxHealth;
int AppManager::passiveBuffAttackDamage;
float AppManager::passiveBuffAttackSpeed;
float AppManager::passiveBuffCollisionDamageReduction;
float AppManager::passiveBuffMoreGoldBonusPercent;
float AppManager::passiveBuffMoreLuckChance;
float AppManager::enemiesHealthBonusPercentPerLevel;
std::vector<LevelUpSkill> AppManager::lastSavedSkillList;
int AppManager::playerBonusMaxHealth;
int AppManager::playerBonusAttackDamage;
int AppManager::totalLevelRoomCount;
int AppManager::currentLevelRoomIndex;
float AppManager::enemiesHealthBonusPercentCurrent;
ElementSlots AppManager::currentElements;
int AppManager::playerCurrentMaxHealth;
int AppManager::playerCurrentHealth;
int AppManager::playerCurrentEXP;
float AppManager::playerCurrentEXPMultiplier;
int AppManager::playerCurrentLevel;
float AppManager::playerCurrentMovementSpeed;
int AppManager::playerCurrentAttackDamage;
float AppManager::playerCurrentAttackInterval;
float AppManager::playerCurrentDodgeChance;
float AppManager::playerCurrentCriticalChance;
float AppManager::playerCurrentCriticalDamageBonusPercent;
bool AppManager::playerCanInstantKill;
int AppManager::playerCurrentInstantKillChance;
float AppManager::playerCurrentLifestealPercent;
float AppManager::playerCurrentCollisionReductionPercent;
int AppManager::shotFrontCount;
int AppManager::shotDiagonalCount;
int AppManager::shotSideCount;
int AppManager::shotRearCount;
int AppManager::shotMultiCount;
std::vector<SaveLoot> AppManager::currentLootCoreCollected;
std::vector<SaveLoot> AppManager::currentLootEquipmentCollected;
int AppManager::goldCoinsEarned;
int AppManager::accountEXPAtStart;
int AppManager::accountEXPEarned;
bool AppManager::isGamePaused;
bool AppManager::hasRevived;
float AppManager::worldDurationElapsed;

namespace {
// The initial values, set once before main runs.
const bool g_initialised = [] {
    // Static initialisers in other source files may run earlier than this one, so they cannot
    // count on these values.
    AppManager::ResetToInitialValues();
    return true;
}();
}  // namespace

// Plain assignments with no outside input, so it can be repeated. A field added to AppManager
// needs a line here as well, or a second call leaves its old value standing.
void AppManager::ResetToInitialValues() {
    (void)g_initialised;
    isTutorialCleared = true;
    volumeLevel = 1;
    isVibrationOn = true;
    currentEnergy = 100;
    isRunDataLoaded = false;
    isEquipmentStatsApplied = false;
    selectedWorldIndex = 0;
    initialElements = {};
    playerInitialMaxHealth = 500;
    playerInitialMovementSpeed = 10;
    playerInitialAttackDamage = 300;
    playerInitialAttackInterval = 0.8f;
    playerInitialDodgeChance = 0;
    playerInitialCriticalChance = 0;
    playerInitialCriticalDamageBonusPercent = 100;
    playerInitialLifestealPercent = 0;
    playerInitialCollisionReductionPercent = 0;
    passiveBuffMaxHealth = 0;
    passiveBuffAttackDamage = 0;
    passiveBuffAttackSpeed = 0;
    passiveBuffCollisionDamageReduction = 0;
    passiveBuffMoreGoldBonusPercent = 0;
    passiveBuffMoreLuckChance = 0;
    enemiesHealthBonusPercentPerLevel = 15;
    lastSavedSkillList.clear();
    playerBonusMaxHealth = 0;
    playerBonusAttackDamage = 0;
    totalLevelRoomCount = 0;
    currentLevelRoomIndex = 0;
    enemiesHealthBonusPercentCurrent = 0;
    currentElements = {};
    // The current statistics go to zero and are not copied from the playerInitial fields above:
    // after a reset playerInitialMaxHealth is 500 while this is 0.
    playerCurrentMaxHealth = 0;
    playerCurrentHealth = 0;
    playerCurrentEXP = 0;
    playerCurrentEXPMultiplier = 1;
    playerCurrentLevel = 0;
    playerCurrentMovementSpeed = 0;
    playerCurrentAttackDamage = 0;
    playerCurrentAttackInterval = 0;
    playerCurrentDodgeChance = 0;
    playerCurrentCriticalChance = 0;
    playerCurrentCriticalDamageBonusPercent = 0;
    playerCanInstantKill = true;
    playerCurrentInstantKillChance = 0;
    playerCurrentLifestealPercent = 0;
    playerCurrentCollisionReductionPercent = 0;
    shotFrontCount = 1;
    shotDiagonalCount = 0;
    shotSideCount = 0;
    shotRearCount = 0;
    shotMultiCount = 1;
    currentLootCoreCollected.clear();
    currentLootEquipmentCollected.clear();
    goldCoinsEarned = 0;
    accountEXPAtStart = 0;
    accountEXPEarned = 0;
    isGamePaused = false;
    hasRevived = false;
    worldDurationElapsed = 0;
}

namespace {
// Adds to every entry of the id, or appends a new entry; the pickup's own record is not kept.
void MergeLoot(std::vector<SaveLoot>& list, const SaveLoot& loot, Rarity newEntryRarity) {
    // newEntryRarity is used only when nothing matched; a matching entry keeps the rarity it has.
    // With 2 of an id in the list, a pickup of 3 more leaves one entry of 5.
    bool matched = false;
    // The loop does not stop at the first match: if the id stands twice, with 2 and 5, a pickup of
    // 3 makes them 5 and 8.
    for (auto& l : list) {
        if (l.loot_id == loot.loot_id) {
            l.quantity += loot.quantity;
            matched = true;
        }
    }
    if (!matched) list.emplace_back(loot.loot_id, loot.quantity, newEntryRarity);
}
}  // namespace

// Cores are listed as Common whatever rarity the pickup carries.
void AppManager::DoAddLootCore(const SaveLoot& targetLoot) {
    MergeLoot(currentLootCoreCollected, targetLoot, Rarity::Common);
}

// The first pickup of an id decides the entry's rarity; later ones with the same id add only their
// quantity.
void AppManager::DoAddLootEquipment(const SaveLoot& targetLoot) {
    MergeLoot(currentLootEquipmentCollected, targetLoot, targetLoot.rarity);
}

void AppManager::DoApplyCurrentEquipmentStatsToPlayer() {
    if (GameDataManager::instance)
        GameDataManager::instance->DoApplyCurrentEquipmentStatsToPlayer();
}

// Overwrites the six totals, so calling it twice does not add the buffs twice. Without a
// GameDataManager instance it leaves the totals as they were.
void AppManager::DoApplyPassiveBuffToPlayer() {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    PlayerData& pd = gdm->playerData;
    // Returns the level and hands back the step through perLevel. Each call has to finish before
    // per is read, hence the separate statement for lv: inside one product the order of the call
    // and the read would not be fixed.
    auto level = [&](const char* id, float& perLevel) -> int {
        SavePassiveBuffs* b = pd.DoGetPassiveBuffByID(id);
        if (!b) {
            // A record without the buff contributes nothing to its total.
            perLevel = 0;
            return 0;
        }
        perLevel = b->statsPerLevel;
        return b->skill_level;
    };
    float per = 0;
    // Stored levels and steps can be anything; the totals stop at the int limits.
    int lv = level("maxhealth", per);
    // The step loses its fraction before the multiplication: level 3 with a step of 20.9 gives 3 *
    // 20 = 60, not 62. Multiplying as double keeps a huge product from overflowing int before the
    // clamp.
    passiveBuffMaxHealth = Mathf::ClampToInt(static_cast<double>(lv) * Mathf::TruncToInt(per));
    lv = level("attackdamage", per);
    passiveBuffAttackDamage = Mathf::ClampToInt(static_cast<double>(lv) * Mathf::TruncToInt(per));
    lv = level("attackspeed", per);
    // The float totals keep the fraction and are not clamped: level 3 with a step of 2.5 gives
    // 7.5.
    passiveBuffAttackSpeed = per * static_cast<float>(lv);
    lv = level("collisiondamage", per);
    passiveBuffCollisionDamageReduction = per * static_cast<float>(lv);
    lv = level("moregold", per);
    passiveBuffMoreGoldBonusPercent = per * static_cast<float>(lv);
    lv = level("moreloot", per);
    passiveBuffMoreLuckChance = per * static_cast<float>(lv);
}

// A one-way copy: a value changed on the component is overwritten at the next Update and never
// reaches AppManager.
void AppManagerObserver::Update() {
    isTutorialCleared = AppManager::isTutorialCleared;
    volumeLevel = AppManager::volumeLevel;
    currentEnergy = AppManager::currentEnergy;
    selectedWorldIndex = AppManager::selectedWorldIndex;
    currentLevelRoomIndex = AppManager::currentLevelRoomIndex;
    totalLevelRoomCount = AppManager::totalLevelRoomCount;
    enemiesHealthBonusPercentCurrent = AppManager::enemiesHealthBonusPercentCurrent;
    playerCurrentHealth = AppManager::playerCurrentHealth;
    playerCurrentMaxHealth = AppManager::playerCurrentMaxHealth;
    playerCurrentLevel = AppManager::playerCurrentLevel;
    playerCurrentAttackDamage = AppManager::playerCurrentAttackDamage;
    playerCurrentAttackInterval = AppManager::playerCurrentAttackInterval;
    goldCoinsEarned = AppManager::goldCoinsEarned;
    accountEXPEarned = AppManager::accountEXPEarned;
    isGamePaused = AppManager::isGamePaused;
    passiveBuffMoreGoldChance = AppManager::passiveBuffMoreGoldBonusPercent;
    passiveBuffMoreLootChance = AppManager::passiveBuffMoreLuckChance;
    worldDurationElapsed = AppManager::worldDurationElapsed;
}

VC_REGISTER_COMPONENT(AppManagerObserver) {
    return ComponentDef<AppManagerObserver>("AppManagerObserver");
}
