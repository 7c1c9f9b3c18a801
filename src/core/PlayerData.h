/*
 * Groups everything a player keeps between sessions into one value, PlayerData, which owns its
 * lists of loot, equipment and passive buffs outright. Owned pieces and buffs derive from their
 * definition types, so each record carries its own copy of the definition's data next to its
 * levels and costs. Each struct has a FieldTable that ties its members to their saved names. Loot
 * and buffs are looked up by text id, while equipment is picked out by a number of its own.
 */
#pragma once
// The player's persistent progress, saved as one JSON text locally and online.

#include <string>
#include <vector>

#include "meta/Equipment.h"
#include "meta/PassiveBuffs.h"

struct CharacterStats {
    std::string characterID = "hero";
    std::string characterDisplayName = "Hero";
    int characterDefaultMaxHealth = 500;
    int characterDefaultMovementSpeed = 10;
    int characterDefaultAttackDamage = 300;
    float characterDefaultAttackInterval = 0.8f;
    float characterDefaultDodgeChance = 0;
    int characterDefaultCriticalChance = 0;
    int characterDefaultCriticalDamageBonusPercent = 100;
    float characterDefaultLifestealPercent = 0;
    static const FieldTable<CharacterStats>& Fields();
};

struct SaveLoot {
    std::string loot_id;
    int quantity = 0;
    Rarity rarity = Rarity::Common;
    // The constructor below suppresses the implicit default one, so it is asked for explicitly; it
    // gives an empty id, quantity 0 and Common.
    SaveLoot() = default;
    SaveLoot(std::string id, int q, Rarity r = Rarity::Common)
        : loot_id(std::move(id)), quantity(q), rarity(r) {}
    static const FieldTable<SaveLoot>& Fields();
};

struct SaveEquipment : Equipment {
    // Tells apart two owned pieces made from the same definition; deleting and equipping both take
    // this number.
    int instance_id = 0;
    int current_level = 0;
    int max_level = 0;
    int upgrade_required_cores = 0;
    int upgrade_required_gold = 0;
    int coreSpent = 0;
    int salvage_returned_gold = 0;
    bool is_equipped = false;
    Rarity rarity = Rarity::Common;

    SaveEquipment() = default;
    // A new owned instance of a definition: costs from the rarity's row, bonuses rolled.
    SaveEquipment(const Equipment& equipment, Rarity targetRarity = Rarity::Common);
    // Half the cores spent, rounded down by integer division: 7 spent gives back 3, and 1 spent
    // gives back 0.
    int salvage_returned_core() const { return coreSpent / 2; }
    static const FieldTable<SaveEquipment>& Fields();
};

struct SavePassiveBuffs : PassiveBuffSkill {
    int skill_level = 0;
    SavePassiveBuffs() = default;
    // Copies the definition part only; skill_level keeps its initial 0.
    explicit SavePassiveBuffs(const PassiveBuffSkill& skill) : PassiveBuffSkill(skill) {}
    static const FieldTable<SavePassiveBuffs>& Fields();
};

struct PlayerData {
    std::string playerName;
    int accountLevel = 0;
    int accountEXP = 0;
    int goldCoins = 0;
    int gems = 0;
    int passiveBuffPointsAvailable = 0;
    int clearedWorldCount = 0;
    int currentWorldBestRun = 0;
    CharacterStats characterStats;
    std::vector<SaveLoot> lootList;
    std::vector<SaveEquipment> equipmentList;
    std::vector<SavePassiveBuffs> passiveBuffsList;
    std::vector<std::string> unlockedFriendsID;
    std::string campFriendCatTargetCooldownDate;
    std::string campFriendDogTargetCooldownDate;
    bool clearedLatestProgress = false;

    int DoGetLootQuantityByID(const std::string& targetID) const;
    // Taken by value, so the caller's own piece is separate from the one handed over.
    void DoAddEquipmentToPlayerData(SaveEquipment newEquipment);
    void DoDeleteEquipmentFromPlayerData(int targetInstanceID);
    void DoSetAsCurrentEquippedEquipment(EquipmentType targetEquipmentType, int targetInstanceID);
    SaveEquipment* DoGetCurrentEquippedEquipment(EquipmentType targetEquipmentType);
    bool DoUpgradeEquipment(const EquipmentExperience& equipmentExperience,
                            const SaveEquipment& targetEquipment);
    SavePassiveBuffs* DoGetPassiveBuffByID(const std::string& targetID);
    SavePassiveBuffs* DoUpgradePassiveBuffByID(const std::string& targetID);

    // Points icons and templates of owned pieces and buffs at the current tables, so a
    // record saved by an older build shows today's art.
    void RelinkDefinitions(const EquipmentList* equipment, const PassiveBuffSkillsList* buffs);

    static const FieldTable<PlayerData>& Fields();
};
