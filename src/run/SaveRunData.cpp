/*
 * Moves a run between the shared state and a record that can be stored, and lets the menu continue
 * or discard it. FromCurrentRun copies AppManager, the world table and the gained skills into the
 * record. Continuing goes the other way: the stored text is parsed, ApplyToCurrentRun fills the
 * shared state, the key is deleted and the game scene is loaded. The two directions are not mirror
 * images, since many hero statistics restart from their initial values and the saved skills are
 * handed over to be granted again.
 */
#include "run/SaveRunData.h"

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "platform/anim/Animator.h"
#include "platform/engine/Services.h"

// Pairs each member with its name for reading the record from text. A new member has to be listed
// here, and also copied in FromCurrentRun and ApplyToCurrentRun if it should survive a continue.
const FieldTable<SaveRunData>& SaveRunData::Fields() {
    using S = SaveRunData;
    // Built once, on the first call, and shared by reference afterwards.
    static const auto t =
        FieldTable<S>()
            .Field("loadedWorldLevels", &S::loadedWorldLevels)
            .Field("nextBossIndex", &S::nextBossIndex)
            .Field("totalLevelRoomCount", &S::totalLevelRoomCount)
            .Field("currentLevelRoomIndex", &S::currentLevelRoomIndex)
            .Field("enemiesHealthBonusPercentCurrent", &S::enemiesHealthBonusPercentCurrent)
            .Field("currentElements", &S::currentElements)
            .Field("playerCurrentMaxHealth", &S::playerCurrentMaxHealth)
            .Field("playerCurrentHealth", &S::playerCurrentHealth)
            .Field("playerCurrentEXP", &S::playerCurrentEXP)
            .Field("playerCurrentEXPMultiplier", &S::playerCurrentEXPMultiplier)
            .Field("playerCurrentLevel", &S::playerCurrentLevel)
            .Field("playerCurrentMovementSpeed", &S::playerCurrentMovementSpeed)
            .Field("playerCurrentAttackDamage", &S::playerCurrentAttackDamage)
            .Field("playerCurrentAttackInterval", &S::playerCurrentAttackInterval)
            .Field("playerCurrentDodgeChance", &S::playerCurrentDodgeChance)
            .Field("playerCurrentCriticalChance", &S::playerCurrentCriticalChance)
            .Field("playerCurrentCriticalDamageBonusPercent",
                   &S::playerCurrentCriticalDamageBonusPercent)
            .Field("playerCurrentInstantKillChance", &S::playerCurrentInstantKillChance)
            .Field("playerCurrentLifestealPercent", &S::playerCurrentLifestealPercent)
            .Field("playerCurrentCollisionReductionPercent",
                   &S::playerCurrentCollisionReductionPercent)
            .Field("shotFrontCount", &S::shotFrontCount)
            .Field("shotDiagonalCount", &S::shotDiagonalCount)
            .Field("shotSideCount", &S::shotSideCount)
            .Field("shotRearCount", &S::shotRearCount)
            .Field("shotMultiCount", &S::shotMultiCount)
            .Field("currentLootCoreCollected", &S::currentLootCoreCollected)
            .Field("currentLootEquipmentCollected", &S::currentLootEquipmentCollected)
            .Field("goldCoinsEarned", &S::goldCoinsEarned)
            .Field("accountEXPAtStart", &S::accountEXPAtStart)
            .Field("accountEXPEarned", &S::accountEXPEarned)
            .Field("hasRevived", &S::hasRevived)
            .Field("worldDurationElapsed", &S::worldDurationElapsed)
            .Field("skillList", &S::skillList);
    return t;
}

SaveRunData SaveRunData::FromCurrentRun() {
    using A = AppManager;
    SaveRunData r;
    GameDataManager* gdm = GameDataManager::instance;
    // Without the manager or its world table the record keeps its defaults: no loaded levels and
    // boss index 0.
    if (gdm && gdm->worldLevelsData) {
        r.loadedWorldLevels = gdm->worldLevelsData->loadedLevels;
        r.nextBossIndex = gdm->worldLevelsData->nextBossIndex;
    }
    r.totalLevelRoomCount = A::totalLevelRoomCount;
    r.currentLevelRoomIndex = A::currentLevelRoomIndex;
    r.enemiesHealthBonusPercentCurrent = A::enemiesHealthBonusPercentCurrent;
    // The elements are copied by value, so the record does not depend on the shared slots
    // afterwards. An empty slot leaves a default element in the record.
    for (int i = 0; i < 2; ++i)
        if (A::currentElements[i]) r.currentElements[i] = *A::currentElements[i];
    // The maximum is rebuilt from the base on continue; this records the base it came from.
    r.playerCurrentMaxHealth = A::playerInitialMaxHealth;
    // Unlike the maximum, health is the hero's actual value at this moment and is restored as it
    // stands.
    r.playerCurrentHealth = A::playerCurrentHealth;
    r.playerCurrentEXP = A::playerCurrentEXP;
    r.playerCurrentEXPMultiplier = A::playerCurrentEXPMultiplier;
    r.playerCurrentLevel = A::playerCurrentLevel;
    r.playerCurrentMovementSpeed = A::playerCurrentMovementSpeed;
    r.playerCurrentAttackDamage = A::playerCurrentAttackDamage;
    r.playerCurrentAttackInterval = A::playerCurrentAttackInterval;
    r.playerCurrentDodgeChance = A::playerCurrentDodgeChance;
    r.playerCurrentCriticalChance = A::playerCurrentCriticalChance;
    r.playerCurrentCriticalDamageBonusPercent = A::playerCurrentCriticalDamageBonusPercent;
    r.playerCurrentInstantKillChance = A::playerCurrentInstantKillChance;
    r.playerCurrentLifestealPercent = A::playerCurrentLifestealPercent;
    r.playerCurrentCollisionReductionPercent = A::playerCurrentCollisionReductionPercent;
    r.shotFrontCount = A::shotFrontCount;
    r.shotDiagonalCount = A::shotDiagonalCount;
    r.shotSideCount = A::shotSideCount;
    r.shotRearCount = A::shotRearCount;
    r.shotMultiCount = A::shotMultiCount;
    r.currentLootCoreCollected = A::currentLootCoreCollected;
    r.currentLootEquipmentCollected = A::currentLootEquipmentCollected;
    r.goldCoinsEarned = A::goldCoinsEarned;
    r.accountEXPAtStart = A::accountEXPAtStart;
    r.accountEXPEarned = A::accountEXPEarned;
    r.hasRevived = A::hasRevived;
    r.worldDurationElapsed = A::worldDurationElapsed;
    // This list is what brings the run's upgrades back: ApplyToCurrentRun resets the statistics
    // they change and passes the skills on in lastSavedSkillList.
    if (gdm && gdm->levelSkillData) r.skillList = gdm->levelSkillData->gainedSkills;
    return r;
}

// Overwrites the shared run state with this record. It reads the playerInitial values, so those
// must already be set when it is called. If no world is found for the saved levels, the selected
// world stays as it was.
void SaveRunData::ApplyToCurrentRun() const {
    using A = AppManager;
    GameDataManager* gdm = GameDataManager::instance;
    if (gdm && gdm->worldLevelsData) {
        // Match the saved entries to the table's own, so used levels stay excluded.
        WorldLevelsList& table = *gdm->worldLevelsData.get();
        // Cleared first so that the saved levels replace whatever an earlier run left in the table
        // instead of adding to it.
        table.loadedLevels.clear();
        for (const auto& saved : loadedWorldLevels)
            table.loadedLevels.push_back(saved);
        table.nextBossIndex = nextBossIndex;
        // The run goes on in the world it was saved in, not the one the menu shows now.
        if (int world = table.DoFindWorldOfLevels(loadedWorldLevels); world >= 0)
            A::selectedWorldIndex = world;
    }
    A::totalLevelRoomCount = totalLevelRoomCount;
    A::currentLevelRoomIndex = currentLevelRoomIndex;
    A::enemiesHealthBonusPercentCurrent = enemiesHealthBonusPercentCurrent;
    for (int i = 0; i < 2; ++i) {
        // Slots take the element table's own entry when there is one, so icons and
        // projectile templates are today's.
        SpellElementRef slot;
        // The lookup uses only the saved element kind; the rest of the saved entry matters only
        // when the table has no match.
        if (gdm && gdm->spellElementsData)
            slot = gdm->spellElementsData->DoGetSpellElementByElement(currentElements[i].element);
        // The fallback is a fresh copy on the heap, not a pointer into this record, because the
        // record may be gone while the slot is still in use. In DoContinueRun it is a local
        // variable.
        A::currentElements[i] = slot ? slot : std::make_shared<SpellElement>(currentElements[i]);
    }
    // From here on, values taken from playerInitial fields ignore the totals in the record. If the
    // base maximum was 600 when saved and is 650 now, the run goes on from 650.
    A::playerCurrentMaxHealth = A::playerInitialMaxHealth;
    // Copied as saved, with no clamp against the base maximum set above.
    A::playerCurrentHealth = playerCurrentHealth;
    A::playerCurrentEXP = playerCurrentEXP;
    // Reset to the neutral factor; the saved multiplier is not used.
    A::playerCurrentEXPMultiplier = 1;
    A::playerCurrentLevel = playerCurrentLevel;
    A::playerCurrentMovementSpeed = static_cast<float>(A::playerInitialMovementSpeed);
    A::playerCurrentAttackDamage = A::playerInitialAttackDamage;
    A::playerCurrentAttackInterval = A::playerInitialAttackInterval;
    A::playerCurrentDodgeChance = A::playerInitialDodgeChance;
    A::playerCurrentCriticalChance = A::playerInitialCriticalChance;
    // The saved skills are granted again on top of these, so start the values they change from
    // where a run starts; restoring the saved totals too would count those skills twice.
    A::playerCurrentCriticalDamageBonusPercent = A::playerInitialCriticalDamageBonusPercent;
    A::playerCurrentInstantKillChance = 0;
    A::playerCurrentLifestealPercent = A::playerInitialLifestealPercent;
    A::playerCurrentCollisionReductionPercent = playerCurrentCollisionReductionPercent;
    A::currentLootCoreCollected = currentLootCoreCollected;
    A::currentLootEquipmentCollected = currentLootEquipmentCollected;
    A::goldCoinsEarned = goldCoinsEarned;
    A::accountEXPAtStart = accountEXPAtStart;
    A::accountEXPEarned = accountEXPEarned;
    A::hasRevived = hasRevived;
    A::worldDurationElapsed = worldDurationElapsed;
    // Emptied first, so skills from a record applied earlier cannot be granted along with these.
    A::lastSavedSkillList.clear();
    const LevelUpSkillsList* skills =
        gdm && gdm->levelSkillData ? gdm->levelSkillData.get() : nullptr;
    for (const auto& s : skillList) {
        // Skills are matched by name, so a renamed skill no longer finds its entry in the table
        // and the saved copy is used instead. The same happens when there is no table at all.
        const LevelUpSkill* def = skills ? skills->DoGetLevelUpSkillByName(s.skillName) : nullptr;
        A::lastSavedSkillList.push_back(def ? *def : s);
    }
    // Set last, once everything above is in place. It is also set for a record that holds only
    // defaults.
    A::isRunDataLoaded = true;
}

// ---- continue offer -------------------------------------------------------------------------

void GUI_ContinueRun::CheckSavedGame() {
    // The offer appears only if a record is stored; its content is not checked until the player
    // accepts.
    if (!Services::store().HasKey(SaveRunData::kKey) || !panelMain) return;
    panelMain->entity().SetActive(true);
    panelMain->Play("CONTINUEGAME_APPEAR", 0, 0);
}

// Continues the run without charging energy, since it loads the scene directly and does not pass
// through MenuManager::DoStartGame.
void GUI_ContinueRun::DoContinueRun() {
    ISettingsStore& store = Services::store();
    // Starts with the default values, so members the text does not supply still hold something
    // defined. An empty text skips the reading and applies these defaults without a log entry.
    SaveRunData record;
    std::string text = store.GetString(SaveRunData::kKey, "");
    std::string err;
    int warnings = 0;
    // The saved run is deleted below: whatever of it cannot be read is kept first.
    if (!text.empty() && !ReadFromJsonText(record, text, err, &warnings))
        Log::Error("the saved run cannot be read (" + err + "); its text is kept under '" +
                   KeepUnderBackupKey(store, SaveRunData::kKey, text) +
                   "' and the run starts from its defaults");
    else if (warnings > 0)
        Log::Error("the saved run was read in part (" + std::to_string(warnings) +
                   " skipped, see the warnings); its text is kept under '" +
                   KeepUnderBackupKey(store, SaveRunData::kKey, text) + "'");
    // Must come before the scene is loaded, and runs even when reading failed.
    record.ApplyToCurrentRun();
    // The record is used up by continuing: unless the run is saved again, the menu has nothing to
    // offer next time.
    store.DeleteKey(SaveRunData::kKey);
    engine().LoadScene("Game");
}

void GUI_ContinueRun::DoDeactivate() {
    // Turning the offer down discards the saved run for good, even if there is no panel to hide.
    Services::store().DeleteKey(SaveRunData::kKey);
    if (panelMain) panelMain->entity().SetActive(false);
}

VC_REGISTER_COMPONENT(GUI_ContinueRun) {
    return ComponentDef<GUI_ContinueRun>("GUI_ContinueRun")
        .Field("panelMain", &GUI_ContinueRun::panelMain)
        .Op("DoContinueRun", &GUI_ContinueRun::DoContinueRun)
        .Op("DoDeactivate", &GUI_ContinueRun::DoDeactivate);
}
