#pragma once
// Run experience and hero levels.

#include <vector>

#include "platform/engine/Api.h"

class Player_ExperiencePoints : public Component {
public:
    std::vector<int> nextLevelEXP;  // entry L: experience from level L to L + 1
    int currentLevel = 0;
    int currentEXP = 0;

    void Start() override;
    void DoGainEXP(int expEarned);
    void DoGainLevel();
    void DoInstantGainLevel();
    int maxLevel() const { return static_cast<int>(nextLevelEXP.size()); }
};
