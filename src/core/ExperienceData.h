/*
 * Holds levelling figures as plain data: one account table and a list of equipment tables told
 * apart by rarity, each type with a Fields() table naming its members.
 */
#pragma once
// Account levelling and, per equipment rarity, equipment levelling tables.

#include <string>
#include <vector>

#include "meta/EquipmentTypes.h"

struct EquipmentLevellingStats {
    enum class StatsType : int { Max_Health = 0, Attack_Damage = 1 };

    EquipmentType equipmentType = EquipmentType::Unspecified;
    StatsType statsType = StatsType::Max_Health;
    float value = 0;

    Tooltip DoGetTooltip() const;
    static const FieldTable<EquipmentLevellingStats>& Fields();
};
// The names stand in the order of the enumerators; DoGetTooltip shows them with spaces in place of
// underscores.
VC_ENUM_NAMES(EquipmentLevellingStats::StatsType, "Max_Health", "Attack_Damage");

struct AccountExperience {
    int maxLevel = 90;
    std::vector<int> expToNextLevel;
    static const FieldTable<AccountExperience>& Fields();
};

struct EquipmentExperience {
    int maxLevel = 20;
    Rarity rarity = Rarity::Common;
    std::vector<int> goldRequiredToNextLevel;
    std::vector<int> coreRequiredToNextLevel;
    std::vector<EquipmentLevellingStats> bonusStatsIncreasePerLevel;
    static const FieldTable<EquipmentExperience>& Fields();
};

struct GameExperienceData {
    // Not listed in Fields(), so that table does not cover it.
    std::string assetName;
    AccountExperience accountExperience;
    // Searched from the front, so of two rows with the same rarity only the first is found.
    std::vector<EquipmentExperience> equipmentExperiences;

    const EquipmentExperience* DoGetEquipmentExperienceByRarity(Rarity targetRarity) const;
    static const FieldTable<GameExperienceData>& Fields();
};
