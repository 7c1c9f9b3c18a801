#pragma once
// Passive buff definitions and their table.

#include <string>
#include <vector>

#include "platform/engine/Assets.h"

struct SavePassiveBuffs;

struct PassiveBuffSkill {
    std::string skill_id;
    bool enabled = true;
    int maxLevel = 10;
    std::string skillName;
    std::string skillTooltip;
    SpriteRef skillIcon;
    float statsPerLevel = 0;

    static const FieldTable<PassiveBuffSkill>& Fields();
};

struct PassiveBuffSkillsList {
    std::string assetName;
    int accountMaxLevel = 60;
    std::vector<PassiveBuffSkill> skillList;

    const PassiveBuffSkill* DoGetPassiveBuffSkillByID(const std::string& targetID) const;
    // A random entry of the player's list that can still rise; none when all are complete.
    SavePassiveBuffs* DoGetRandomNonMaxLevelSkill(std::vector<SavePassiveBuffs>& playerBuffs) const;
    // Backward Fisher-Yates pass in place.
    template <class T>
    static std::vector<T>& RandomizeArray(std::vector<T>& array);

    static const FieldTable<PassiveBuffSkillsList>& Fields();
};

#include "platform/engine/Random.h"

template <class T>
std::vector<T>& PassiveBuffSkillsList::RandomizeArray(std::vector<T>& array) {
    for (int a = static_cast<int>(array.size()); a >= 1; --a) {
        int j = Random::Range(0, a);
        std::swap(array[a - 1], array[j]);
    }
    return array;
}
