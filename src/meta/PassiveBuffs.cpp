#include "meta/PassiveBuffs.h"

#include "core/PlayerData.h"
#include "platform/engine/Log.h"
#include "platform/engine/Strings.h"

const FieldTable<PassiveBuffSkill>& PassiveBuffSkill::Fields() {
    static const auto t = FieldTable<PassiveBuffSkill>()
                              .Field("skill_id", &PassiveBuffSkill::skill_id)
                              .Field("enabled", &PassiveBuffSkill::enabled)
                              .Field("maxLevel", &PassiveBuffSkill::maxLevel)
                              .Field("skillName", &PassiveBuffSkill::skillName)
                              .Field("skillTooltip", &PassiveBuffSkill::skillTooltip)
                              .Field("skillIcon", &PassiveBuffSkill::skillIcon)
                              .Field("statsPerLevel", &PassiveBuffSkill::statsPerLevel);
    return t;
}

const FieldTable<PassiveBuffSkillsList>& PassiveBuffSkillsList::Fields() {
    static const auto t = FieldTable<PassiveBuffSkillsList>()
                              .Field("accountMaxLevel", &PassiveBuffSkillsList::accountMaxLevel)
                              .Field("skillList", &PassiveBuffSkillsList::skillList);
    return t;
}

const PassiveBuffSkill* PassiveBuffSkillsList::DoGetPassiveBuffSkillByID(
    const std::string& targetID) const {
    std::string k = ToLower(targetID);
    for (const auto& s : skillList)
        if (ToLower(s.skill_id) == k) return &s;
    Log::Warning(assetName + " DoGetPassiveBuffSkillByID not found = " + targetID);
    return nullptr;
}

SavePassiveBuffs* PassiveBuffSkillsList::DoGetRandomNonMaxLevelSkill(
    std::vector<SavePassiveBuffs>& playerBuffs) const {
    std::vector<int> indices;
    for (int i = 0; i < static_cast<int>(playerBuffs.size()); ++i)
        indices.push_back(i);
    RandomizeArray(indices);
    for (int i : indices)
        if (playerBuffs[i].skill_level + 1 < playerBuffs[i].maxLevel) return &playerBuffs[i];
    Log::Warning("All passive buffs max level!");
    return nullptr;
}
