/*
 * Keeps one live player record and moves its contents between the settings store, the shared
 * totals in AppManager and the online copy. Loot from a run is copied out of AppManager, turned
 * into equipment entries, core counts and gold, and then saved. Equipped pieces go the other way:
 * their values are added to the playerInitial totals, and taken off again before a piece is
 * changed. The loot sequence and the buff upgrade write the save themselves, while the add helpers
 * and DoUpgradeEquipment change memory and leave saving to the caller.
 */
#include "core/GameDataManager.h"

#include "core/AppManager.h"
#include "online/APIManager.h"
#include "online/FacebookManager.h"
#include "platform/engine/Services.h"
#include "platform/input/Input.h"
#include "presentation/SoundManager.h"

GameDataManager* GameDataManager::instance = nullptr;

void GameDataManager::Awake() {
    if (instance && instance != this) {
        // A scene that carries its own copy of this object would otherwise replace the record in
        // use. The newcomer destroys itself and returns before it can touch the static pointer.
        Destroy(&entity());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&entity());
}

void GameDataManager::OnDestroy() {
    // A duplicate destroyed by Awake also ends up here, so the pointer is cleared only by the
    // object it points to. Without the check the duplicate would null the live instance.
    if (instance == this) instance = nullptr;
}

void GameDataManager::Update() {
#ifdef VIALCASTER_DEV
    // Present only in builds that define VIALCASTER_DEV. The piece goes through the normal add
    // path, so an id missing from the table just logs a warning.
    if (Input::GetKeyDown(KeyCode::Q)) DoAddEquipmentToPlayerData(hackEquipmentID);
#endif
}

// Maps an equipment slot to the loot id under which its cores are stored in lootList. The add and
// the count method both go through here, so they agree on the id. Types other than these three get
// an empty id.
std::string GameDataManager::CoreIdFor(EquipmentType type) {
    switch (type) {
        case EquipmentType::Weapon:
            return "core_weapon";
        case EquipmentType::Hat:
            return "core_hat";
        case EquipmentType::Ring:
            return "core_ring";
        default:
            return "";
    }
}

void GameDataManager::DoSavePlayerDataToLocal() {
    // The local write comes first and does not wait for the network. The online update follows
    // only with a login and an API manager present, and its reply is merely logged, so a failed
    // upload leaves the local save in place.
    Services::store().SetString(kSaveKey, DoGetLocalPlayerData());
    FacebookManager* fb = FacebookManager::instance;
    if (fb && fb->DoCheckIsLoggedIn() && APIManager::instance)
        APIManager::instance->DoUpdateUserSaveData(fb->facebook_user_id, [](const std::string& r) {
            Log::Info("OnUpdateUserSaveData = " + r);
        });
}

std::string GameDataManager::DoGetLocalPlayerData() const {
    return WriteToJsonText(playerData);
}

void GameDataManager::DoResetAllData() {
    Services::store().DeleteAll();
    // This object survives the scene load below, so emptying the store alone would leave the old
    // lists in memory, ready to be written back by the next save.
    playerData.lootList.clear();
    playerData.equipmentList.clear();
    playerData.passiveBuffsList.clear();
    playerData.unlockedFriendsID.clear();
    playerData.passiveBuffPointsAvailable = 0;
    playerData.campFriendCatTargetCooldownDate.clear();
    playerData.campFriendDogTargetCooldownDate.clear();
    if (worldLevelsData) worldLevelsData->nextTutorialIndex = 0;
    if (SoundManager::instance) SoundManager::instance->DoStopBGM(false);
    engine().LoadScene(0);
}

// Builds a Common piece with freshly rolled bonuses from the table entry. An unknown id or a
// missing table adds nothing. The record changes in memory only, so the caller has to save.
void GameDataManager::DoAddEquipmentToPlayerData(const std::string& equipmentID) {
    const Equipment* def = equipmentData ? equipmentData->DoGetEquipmentByid(equipmentID) : nullptr;
    if (!def) {
        Log::Warning("equipment id not found = " + equipmentID);
        return;
    }
    playerData.DoAddEquipmentToPlayerData(SaveEquipment(*def, Rarity::Common));
}

void GameDataManager::DoSavePlayerLootFromRun() {
    StartSequence(SaveLootWithDelay());
}

// Adds pieces one at a time with a 0.1 second pause after each, then cores and gold together, then
// saves once. Twelve pieces therefore take about 1.2 seconds before the cores, the gold and the
// save happen.
Sequence GameDataManager::SaveLootWithDelay() {
    // The next run may empty the shared lists while this waits: take everything it pays now.
    auto equipment = AppManager::currentLootEquipmentCollected;
    const auto cores = AppManager::currentLootCoreCollected;
    const int gold = AppManager::goldCoinsEarned;
    for (const auto& entry : equipment) {
        for (int i = 0; i < entry.quantity; ++i) {
            const Equipment* def =
                equipmentData ? equipmentData->DoGetEquipmentByid(entry.loot_id) : nullptr;
            if (!def) {
                Log::Warning("equipment id not found = " + entry.loot_id);
                // The other copies in this entry share the same id and would fail the same lookup,
                // so the loop moves on to the next entry.
                break;
            }
            // Each copy is constructed separately, so two pieces from one entry get their own
            // instance id and their own bonus rolls.
            playerData.equipmentList.push_back(SaveEquipment(*def, entry.rarity));
            co_await WaitForSeconds(0.1f);
        }
    }
    for (const auto& core : cores) {
        bool found = false;
        for (auto& l : playerData.lootList) {
            if (l.loot_id == core.loot_id) {
                l.quantity = Mathf::AddClamped(l.quantity, core.quantity);
                found = true;
            }
        }
        // The first core of a kind has no entry to add to, so one is created with the collected
        // amount.
        if (!found) playerData.lootList.emplace_back(core.loot_id, core.quantity, Rarity::Common);
    }
    playerData.goldCoins = Mathf::AddClamped(playerData.goldCoins, gold);
    DoSavePlayerDataToLocal();
}

// Returns the quantity of the first entry whose id matches exactly, or 0 when the player has never
// had such a core.
int GameDataManager::DoGetCoreQuantityByEquipmentType(EquipmentType type) const {
    std::string id = CoreIdFor(type);
    for (const auto& l : playerData.lootList)
        if (l.loot_id == id) return l.quantity;
    return 0;
}

// Adds to the existing core entry, stopping at the int limits, or creates the entry when there is
// none. It does not save.
void GameDataManager::DoAddCoreQuantityByEquipmentType(EquipmentType type, int addQuantity) {
    std::string id = CoreIdFor(type);
    for (auto& l : playerData.lootList) {
        if (l.loot_id == id) {
            l.quantity = Mathf::AddClamped(l.quantity, addQuantity);
            return;
        }
    }
    playerData.lootList.emplace_back(id, addQuantity, Rarity::Common);
}

// Adds all three slots on top of whatever the totals hold, so it needs totals that contain no
// equipment yet; a second call would count every piece twice. The order matters because percent
// bonuses use the running total: from 100 health, a flat 20 on the weapon makes a 10 percent hat
// bonus worth 12, not 10.
void GameDataManager::DoApplyCurrentEquipmentStatsToPlayer() {
    DoApplyCurrentEquipmentStatsToPlayer(EquipmentType::Weapon);
    DoApplyCurrentEquipmentStatsToPlayer(EquipmentType::Hat);
    DoApplyCurrentEquipmentStatsToPlayer(EquipmentType::Ring);
}

void GameDataManager::DoApplyCurrentEquipmentStatsToPlayer(EquipmentType type) {
    SaveEquipment* piece = playerData.DoGetCurrentEquippedEquipment(type);
    if (!piece) return;
    using LS = EquipmentLevellingStats::StatsType;
    // Only whole points reach the totals, but the fraction stays in the piece and counts towards
    // later upgrades. A value of 4.5 gives 4; raised by 0.75 to 5.25 it gives 5.
    int lv = Mathf::TruncToInt(piece->upgradableStats.value);
    // Sums stop at the int limits: a stored value can be anything.
    int& levelled = piece->upgradableStats.statsType == LS::Attack_Damage
                        ? AppManager::playerInitialAttackDamage
                        : AppManager::playerInitialMaxHealth;
    // The reference above falls back to max health for every type other than attack damage. This
    // check keeps a value of some third type from being added to health.
    if (piece->upgradableStats.statsType == LS::Attack_Damage ||
        piece->upgradableStats.statsType == LS::Max_Health)
        levelled = Mathf::AddClamped(levelled, lv);
    for (auto& b : piece->bonusStats) {
        float v = b.finalFlatValue;
        switch (b.statsType) {
            case StatsType::Max_Health:
            case StatsType::Attack_Damage: {
                int& stat = b.statsType == StatsType::Max_Health
                                ? AppManager::playerInitialMaxHealth
                                : AppManager::playerInitialAttackDamage;
                if (b.bonusType == BonusType::Flat) {
                    stat = Mathf::AddClamped(stat, Mathf::TruncToInt(v));
                } else {
                    // The percentage is taken from the total as it stands now, including bonuses
                    // already added. With a total of 250 and v at 12 this gives 30, and the total
                    // becomes 280.
                    int p = Mathf::TruncToInt(static_cast<double>(v) * stat / 100.0);
                    // The points granted are written into the piece so that removal can subtract
                    // the same number. Working them out again from the raised total would give 33
                    // instead of 30, since 12 percent of 280 is 33.6.
                    b.finalPercentValue = static_cast<float>(p);
                    stat = Mathf::AddClamped(stat, p);
                }
                break;
            }
            case StatsType::Attack_Speed: {
                float& interval = AppManager::playerInitialAttackInterval;
                // More attack speed means a shorter interval, hence the negative divisor: an
                // interval of 2.0 with v at 10 becomes 1.8.
                interval = interval + v * interval / -100.0f;
                break;
            }
            case StatsType::Critical_Chance:
                AppManager::playerInitialCriticalChance += v;
                break;
            default:
                break;
        }
    }
}

// Finds the piece through its is_equipped flag, so it must run before that flag is cleared and
// before the piece's values are changed. An empty slot is left alone.
void GameDataManager::DoRemoveTargetEquipmentStatsFromPlayer(EquipmentType type) {
    SaveEquipment* piece = playerData.DoGetCurrentEquippedEquipment(type);
    if (!piece) return;
    for (const auto& b : piece->bonusStats) {
        float v = b.finalFlatValue;
        switch (b.statsType) {
            case StatsType::Max_Health:
            case StatsType::Attack_Damage: {
                int& stat = b.statsType == StatsType::Max_Health
                                ? AppManager::playerInitialMaxHealth
                                : AppManager::playerInitialAttackDamage;
                // Percent bonuses use the points stored when they were applied, not the
                // percentage. The negation is done in long long because the lowest int has no
                // positive counterpart in an int.
                stat = Mathf::AddClamped(
                    stat, -static_cast<long long>(Mathf::TruncToInt(
                              b.bonusType == BonusType::Flat ? v : b.finalPercentValue)));
                break;
            }
            case StatsType::Attack_Speed: {
                float& interval = AppManager::playerInitialAttackInterval;
                interval = interval + v * interval / 100.0f;
                break;
            }
            case StatsType::Critical_Chance:
                AppManager::playerInitialCriticalChance -= v;
                break;
            default:
                break;
        }
    }
    using LS = EquipmentLevellingStats::StatsType;
    // Held as long long so that negating it below cannot overflow.
    long long lv = Mathf::TruncToInt(piece->upgradableStats.value);
    if (piece->upgradableStats.statsType == LS::Attack_Damage)
        AppManager::playerInitialAttackDamage =
            Mathf::AddClamped(AppManager::playerInitialAttackDamage, -lv);
    if (piece->upgradableStats.statsType == LS::Max_Health)
        AppManager::playerInitialMaxHealth =
            Mathf::AddClamped(AppManager::playerInitialMaxHealth, -lv);
}

// The pointer refers to an element inside equipmentList, so it should not be kept across an add or
// a delete. An unknown id gives null.
SaveEquipment* GameDataManager::DoGetEquipmentByInstanceID(int targetInstanceID) {
    for (auto& e : playerData.equipmentList)
        if (e.instance_id == targetInstanceID) return &e;
    return nullptr;
}

// Finds the upgrade rules for the piece's rarity and hands over to PlayerData, which does the
// work. No cores or gold are charged here and nothing is saved, so both are up to the caller.
// False means that no rules were found or the piece is not in the list.
bool GameDataManager::DoUpgradeEquipment(const SaveEquipment& targetEquipment) {
    const EquipmentExperience* row =
        experienceData ? experienceData->DoGetEquipmentExperienceByRarity(targetEquipment.rarity)
                       : nullptr;
    if (!row) {
        Log::Warning("no equipment experience row for rarity " +
                     std::string(EnumName(targetEquipment.rarity)));
        return false;
    }
    return playerData.DoUpgradeEquipment(*row, targetEquipment);
}

const Equipment* GameDataManager::DoGetRandomEquipment(WorldName world, EquipmentType type) const {
    return equipmentData ? equipmentData->DoGetRandomEquipment(world, type) : nullptr;
}

void GameDataManager::DoUpgradeRandomPassiveBuff() {
    SavePassiveBuffs* pick =
        passivebuffsData
            ? passivebuffsData->DoGetRandomNonMaxLevelSkill(playerData.passiveBuffsList)
            : nullptr;
    // No table or no entry to raise ends here, before a point is spent.
    if (!pick) {
        PlaySFX("SFX_UI_NEGATIVE");
        return;
    }
    std::string id = pick->skill_id;  // the upgrade may move list entries
    DoUpgradeTargetPassiveBuff(id);
}

bool GameDataManager::DoUpgradeTargetPassiveBuff(const std::string& targetSkillID) {
    // Points are checked before anything changes, so a refusal costs nothing and leaves the save
    // untouched.
    if (playerData.passiveBuffPointsAvailable == 0) {
        PlaySFX("SFX_UI_NEGATIVE");
        return false;
    }
    playerData.passiveBuffPointsAvailable -= 1;
    if (SavePassiveBuffs* entry = playerData.DoUpgradePassiveBuffByID(targetSkillID)) {
        const std::string& id = entry->skill_id;
        float per = entry->statsPerLevel;
        // The shared totals are raised by one level's worth rather than rebuilt. Only health and
        // damage cut the step to a whole number first, so 2.5 per level adds 2. An id outside this
        // chain changes no total.
        if (id == "maxhealth")
            AppManager::passiveBuffMaxHealth += Mathf::TruncToInt(per);
        else if (id == "attackdamage")
            AppManager::passiveBuffAttackDamage += Mathf::TruncToInt(per);
        else if (id == "attackspeed")
            AppManager::passiveBuffAttackSpeed += per;
        else if (id == "collisiondamage")
            AppManager::passiveBuffCollisionDamageReduction += per;
        else if (id == "moregold")
            AppManager::passiveBuffMoreGoldBonusPercent += per;
        else if (id == "moreloot")
            AppManager::passiveBuffMoreLuckChance += per;
    }
    // Saved before the sound tells the player it happened.
    DoSavePlayerDataToLocal();
    PlaySFX("SFX_BUFF");
    return true;
}

// The strings are separate from the C++ names, so renaming a member does not rename its registered
// entry. Anything that looks it up by name depends on the string.
VC_REGISTER_COMPONENT(GameDataManager) {
    return ComponentDef<GameDataManager>("GameDataManager")
        .Field("playerData", &GameDataManager::playerData)
        .Field("lootData", &GameDataManager::lootData)
        .Field("equipmentData", &GameDataManager::equipmentData)
        .Field("levelSkillData", &GameDataManager::levelSkillData)
        .Field("experienceData", &GameDataManager::experienceData)
        .Field("passivebuffsData", &GameDataManager::passivebuffsData)
        .Field("worldLevelsData", &GameDataManager::worldLevelsData)
        .Field("spellElementsData", &GameDataManager::spellElementsData)
        .Field("storyFriendData", &GameDataManager::storyFriendData)
        .Field("miscPayoutList", &GameDataManager::miscPayoutList)
        .Field("hackEquipmentID", &GameDataManager::hackEquipmentID)
        .Op("DoResetAllData", &GameDataManager::DoResetAllData)
        .Op("DoUpgradeRandomPassiveBuff", &GameDataManager::DoUpgradeRandomPassiveBuff);
}
