/*
 * Supplies the name-to-member tables for the levelling data, the tooltip for one equipment bonus,
 * and the lookup of an equipment table by rarity. Each name table is a function-local static,
 * built on the first call and shared afterwards. The quoted names are separate from the C++ member
 * names, so a member can be renamed without touching them.
 */
#include "core/ExperienceData.h"

#include "platform/engine/Strings.h"

// A value of 0 returns early with no text set here, and with the type Bad because only values
// above 0 count as Good. 5.5 on Attack_Damage gives "+5.5 Attack Damage"; a negative number brings
// its own minus sign.
Tooltip EquipmentLevellingStats::DoGetTooltip() const {
    Tooltip t;
    t.tooltipType = value > 0 ? TooltipType::Good : TooltipType::Bad;
    if (value == 0) return t;
    t.tip = (value > 0 ? "+" : "") + ShortestText(value) + " " +
            ReplaceAll(EnumName(statsType), "_", " ");
    return t;
}

const FieldTable<EquipmentLevellingStats>& EquipmentLevellingStats::Fields() {
    static const auto t = FieldTable<EquipmentLevellingStats>()
                              .Field("equipmentType", &EquipmentLevellingStats::equipmentType)
                              .Field("statsType", &EquipmentLevellingStats::statsType)
                              .Field("value", &EquipmentLevellingStats::value);
    return t;
}

const FieldTable<AccountExperience>& AccountExperience::Fields() {
    static const auto t = FieldTable<AccountExperience>()
                              .Field("maxLevel", &AccountExperience::maxLevel)
                              .Field("expToNextLevel", &AccountExperience::expToNextLevel);
    return t;
}

const FieldTable<EquipmentExperience>& EquipmentExperience::Fields() {
    static const auto t =
        FieldTable<EquipmentExperience>()
            .Field("maxLevel", &EquipmentExperience::maxLevel)
            .Field("rarity", &EquipmentExperience::rarity)
            .Field("goldRequiredToNextLevel", &EquipmentExperience::goldRequiredToNextLevel)
            .Field("coreRequiredToNextLevel", &EquipmentExperience::coreRequiredToNextLevel)
            .Field("bonusStatsIncreasePerLevel", &EquipmentExperience::bonusStatsIncreasePerLevel);
    return t;
}

const FieldTable<GameExperienceData>& GameExperienceData::Fields() {
    static const auto t =
        FieldTable<GameExperienceData>()
            .Field("accountExperience", &GameExperienceData::accountExperience)
            .Field("equipmentExperiences", &GameExperienceData::equipmentExperiences);
    return t;
}

// Returns the first matching row, or nullptr when there is none, which callers have to test. The
// pointer leads into equipmentExperiences and is invalid once that vector is reallocated.
const EquipmentExperience* GameExperienceData::DoGetEquipmentExperienceByRarity(
    Rarity targetRarity) const {
    for (const auto& row : equipmentExperiences)
        if (row.rarity == targetRarity) return &row;
    return nullptr;
}
