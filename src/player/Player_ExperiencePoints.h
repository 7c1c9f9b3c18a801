#pragma once
// Run experience and hero levels.

#include <vector>

#include "platform/engine/Api.h"

class Player_ExperiencePoints : public Component {
public:
    // Entry L: experience from level L to L + 1. The free level at the start of a run skips
    // entry 0; with ~25 experience per enemy and 4 to 8 enemies a room, a run of 15 rooms
    // ends around level 10 to 12, and near the top with the experience skill.
    std::vector<int> nextLevelEXP{50,  60,  80,  100, 120, 140, 160,
                                  185, 210, 240, 270, 300, 340, 380};
    int currentLevel = 0;
    int currentEXP = 0;

    void Start() override;
    void DoGainEXP(int expEarned);
    void DoGainLevel();
    void DoInstantGainLevel();
    int maxLevel() const { return static_cast<int>(nextLevelEXP.size()); }

private:
    void ClampAtTableEnd();
    void StoreAndCelebrate();
};
