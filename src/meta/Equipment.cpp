/*
 * Holds the rolling and display text of bonus statistics, the field tables of the equipment
 * records, and the lookups on the definition table. Lookups by id or name compare trimmed,
 * lower-case text, while the random draw picks entries until one fits or its budget runs out. The
 * lookups return pointers into the table's own vector, or nullptr, so a caller must check the
 * result and not keep it past a change to the table.
 */
#include "meta/Equipment.h"

#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/engine/Strings.h"

// Returns the rolled value without storing it; each call rolls afresh, so the caller has to keep
// the result.
float BonusStats::DoUpdateFinalValue() const {
    float v = valueVaryOffset;
    if (v == 0) return bonusValue;
    if (bonusType == BonusType::Flat) {
        // The offset is cut to a whole number, so 2.7 rolls with 2 and a flat bonus moves in whole
        // steps.
        int t = Mathf::TruncToInt(v);
        return bonusValue + static_cast<float>(Random::Range(-t, t));
    }
    if (bonusType == BonusType::Percent) {
        float r = Random::Range(-v, v);
        // Rounds to one decimal: 5 with a roll of 0.337 becomes 53.37, then 53, then 5.3.
        double x = (static_cast<double>(bonusValue) + r) * 10.0;
        return static_cast<float>(Mathf::RoundHalfEven(x) / 10.0);
    }
    return bonusValue;
}

// Both bonus types are shown from finalFlatValue. A value of 5 on Attack_Speed gives "+5 Attack
// Speed" when flat and "+5% Attack Speed" as a percentage; zero leaves the text empty.
Tooltip BonusStats::DoGetTooltip() const {
    Tooltip t;
    float f = finalFlatValue;
    t.tooltipType = f > 0 ? TooltipType::Good : TooltipType::Bad;
    if (f == 0) return t;
    t.tip = (f > 0 ? "+" : "") + ShortestText(f) + (bonusType == BonusType::Percent ? "% " : " ") +
            ReplaceAll(EnumName(statsType), "_", " ");
    return t;
}

const FieldTable<BonusStats>& BonusStats::Fields() {
    static const auto t = FieldTable<BonusStats>()
                              .Field("statsType", &BonusStats::statsType)
                              .Field("bonusType", &BonusStats::bonusType)
                              .Field("bonusValue", &BonusStats::bonusValue)
                              .Field("valueVaryOffset", &BonusStats::valueVaryOffset)
                              .Field("finalFlatValue", &BonusStats::finalFlatValue)
                              .Field("finalPercentValue", &BonusStats::finalPercentValue);
    return t;
}

const FieldTable<Equipment>& Equipment::Fields() {
    static const auto t = FieldTable<Equipment>()
                              .Field("cannotDestroy", &Equipment::cannotDestroy)
                              .Field("cannotDropByChance", &Equipment::cannotDropByChance)
                              .Field("worldName", &Equipment::worldName)
                              .Field("equipmentID", &Equipment::equipmentID)
                              .Field("equipmentName", &Equipment::equipmentName)
                              .Field("equipmentDescription", &Equipment::equipmentDescription)
                              .Field("equipmentType", &Equipment::equipmentType)
                              .Field("icon", &Equipment::icon)
                              .Field("spawn2dTemplate", &Equipment::spawn2dTemplate)
                              .Field("spawn3dTemplate", &Equipment::spawn3dTemplate)
                              .Field("upgradableStats", &Equipment::upgradableStats)
                              .Field("bonusStats", &Equipment::bonusStats);
    return t;
}

const FieldTable<EquipmentList>& EquipmentList::Fields() {
    static const auto t =
        FieldTable<EquipmentList>().Field("equipmentList", &EquipmentList::equipmentList);
    return t;
}

namespace {
std::string Key(const std::string& s) {
    return ToLower(Trim(s));
}
}  // namespace

// The first match wins if two entries share an id once case and outer spaces are ignored.
const Equipment* EquipmentList::DoGetEquipmentByid(const std::string& targetID) const {
    std::string k = Key(targetID);
    for (const auto& e : equipmentList)
        if (Key(e.equipmentID) == k) return &e;
    return nullptr;
}

const Equipment* EquipmentList::DoGetEquipmentByName(const std::string& targetName) const {
    std::string k = Key(targetName);
    for (const auto& e : equipmentList)
        if (Key(e.equipmentName) == k) return &e;
    return nullptr;
}

// Draws at random and tests each draw. The budget starts at the table's size and falls with each
// droppable piece that does not fit: in a table of 3, the third such miss returns nullptr, even if
// a fitting piece exists.
const Equipment* EquipmentList::DoGetRandomEquipment(WorldName world, EquipmentType type) const {
    int n = static_cast<int>(equipmentList.size());
    // A table where nothing may drop by chance would never finish drawing.
    bool anyDroppable = false;
    for (const auto& e : equipmentList)
        anyDroppable = anyDroppable || !e.cannotDropByChance;
    if (!anyDroppable) return nullptr;
    int budget = n;
    while (true) {
        int index = Random::Range(0, n);
        const Equipment& e = equipmentList[index];
        // Skipped without using up the budget, which is why the loop needs at least one droppable
        // piece.
        if (e.cannotDropByChance) continue;
        // With both filters set, a piece of Unspecified type fits whatever type is asked for. With
        // one filter set, that one alone decides, by exact match.
        bool match;
        if (world != WorldName::Unspecified && type != EquipmentType::Unspecified)
            match = e.worldName == world &&
                    (e.equipmentType == type || e.equipmentType == EquipmentType::Unspecified);
        else if (world == WorldName::Unspecified)
            match = e.equipmentType == type;
        else
            match = e.worldName == world;
        if (match) return &e;
        budget -= 1;
        Log::Warning("why random equipment null = " + std::to_string(index) + ", " +
                     std::to_string(budget));
        if (budget <= 0) return nullptr;
    }
}
