/*
 * Checks that the "Phase Walk" skill stops collisions between layers 9 and 10 in a Normal room,
 * but not in an Event room nor once the Menu scene has ended the effect. One effect object is
 * carried through the room loads, and the collision flag is read again after each load.
 */
#include <gtest/gtest.h>

#include "player/LevelSkillEffect.h"
#include "support/RunFixture.h"

namespace {

class WallWalkTest : public RunFixture {};

TEST_F(WallWalkTest, ObstaclesBlockTheHeroAgainInEventRoomsAndWhenTheSkillEnds) {
    World& w = GameDataManager::instance->worldLevelsData->worldList[0];
    // Indexed by room: 1 is Normal and 2 is Event, so moving currentLevelRoomIndex between them
    // switches the rule.
    w.roomType = {RoomType::Normal, RoomType::Normal, RoomType::Event};
    w.basicEventLevel = {true, RoomType::Event, "test/room_start"};
    w.specialEventLevelList = {w.basicEventLevel, w.basicEventLevel, w.basicEventLevel};
    EnterRoom(1);
    const LevelUpSkill* skill =
        GameDataManager::instance->levelSkillData->DoGetLevelUpSkillByName("Phase Walk");
    ASSERT_NE(skill, nullptr);
    ASSERT_TRUE(skill->enabled);
    Ref<LevelSkillEffect> effect = LevelSkillEffect::DoSpawn(*skill);
    engine->RunFrames(2);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 10));

    AppManager::currentLevelRoomIndex = 2;
    engine->LoadScene("Game");
    engine->RunFrames(3);
    ASSERT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Event);
    ASSERT_TRUE(effect);  // the effect lives on across rooms
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 10));

    AppManager::currentLevelRoomIndex = 1;
    engine->LoadScene("Game");
    engine->RunFrames(3);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 10));
    engine->LoadScene("Menu");
    engine->RunFrames(3);
    EXPECT_FALSE(effect);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 10));
}

}  // namespace
