/*
 * Defines the equipment enumerations, their text names and the tooltip record used to display a
 * statistic. The numbers start at zero without gaps and the names are listed in the same order, so
 * a new value needs its name at the same place.
 */
#pragma once
// The equipment enumerations shared by records and tables.

#include "platform/json/Reflect.h"

// Unspecified means no type filter in a random draw.
enum class EquipmentType : int { Unspecified = 0, Weapon = 1, Hat = 2, Ring = 3 };
enum class Rarity : int { Common = 0, Great = 1, Rare = 2, Epic = 3, Legendary = 4 };
// Tooltips replace the underscores with spaces.
enum class StatsType : int {
    Max_Health = 0,
    Attack_Damage = 1,
    Attack_Speed = 2,
    Damage_Reduction = 3,
    Critical_Chance = 4,
    Fire_Damage = 5,
    Ice_Damage = 6,
    Wind_Damage = 7,
    Lightning_Damage = 8,
    Earth_Damage = 9,
};
enum class BonusType : int { Flat = 0, Percent = 1 };
enum class TooltipType : int { Neutral = 0, Good = 1, Bad = 2 };

VC_ENUM_NAMES(EquipmentType, "Unspecified", "Weapon", "Hat", "Ring");
VC_ENUM_NAMES(Rarity, "Common", "Great", "Rare", "Epic", "Legendary");
VC_ENUM_NAMES(StatsType, "Max_Health", "Attack_Damage", "Attack_Speed", "Damage_Reduction",
              "Critical_Chance", "Fire_Damage", "Ice_Damage", "Wind_Damage", "Lightning_Damage",
              "Earth_Damage");
VC_ENUM_NAMES(BonusType, "Flat", "Percent");
VC_ENUM_NAMES(TooltipType, "Neutral", "Good", "Bad");

// One display line of a statistic.
struct Tooltip {
    std::string tip;
    TooltipType tooltipType = TooltipType::Neutral;
};
