/*
 * Plays the rooms of a three-room run and checks what each stage does to it: the clear, the flying
 * drops, the gate and the door, the saved run, and the rewards at the end. The room index moves on
 * and is saved when a room is finished, before the hero walks through the door, so an open door
 * already goes with the next index. Once the run has ended, the saved run is gone and must not
 * come back. Frame counts are based on 60 frames a second.
 */
#include <gtest/gtest.h>

#include <climits>

#include "run/SaveRunData.h"
#include "support/RunFixture.h"

namespace {

class RoomFlowTest : public RunFixture {};

TEST_F(RoomFlowTest, StartRoomMovesTheRunOnAfterASecondAndSaves) {
    EnterRoom(0);
    EXPECT_EQ(AppManager::totalLevelRoomCount, 3);
    EXPECT_FALSE(store->HasKey("saverundata"));
    // 62 frames are just over the one second that the start room waits, with two frames to spare
    // for the step that starts the wait.
    engine->RunFrames(62);
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 1);
    ASSERT_TRUE(store->HasKey("saverundata"));
    EXPECT_EQ(Json::parse(store->GetString("saverundata"))["currentLevelRoomIndex"], 1);
    EXPECT_FLOAT_EQ(AppManager::enemiesHealthBonusPercentCurrent, 15);
    // No gate: the door is open from the first frame.
    EXPECT_TRUE(LevelManager::instance->currentLevelRoom()->door->isOpen);
}

TEST_F(RoomFlowTest, ClearedRoomDropsFliesCreditsOpensTheGateAndSavesOnTime) {
    EnterRoom(1);
    auto enemies = Enemies();
    ASSERT_GE(enemies.size(), 2u);
    // Counted while the enemies live, because the expected drops and both moments below are worked
    // out from it.
    size_t count = enemies.size();
    AppManager::goldCoinsEarned = 0;
    // One by one, so the last death animation ends with every drop on the floor.
    for (auto* e : enemies) {
        e->Die();
        engine->RunFrames(31);  // past the clear delay
    }
    LevelManager* lm = LevelManager::instance;
    ASSERT_TRUE(lm->isRoomCleared());
    // 12 experience drops two orbs per enemy; one coin each.
    EXPECT_EQ(lm->expList.size(), 2 * count);
    EXPECT_EQ(lm->goldCoinList.size(), count);
    LevelGate* gate = lm->currentLevelRoom()->gate.get();
    double cleared = engine->time().time - 1.0 / 60;  // the clear ran one frame ago
    // The wait grows by 0.05 s for each orb. Two enemies drop four orbs, so the gate opens 1.5 +
    // 0.2 = 1.7 s after the clear, and the save follows 0.1 s later at 1.8 s.
    double gateAt = cleared + 1.5 + 0.05 * 2 * count;
    double saveAt = cleared + 1.6 + 0.05 * 2 * count;
    // A level-up can lower the current experience, so the level is weighted with 1000 to make one
    // number that still grows across it.
    int expBefore = AppManager::playerCurrentEXP + AppManager::playerCurrentLevel * 1000;
    // This stops just after the 1.5 s at which the drops set off. The coins, worth 5 each, are
    // credited by then, while the gate still waits for the orbs.
    engine->RunUntil([&] { return engine->time().time >= cleared + 1.52; }, 5);
    EXPECT_EQ(AppManager::goldCoinsEarned, static_cast<int>(5 * count));  // credited when sent
    EXPECT_FALSE(gate->isOpen);
    engine->RunUntil([&] { return gate->isOpen; }, 5);
    EXPECT_NEAR(engine->time().time, gateAt, 0.04);
    // The gate opens before the run moves on, so the index must still name this room.
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 1);
    engine->RunUntil([&] { return AppManager::currentLevelRoomIndex == 2; }, 5);
    EXPECT_NEAR(engine->time().time, saveAt, 0.04);
    EXPECT_EQ(Json::parse(store->GetString("saverundata"))["currentLevelRoomIndex"], 2);
    // The door opens when the gate's opening animation has finished.
    EXPECT_FALSE(lm->currentLevelRoom()->door->isOpen);
    engine->RunFrames(80);
    EXPECT_TRUE(lm->currentLevelRoom()->door->isOpen);
    EXPECT_TRUE(lm->expList.empty());
    EXPECT_GT(AppManager::playerCurrentEXP + AppManager::playerCurrentLevel * 1000, expBefore);
}

TEST_F(RoomFlowTest, WalkingThroughTheOpenDoorLoadsTheNextRoomAndTheLastEndsInVictory) {
    // Room 2 is the last of three. Clearing it raises the index to 3, equal to the room count, and
    // the door then leads to the victory instead of another room.
    EnterRoom(2);
    for (auto* e : Enemies())
        e->Die();
    ASSERT_TRUE(engine->RunUntil(
        [&] { return LevelManager::instance->currentLevelRoom()->door->isOpen; }, 10));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "World cleared"));
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 3);
    GameDataManager* gdm = GameDataManager::instance;
    // The count goes up only when the selected world is the frontier, so it is set to 0 to make
    // this victory count.
    gdm->playerData.clearedWorldCount = 0;
    int accountExp = gdm->playerData.accountEXP;
    ASSERT_TRUE(Walk(
        0, 1, [&] { return GameManager::instance->isGameEnded(); }, 15));
    EXPECT_TRUE(GameManager::instance->panelVictory->activeSelf());
    EXPECT_TRUE(AppManager::isGamePaused);
    EXPECT_EQ(gdm->playerData.clearedWorldCount, 1);
    // Compared for a difference and not for growth, because a level gained on the way takes its
    // price out of the total.
    EXPECT_NE(gdm->playerData.accountEXP, accountExp);
    EXPECT_FALSE(store->HasKey("saverundata"));
    engine->RunFrames(30);
    EXPECT_GT(gdm->playerData.goldCoins, 0);  // rewards booked after the reward sequence
}

TEST_F(RoomFlowTest, DoorLeadsToTheNextRoomWhileTheWorldGoesOn) {
    EnterRoom(1);
    for (auto* e : Enemies())
        e->Die();
    ASSERT_TRUE(engine->RunUntil(
        [&] { return LevelManager::instance->currentLevelRoom()->door->isOpen; }, 10));
    // The reference turns empty when its object is destroyed, so the walk ends once the old room's
    // manager is gone. A plain pointer could not tell.
    Ref<LevelManager> first = LevelManager::instance;
    ASSERT_TRUE(Walk(
        0, 1, [&] { return !first; }, 15));
    engine->RunFrames(2);
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 2);
    EXPECT_NE(LevelManager::instance, nullptr);
    // Each normal room of a run is a different level.
    auto& used = GameDataManager::instance->worldLevelsData->loadedLevels;
    ASSERT_EQ(used.size(), 2u);
    EXPECT_NE(used[0].levelRoomTemplate, used[1].levelRoomTemplate);
}

TEST_F(RoomFlowTest, DefeatBooksRewardsAndQuittingBooksNothing) {
    EnterRoom(2);
    GameDataManager* gdm = GameDataManager::instance;
    gdm->playerData.currentWorldBestRun = 9;
    AppManager::goldCoinsEarned = 40;
    int gold = gdm->playerData.goldCoins;
    GameManager::instance->DoShowGameOver();
    EXPECT_EQ(gdm->playerData.currentWorldBestRun, 2);
    EXPECT_TRUE(GameManager::instance->panelGameOver->activeSelf());
    // The coins are read after two more frames, as the rewards need not be booked within the call
    // that shows the panel.
    engine->RunFrames(2);
    EXPECT_EQ(gdm->playerData.goldCoins, gold + 40);
    EXPECT_FALSE(store->HasKey("saverundata"));

    EnterRoom(1);
    gold = gdm->playerData.goldCoins;
    int exp = gdm->playerData.accountEXP;
    // These 70 coins belong to the run alone. After quitting, the account must hold the same gold
    // and experience as before.
    AppManager::goldCoinsEarned = 70;
    GameManager::instance->DoPauseGame();
    EXPECT_EQ(Time::timeScale(), 0);
    GameManager::instance->DoQuitGame();
    // The time scale and the pause flag are static and outlive the scene, so quitting has to reset
    // both or the menu would open halted.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(AppManager::isGamePaused);
    engine->RunFrames(2);
    EXPECT_EQ(engine->activeSceneName(), "Menu");
    EXPECT_EQ(gdm->playerData.goldCoins, gold);
    EXPECT_EQ(gdm->playerData.accountEXP, exp);
}

TEST_F(RoomFlowTest, AccountExperienceGrantsAtMostOneLevelAndKeepsTheRest) {
    EnterRoom(1);
    GameDataManager* gdm = GameDataManager::instance;
    auto& table = gdm->experienceData->accountExperience.expToNextLevel;
    // The account holds 90 and earns 170, which makes 260. The level costs table[0] = 100, so 160
    // remain, and this rest buys no second level within the same call.
    table[0] = 100;
    gdm->playerData.accountLevel = 0;
    gdm->playerData.accountEXP = 90;
    gdm->playerData.passiveBuffPointsAvailable = 0;
    AppManager::currentLevelRoomIndex = 7;  // a world worth 100: 100 + 70
    GameManager::instance->DoUpdatePlayerAccountEXP();
    EXPECT_EQ(gdm->playerData.accountLevel, 1);
    EXPECT_EQ(gdm->playerData.accountEXP, 160);
    EXPECT_EQ(gdm->playerData.passiveBuffPointsAvailable, 1);
    EXPECT_TRUE(log->Contains("accountEXPEarned = 170"));
    // Past the end of the table no level is gained and nothing breaks.
    gdm->playerData.accountLevel = static_cast<int>(table.size());
    GameManager::instance->DoUpdatePlayerAccountEXP();
    EXPECT_EQ(gdm->playerData.accountLevel, static_cast<int>(table.size()));
}

TEST_F(RoomFlowTest, ClearedWorldCountOnlyGrowsAtTheFrontier) {
    EnterRoom(1);
    GameDataManager* gdm = GameDataManager::instance;
    gdm->playerData.clearedWorldCount = 0;
    struct Step {
        int world;
        int expect;
    };
    // World 0 is the frontier at first and raises the count to 1. Playing it again changes
    // nothing, as it is already cleared. World 1 is the frontier by then and raises the count to
    // 2.
    for (Step s : {Step{0, 1}, Step{0, 1}, Step{1, 2}}) {
        AppManager::selectedWorldIndex = s.world;
        GameManager::instance->DoUpdateClearedWorldCount();
        EXPECT_EQ(gdm->playerData.clearedWorldCount, s.expect);
    }
}

TEST_F(RoomFlowTest, LosingFocusSavesTheRunOnlyWhileTheHeroLives) {
    EnterRoom(2);
    // Removes what entering the room may have stored, so that a save found below can only come
    // from the loss of focus.
    store->DeleteKey("saverundata");
    AppManager::playerCurrentHealth = 0;
    engine->SendApplicationFocus(false);
    EXPECT_FALSE(store->HasKey("saverundata"));
    AppManager::playerCurrentHealth = 120;
    engine->SendApplicationFocus(false);
    ASSERT_TRUE(store->HasKey("saverundata"));
    SaveRunData saved;
    std::string err;
    ASSERT_TRUE(ReadFromJsonText(saved, store->GetString("saverundata"), err));
    EXPECT_EQ(saved.currentLevelRoomIndex, 2);
    EXPECT_EQ(saved.playerCurrentHealth, 120);
}

// A finished run is never offered to continue, whatever ended it and however the app leaves.
TEST_F(RoomFlowTest, AFinishedRunIsNeverSavedAsContinuable) {
    for (bool victory : {true, false}) {
        SCOPED_TRACE(victory ? "victory" : "defeat");
        EnterRoom(2);
        // The hero is alive here, which on its own would let the loss of focus save the run. Only
        // the fact that the run has ended can prevent it.
        AppManager::playerCurrentHealth = 120;
        if (victory)
            GameManager::instance->DoShowVictory();
        else
            GameManager::instance->DoShowGameOver();
        engine->RunFrames(2);
        engine->SendApplicationFocus(false);
        engine->SendApplicationFocus(true);
        EXPECT_FALSE(store->HasKey("saverundata"));
    }
}

TEST_F(RoomFlowTest, AccountExperienceStopsAtTheIntLimit) {
    EnterRoom(1);
    GameDataManager* gdm = GameDataManager::instance;
    // At the end of the table no level is bought and nothing is subtracted, so the sum itself
    // meets the limit. Just 10 more fit below INT_MAX, and a plain addition of the reward would
    // overflow.
    gdm->playerData.accountLevel =
        static_cast<int>(gdm->experienceData->accountExperience.expToNextLevel.size());
    gdm->playerData.accountEXP = INT_MAX - 10;
    AppManager::currentLevelRoomIndex = 7;
    GameManager::instance->DoUpdatePlayerAccountEXP();
    EXPECT_EQ(gdm->playerData.accountEXP, INT_MAX);
}

TEST_F(RoomFlowTest, CameraFollowsTheHeroWithinItsLimits) {
    EnterRoom(1);
    Entity* cam = engine->FindWithTag("MainCamera");
    auto* lc = cam->GetComponent<LevelCamera>();
    lc->frameFight = false;  // the plain follow, without the framing for the screen's shape
    lc->positionOffset = {0, 8, -7.5f};
    lc->minX = -2;
    lc->maxX = 2;
    lc->minZ = -10;
    lc->maxZ = 10;
    // Hero plus offset gives (3, 8, -3.5). x is cut to maxX = 2, while z lies between -10 and 10
    // and stays as it is.
    Hero()->transform().SetPosition({3, 0, 4});
    engine->RunFrames(1);
    Vector3 p = cam->transform().position();
    EXPECT_NEAR(p.x, 2, 1e-4);
    EXPECT_NEAR(p.y, 8, 1e-4);
    EXPECT_NEAR(p.z, -3.5, 1e-4);
    // The label counts rooms from one, so index 1 reads as 2.
    EXPECT_EQ(LevelManager::instance->currentLevelRoom()->textLevelNumber->text, "2");
}

}  // namespace
