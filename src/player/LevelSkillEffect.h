#pragma once
// Base of the components that gained level-up skills spawn. On creation each one moves under
// the entity tagged "levelskill", so it lives as long as that holder does: the rest of the run.

#include <string>

#include "platform/engine/Api.h"
#include "player/LevelUpSkill.h"

class LevelSkillEffect : public Component {
public:
    LevelUpSkill skill;  // the record that spawned it

    void Awake() override;

    // Spawns the record's effect template and hands its effect the record. Null (with a log
    // line) when the template cannot be built or carries no effect.
    static LevelSkillEffect* DoSpawn(const LevelUpSkill& record);

    // True when gaining the record once more would change nothing: its effect adds a shot to a
    // group that already fires the most it can. Such a skill is not offered.
    static bool AddsNothingMore(const LevelUpSkill& record);

protected:
    // The entity's name followed by the text, so the log tells which skill spoke.
    void LogEffect(const std::string& text) const;
};

// The base's designer fields, for the effects' registrations.
ComponentDef<LevelSkillEffect> LevelSkillEffectDef();
