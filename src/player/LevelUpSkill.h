#pragma once
// One level-up skill of the skill table.

#include <string>

#include "platform/engine/Assets.h"

struct LevelUpSkill {
    bool enabled = true;
    std::string skillName;
    SpriteRef spellIcon;
    bool canStack = false;
    TemplateRef applyEffectTemplate;
    std::string tooltip;
    static const FieldTable<LevelUpSkill>& Fields();
};
