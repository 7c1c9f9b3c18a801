/*
 * Lists the fields of a skill record by name. The table is built on the first call and shared
 * afterwards; a new member needs an entry here to be reachable by name.
 */
#include "player/LevelUpSkill.h"

const FieldTable<LevelUpSkill>& LevelUpSkill::Fields() {
    static const auto t = FieldTable<LevelUpSkill>()
                              .Field("enabled", &LevelUpSkill::enabled)
                              .Field("skillName", &LevelUpSkill::skillName)
                              .Field("spellIcon", &LevelUpSkill::spellIcon)
                              .Field("canStack", &LevelUpSkill::canStack)
                              .Field("applyEffectTemplate", &LevelUpSkill::applyEffectTemplate)
                              .Field("tooltip", &LevelUpSkill::tooltip);
    return t;
}
