/*
 * Turns earned experience into hero levels and keeps both in AppManager, from which Start reloads
 * them in later rooms. DoGainEXP adds experience and, once the bar is full, hands over to
 * DoGainLevel, which pays for levels one by one. DoInstantGainLevel grants a level without
 * spending any. Both level paths clamp to the table before storing the result.
 */
#include "player/Player_ExperiencePoints.h"

#include <algorithm>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "player/CurrentRoomType.h"
#include "player/Player_LevelSkills.h"
#include "presentation/ParticleEffectsManager.h"
#include "presentation/SoundManager.h"

void Player_ExperiencePoints::Start() {
    if (AppManager::currentLevelRoomIndex == 0) {
        AppManager::playerCurrentLevel = 0;
        AppManager::playerCurrentEXP = 0;
        // Usually one table reached two ways; an emptied list stays empty.
        if (GameDataManager::instance && GameDataManager::instance->levelSkillData)
            GameDataManager::instance->levelSkillData->gainedSkills.clear();
        if (Player_LevelSkills::instance && Player_LevelSkills::instance->skillList)
            Player_LevelSkills::instance->skillList->gainedSkills.clear();
        if (CurrentRoomType() != RoomType::Tutorial) Invoke("DoInstantGainLevel", 1);
    }
    currentLevel = AppManager::playerCurrentLevel;
    currentEXP = AppManager::playerCurrentEXP;
}

void Player_ExperiencePoints::DoGainEXP(int expEarned) {
    // At the top level the table has no entry to read, so the gain is dropped before the lookup
    // below.
    if (currentLevel >= maxLevel()) return;
    currentEXP += Mathf::RoundToInt(double(AppManager::playerCurrentEXPMultiplier) * expEarned);
    int needed = nextLevelEXP[currentLevel];
    // A zero entry (a designer's instant level) must not make the pitch infinite.
    float pitch = static_cast<float>(currentEXP) / static_cast<float>(std::max(needed, 1)) * 2 + 1;
    // Pitch rises from 1 on an empty bar to 3 on a full one: 25 of 50 gives 2.
    PlaySFX("SFX_EXPADD", pitch);
    if (currentEXP >= needed)
        DoGainLevel();
    else
        AppManager::playerCurrentEXP = currentEXP;
}

void Player_ExperiencePoints::DoGainLevel() {
    // Surplus carries over, so one gain can cross several levels: 120 at level 0 pays 50, then 60,
    // and leaves 10 at level 2.
    while (currentLevel < maxLevel() && currentEXP >= nextLevelEXP[currentLevel]) {
        currentEXP -= nextLevelEXP[currentLevel];
        ++currentLevel;
    }
    ClampAtTableEnd();
    StoreAndCelebrate();
}

void Player_ExperiencePoints::DoInstantGainLevel() {
    ++currentLevel;
    ClampAtTableEnd();
    StoreAndCelebrate();
}

void Player_ExperiencePoints::ClampAtTableEnd() {
    // A level equal to the table size is the cap: the default table stops at level 14 with 380
    // experience.
    if (currentLevel < maxLevel()) return;
    currentLevel = maxLevel();
    currentEXP = nextLevelEXP.empty() ? 0 : nextLevelEXP.back();  // a full bar
}

void Player_ExperiencePoints::StoreAndCelebrate() {
    AppManager::playerCurrentLevel = currentLevel;
    AppManager::playerCurrentEXP = currentEXP;
    PlayCFX(transform().position(), "CFX_HERO_SPAWN");
}

VC_REGISTER_COMPONENT(Player_ExperiencePoints) {
    return ComponentDef<Player_ExperiencePoints>("Player_ExperiencePoints")
        .Field("nextLevelEXP", &Player_ExperiencePoints::nextLevelEXP)
        .Field("currentLevel", &Player_ExperiencePoints::currentLevel)
        .Field("currentEXP", &Player_ExperiencePoints::currentEXP)
        .Op("DoGainEXP", &Player_ExperiencePoints::DoGainEXP)
        .Op("DoGainLevel", &Player_ExperiencePoints::DoGainLevel)
        .Op("DoInstantGainLevel", &Player_ExperiencePoints::DoInstantGainLevel);
}
