/*
 * Creates the effect of a gained skill from its template and keeps it under a shared holder
 * entity. DoSpawn builds the entity and gives its effect the skill record, while Awake does the
 * move under the holder.
 */
#include "player/LevelSkillEffect.h"

void LevelSkillEffect::Awake() {
    Entity* holder = engine().FindWithTag("levelskill");
    if (!holder) {
        Log::Warning(entity().name + " found no \"levelskill\" holder; it ends with this room");
        return;
    }
    // Nothing to move when the effect sits on the holder itself or already somewhere below it.
    if (holder == &entity() || entity().transform().IsChildOf(holder->transform())) return;
    entity().transform().SetParent(holder, false);
}

LevelSkillEffect* LevelSkillEffect::DoSpawn(const LevelUpSkill& record) {
    Entity* spawned = Instantiate(record.applyEffectTemplate);
    if (!spawned) return nullptr;  // Instantiate has said why
    auto* effect = spawned->GetComponentInChildren<LevelSkillEffect>(true);
    if (!effect) {
        Log::Warning(record.applyEffectTemplate.id + " has no level skill effect for " +
                     record.skillName);
        return nullptr;
    }
    // The effect keeps its own copy of the record, so later changes to the skill table do not
    // reach it.
    effect->skill = record;
    return effect;
}

void LevelSkillEffect::LogEffect(const std::string& text) const {
    Log::Info(entity().name + text);
}

ComponentDef<LevelSkillEffect> LevelSkillEffectDef() {
    return ComponentDef<LevelSkillEffect>("LevelSkillEffect")
        .Field("skill", &LevelSkillEffect::skill);
}
