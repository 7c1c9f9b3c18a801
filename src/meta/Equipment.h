/*
 * Declares the records for a piece of equipment, its bonus statistics and the table that holds the
 * definitions. Each record offers a field table through Fields, and EquipmentList finds pieces by
 * id, by name or by a random draw.
 */
#pragma once
// Equipment definitions, their bonus statistics and the definition table.

#include <string>
#include <vector>

#include "core/ExperienceData.h"
#include "core/WorldName.h"
#include "meta/EquipmentTypes.h"
#include "platform/engine/Assets.h"

struct BonusStats {
    StatsType statsType = StatsType::Max_Health;
    BonusType bonusType = BonusType::Flat;
    float bonusValue = 0;
    // Greatest distance a roll may move from bonusValue; zero means no roll.
    float valueVaryOffset = 0;
    // The value DoGetTooltip shows, for percentage bonuses too.
    float finalFlatValue = 0;
    float finalPercentValue = 0;

    // Rolls the instance value within the vary offset.
    float DoUpdateFinalValue() const;
    Tooltip DoGetTooltip() const;
    static const FieldTable<BonusStats>& Fields();
};

struct Equipment {
    bool cannotDestroy = false;
    // Keeps the piece out of random draws; lookups by id or name still find it.
    bool cannotDropByChance = false;
    WorldName worldName = WorldName::Unspecified;
    std::string equipmentID;
    std::string equipmentName;
    std::string equipmentDescription;
    EquipmentType equipmentType = EquipmentType::Unspecified;
    SpriteRef icon;
    TemplateRef spawn2dTemplate;
    TemplateRef spawn3dTemplate;
    EquipmentLevellingStats upgradableStats;
    std::vector<BonusStats> bonusStats;

    static const FieldTable<Equipment>& Fields();
};

struct EquipmentList {
    std::string assetName;
    std::vector<Equipment> equipmentList;

    // Returns nullptr when nothing matches, as do the two below.
    const Equipment* DoGetEquipmentByid(const std::string& targetID) const;
    const Equipment* DoGetEquipmentByName(const std::string& targetName) const;
    const Equipment* DoGetRandomEquipment(
        WorldName targetWorldName = WorldName::Unspecified,
        EquipmentType targetEquipmentType = EquipmentType::Unspecified) const;
    static const FieldTable<EquipmentList>& Fields();
};
