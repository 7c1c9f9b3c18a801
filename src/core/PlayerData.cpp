/*
 * Holds the rules for changing the player record and the tables that tie its members to stored
 * names. GameDataManager calls in here to add or upgrade, and these methods call back into it to
 * adjust the hero's totals and to save. Any change to an equipped piece follows one order: take
 * its values off the totals, change it, put them back. Pieces are told apart by instance id,
 * because several can share one equipment id.
 */
#include "core/PlayerData.h"

#include <algorithm>

#include "core/GameDataManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Strings.h"

// The table is built on the first call and then shared, so returning a reference is fine. The
// strings are the stored names; changing one would stop older saves from matching that member.
const FieldTable<CharacterStats>& CharacterStats::Fields() {
    using C = CharacterStats;
    static const auto t =
        FieldTable<C>()
            .Field("characterID", &C::characterID)
            .Field("characterDisplayName", &C::characterDisplayName)
            .Field("characterDefaultMaxHealth", &C::characterDefaultMaxHealth)
            .Field("characterDefaultMovementSpeed", &C::characterDefaultMovementSpeed)
            .Field("characterDefaultAttackDamage", &C::characterDefaultAttackDamage)
            .Field("characterDefaultAttackInterval", &C::characterDefaultAttackInterval)
            .Field("characterDefaultDodgeChance", &C::characterDefaultDodgeChance)
            .Field("characterDefaultCriticalChance", &C::characterDefaultCriticalChance)
            .Field("characterDefaultCriticalDamageBonusPercent",
                   &C::characterDefaultCriticalDamageBonusPercent)
            .Field("characterDefaultLifestealPercent", &C::characterDefaultLifestealPercent);
    return t;
}

const FieldTable<SaveLoot>& SaveLoot::Fields() {
    static const auto t = FieldTable<SaveLoot>()
                              .Field("loot_id", &SaveLoot::loot_id)
                              .Field("quantity", &SaveLoot::quantity)
                              .Field("rarity", &SaveLoot::rarity);
    return t;
}

// Inherit brings in the fields of Equipment, so a saved piece carries its copied definition and
// rolled bonuses along with the members listed here.
const FieldTable<SaveEquipment>& SaveEquipment::Fields() {
    using S = SaveEquipment;
    static const auto t = FieldTable<S>()
                              .Inherit<Equipment>()
                              .Field("instance_id", &S::instance_id)
                              .Field("current_level", &S::current_level)
                              .Field("max_level", &S::max_level)
                              .Field("upgrade_required_cores", &S::upgrade_required_cores)
                              .Field("upgrade_required_gold", &S::upgrade_required_gold)
                              .Field("coreSpent", &S::coreSpent)
                              .Field("salvage_returned_gold", &S::salvage_returned_gold)
                              .Field("is_equipped", &S::is_equipped)
                              .Field("rarity", &S::rarity);
    return t;
}

const FieldTable<SavePassiveBuffs>& SavePassiveBuffs::Fields() {
    static const auto t = FieldTable<SavePassiveBuffs>().Inherit<PassiveBuffSkill>().Field(
        "skill_level", &SavePassiveBuffs::skill_level);
    return t;
}

// A new member has to be listed here as well, or it will not travel with the stored record.
const FieldTable<PlayerData>& PlayerData::Fields() {
    using P = PlayerData;
    static const auto t =
        FieldTable<P>()
            .Field("playerName", &P::playerName)
            .Field("accountLevel", &P::accountLevel)
            .Field("accountEXP", &P::accountEXP)
            .Field("goldCoins", &P::goldCoins)
            .Field("gems", &P::gems)
            .Field("passiveBuffPointsAvailable", &P::passiveBuffPointsAvailable)
            .Field("clearedWorldCount", &P::clearedWorldCount)
            .Field("currentWorldBestRun", &P::currentWorldBestRun)
            .Field("characterStats", &P::characterStats)
            .Field("lootList", &P::lootList)
            .Field("equipmentList", &P::equipmentList)
            .Field("passiveBuffsList", &P::passiveBuffsList)
            .Field("unlockedFriendsID", &P::unlockedFriendsID)
            .Field("campFriendCatTargetCooldownDate", &P::campFriendCatTargetCooldownDate)
            .Field("campFriendDogTargetCooldownDate", &P::campFriendDogTargetCooldownDate)
            .Field("clearedLatestProgress", &P::clearedLatestProgress);
    return t;
}

// Makes an owned piece from a table entry: copies the definition, reads the level cap and first
// upgrade costs for the rarity, and rolls the bonuses. The data manager should exist by now,
// because the cap and costs come from its table. Without a row they keep their defaults and a
// warning is logged.
SaveEquipment::SaveEquipment(const Equipment& equipment, Rarity targetRarity)
    : Equipment(equipment) {
    instance_id = Random::Range(0, 999999999);
    const GameExperienceData* exp =
        GameDataManager::instance ? GameDataManager::instance->experienceData.get() : nullptr;
    const EquipmentExperience* row =
        exp ? exp->DoGetEquipmentExperienceByRarity(targetRarity) : nullptr;
    if (row) {
        max_level = row->maxLevel;
        // A new piece is at level 0, so entry 0 is the price of its first upgrade. An empty list
        // leaves the default price.
        if (!row->coreRequiredToNextLevel.empty())
            upgrade_required_cores = row->coreRequiredToNextLevel[0];
        if (!row->goldRequiredToNextLevel.empty())
            upgrade_required_gold = row->goldRequiredToNextLevel[0];
    } else {
        Log::Warning("no equipment experience row for rarity " +
                     std::string(EnumName(targetRarity)));
    }
    current_level = 0;
    rarity = targetRarity;
    // The copied bonus list is this instance's own; roll each bonus for it.
    for (auto& b : bonusStats)
        b.finalFlatValue = b.DoUpdateFinalValue();
    coreSpent = 0;
    salvage_returned_gold = 0;
    is_equipped = false;
}

// Ignores case and surrounding spaces on both sides, so " Core_Hat " finds "core_hat". The first
// match wins, and an id that is not there counts as 0.
int PlayerData::DoGetLootQuantityByID(const std::string& targetID) const {
    std::string k = ToLower(Trim(targetID));
    for (const auto& l : lootList)
        if (ToLower(Trim(l.loot_id)) == k) return l.quantity;
    return 0;
}

// Takes the piece by value and moves it in, so a caller can hand over a temporary without a
// further copy. Adding may move other elements, so pointers into the list should be fetched again.
// It does not save.
void PlayerData::DoAddEquipmentToPlayerData(SaveEquipment newEquipment) {
    equipmentList.push_back(std::move(newEquipment));
}

void PlayerData::DoDeleteEquipmentFromPlayerData(int targetInstanceID) {
    auto it = std::find_if(equipmentList.begin(), equipmentList.end(), [&](const SaveEquipment& e) {
        return e.instance_id == targetInstanceID;
    });
    // An unknown id leaves the list alone and skips the save.
    if (it == equipmentList.end()) {
        Log::Warning("should not see this but targetInstanceID not found = " +
                     std::to_string(targetInstanceID));
        return;
    }
    equipmentList.erase(it);
    if (GameDataManager::instance) GameDataManager::instance->DoSavePlayerDataToLocal();
}

void PlayerData::DoSetAsCurrentEquippedEquipment(EquipmentType type, int targetInstanceID) {
    GameDataManager* gdm = GameDataManager::instance;
    for (auto& e : equipmentList) {
        if (e.equipmentType != type || !e.is_equipped) continue;
        // The totals are adjusted while the flag is still set, because the removal looks the piece
        // up by that flag. Earlier pieces of this type are already unflagged, so the lookup
        // returns this very piece.
        if (gdm) gdm->DoRemoveTargetEquipmentStatsFromPlayer(type);
        e.is_equipped = false;
        Log::Info("Unequipped " + e.equipmentName);
    }
    for (auto& e : equipmentList) {
        if (e.instance_id != targetInstanceID) continue;
        // The flag goes up first this time, since applying also finds the piece by it.
        e.is_equipped = true;
        if (gdm) gdm->DoApplyCurrentEquipmentStatsToPlayer(type);
        Log::Info("Equipped " + e.equipmentName);
    }
    // Saved once, after both loops, so the stored record never shows the slot halfway through a
    // swap.
    if (gdm) gdm->DoSavePlayerDataToLocal();
}

// Returns the first flagged piece of the type as a pointer into the list, or null when the slot is
// empty. Callers have to handle null.
SaveEquipment* PlayerData::DoGetCurrentEquippedEquipment(EquipmentType type) {
    for (auto& e : equipmentList)
        if (e.equipmentType == type && e.is_equipped) return &e;
    Log::Warning("should not see this because equipment cannot be empty");
    return nullptr;
}

// Raises one piece by a level and sets the price of the next one. The slot's values come off the
// totals first and go back on at the end, even when the upgraded piece is not the equipped one;
// then the same equipped piece is simply removed and added again. It neither charges the player
// nor saves.
bool PlayerData::DoUpgradeEquipment(const EquipmentExperience& row, const SaveEquipment& target) {
    // Copy what we need: `target` may be an element of the list we are about to change.
    const int targetId = target.instance_id;
    const EquipmentType type = target.equipmentType;
    // Stays 0 when the row has no entry for this type, so the level rises without a gain in the
    // statistic.
    float increase = 0;
    for (const auto& inc : row.bonusStatsIncreasePerLevel) {
        if (inc.equipmentType == type) {
            increase = inc.value;
            break;
        }
    }
    auto it = std::find_if(equipmentList.begin(), equipmentList.end(),
                           [&](const SaveEquipment& e) { return e.instance_id == targetId; });
    // Checked before the slot's statistics come off, so a miss leaves the hero untouched.
    if (it == equipmentList.end()) return false;
    GameDataManager* gdm = GameDataManager::instance;
    // Must precede the change below, because removal subtracts the piece's present value. If 10
    // had been added and the value were raised to 12 first, removal would take off 12 and leave
    // the total 2 short.
    if (gdm) gdm->DoRemoveTargetEquipmentStatsFromPlayer(type);
    it->upgradableStats.value += increase;
    it->current_level += 1;
    const GameExperienceData* exp = gdm ? gdm->experienceData.get() : nullptr;
    const EquipmentExperience* own = exp ? exp->DoGetEquipmentExperienceByRarity(it->rarity) : &row;
    // Prices come from the row for the piece's own rarity, with the caller's row as the fallback.
    if (!own) own = &row;
    // The level has already been raised here. With a maxLevel of 10, going from 7 to 8 checks 9 <
    // 10 and reads price entry 8; going from 8 to 9 checks 10 < 10 and sets both prices to 0.
    if (it->current_level + 1 < row.maxLevel) {
        size_t lvl = static_cast<size_t>(it->current_level);
        // A price list shorter than the level gives 0 instead of reading past its end.
        it->upgrade_required_cores =
            lvl < own->coreRequiredToNextLevel.size() ? own->coreRequiredToNextLevel[lvl] : 0;
        it->upgrade_required_gold =
            lvl < own->goldRequiredToNextLevel.size() ? own->goldRequiredToNextLevel[lvl] : 0;
    } else {
        it->upgrade_required_cores = 0;
        it->upgrade_required_gold = 0;
    }
    if (gdm) gdm->DoApplyCurrentEquipmentStatsToPlayer(type);
    return true;
}

// Ignores case and all spaces, so "Max Health" finds "maxhealth". The upgrade method below
// compares ids exactly and does not share this tolerance.
SavePassiveBuffs* PlayerData::DoGetPassiveBuffByID(const std::string& targetID) {
    std::string k = ToLower(RemoveSpaces(targetID));
    for (auto& b : passiveBuffsList)
        if (ToLower(RemoveSpaces(b.skill_id)) == k) return &b;
    return nullptr;
}

// Raises the entry's level by one, up to its cap, and returns it so that the caller can read its
// id and step size. Null means no entry has exactly this id.
SavePassiveBuffs* PlayerData::DoUpgradePassiveBuffByID(const std::string& targetID) {
    SavePassiveBuffs* entry = nullptr;
    for (auto& b : passiveBuffsList)
        if (b.skill_id == targetID) {
            entry = &b;
            break;
        }
    if (!entry) {
        Log::Warning("DoUpgradePassiveBuffByID targetID not found = " + targetID);
        return nullptr;
    }
    entry->skill_level += 1;
    const PassiveBuffSkillsList* table =
        GameDataManager::instance ? GameDataManager::instance->passivebuffsData.get() : nullptr;
    const PassiveBuffSkill* def = nullptr;
    if (table)
        for (const auto& s : table->skillList)
            if (s.skill_id == targetID) def = &s;
    // The table's cap takes priority over the copy in the record, so a changed table also applies
    // to older saves. The copy serves when the skill is not in the table.
    int cap = def ? def->maxLevel : entry->maxLevel;
    // The level is raised first and cut back afterwards: with a cap of 5, a level of 5 becomes 6
    // and returns to 5.
    entry->skill_level = std::min(entry->skill_level, cap);
    return entry;
}

// Refreshes the icons and templates of loaded entries from the current tables and leaves levels
// and rolled bonuses as they were saved. Run it after the record has been read. An entry whose id
// is no longer in its table stays as it is, and a null table skips its half.
void PlayerData::RelinkDefinitions(const EquipmentList* equipment,
                                   const PassiveBuffSkillsList* buffs) {
    if (equipment) {
        for (auto& e : equipmentList) {
            if (const Equipment* def = equipment->DoGetEquipmentByid(e.equipmentID)) {
                e.icon = def->icon;
                e.spawn2dTemplate = def->spawn2dTemplate;
                e.spawn3dTemplate = def->spawn3dTemplate;
            }
        }
    }
    if (buffs) {
        for (auto& b : passiveBuffsList)
            for (const auto& s : buffs->skillList)
                if (s.skill_id == b.skill_id) b.skillIcon = s.skillIcon;
    }
}
