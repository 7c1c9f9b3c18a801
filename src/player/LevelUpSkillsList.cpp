/*
 * Looks up skills in the table and draws random ones to offer. IsOfferable decides what may be
 * drawn, using the gained skills and the effect's own check, and both random methods rely on it.
 * The pointers handed out lead into skillList, so they hold only while that vector is not changed.
 */
#include "player/LevelUpSkillsList.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Strings.h"
#include "player/LevelSkillEffect.h"

const FieldTable<LevelUpSkillsList>& LevelUpSkillsList::Fields() {
    static const auto t = FieldTable<LevelUpSkillsList>()
                              .Field("skillList", &LevelUpSkillsList::skillList)
                              .Field("gainedSkills", &LevelUpSkillsList::gainedSkills);
    return t;
}

const LevelUpSkill* LevelUpSkillsList::DoGetLevelUpSkillByName(const std::string& name) const {
    // Case is ignored, and the first match wins if a name occurs twice.
    for (const auto& s : skillList)
        if (EqualsIgnoreCase(s.skillName, name)) return &s;
    Log::Warning(assetName + " DoGetLevelUpSkillByName not found = " + name);
    return nullptr;
}

bool LevelUpSkillsList::IsOfferable(const LevelUpSkill& s) const {
    // The template check stands last because it may load a template; the cheaper tests spare that
    // work for skills already ruled out.
    return s.enabled && (!IsGained(s) || s.canStack) && !LevelSkillEffect::AddsNothingMore(s);
}

bool LevelUpSkillsList::IsGained(const LevelUpSkill& s) const {
    // Gained skills are separate records, so they are matched by name and not by address.
    return std::any_of(gainedSkills.begin(), gainedSkills.end(), [&](const LevelUpSkill& g) {
        return EqualsIgnoreCase(g.skillName, s.skillName);
    });
}

const LevelUpSkill* LevelUpSkillsList::DoGetRandomSkill() const {
    auto offerable = [&](const LevelUpSkill& s) { return IsOfferable(s); };
    // Without this check the loop below would never end when nothing can be offered.
    if (std::none_of(skillList.begin(), skillList.end(), offerable)) return nullptr;
    for (;;) {
        // Drawing again until a skill fits gives each offerable entry the same chance.
        const LevelUpSkill& s = skillList[Random::Range(0, static_cast<int>(skillList.size()))];
        if (offerable(s)) return &s;
    }
}

std::vector<const LevelUpSkill*> LevelUpSkillsList::DoGet3RandomSkills() const {
    std::vector<const LevelUpSkill*> out;
    int offerable = static_cast<int>(std::count_if(
        skillList.begin(), skillList.end(), [&](const LevelUpSkill& s) { return IsOfferable(s); }));
    // The loop below ends only once it has this many different skills, so it must not ask for more
    // than exist.
    int want = std::min(3, offerable);
    if (want < 3)
        Log::Warning(assetName + " has only " + std::to_string(offerable) +
                     " skills that can be offered; showing fewer choices");
    while (static_cast<int>(out.size()) < want) {
        const LevelUpSkill* s = DoGetRandomSkill();
        // Every pointer leads into skillList, so comparing addresses is enough to find a repeated
        // draw.
        if (std::find(out.begin(), out.end(), s) != out.end()) continue;
        out.push_back(s);
    }
    return out;
}
