#pragma once
// The level-up skill table and the skills gained in the current run.

#include <string>
#include <vector>

#include "player/LevelUpSkill.h"

struct LevelUpSkillsList {
    std::string assetName;
    std::vector<LevelUpSkill> skillList;
    std::vector<LevelUpSkill> gainedSkills;

    const LevelUpSkill* DoGetLevelUpSkillByName(const std::string& name) const;
    // A skill that may be offered now; none when the table has no such skill.
    const LevelUpSkill* DoGetRandomSkill() const;
    // Three different skills when the table allows; fewer (with a warning) when it does not.
    std::vector<const LevelUpSkill*> DoGet3RandomSkills() const;
    bool IsGained(const LevelUpSkill& s) const;
    // Enabled, not gained or stackable, and gaining it would still change something.
    bool IsOfferable(const LevelUpSkill& s) const;

    static const FieldTable<LevelUpSkillsList>& Fields();
};
