#include <gtest/gtest.h>

#include "app/AutoplayBot.h"
#include "core/GameDataManager.h"
#include "support/GameFixture.h"

namespace {

// The bot in the menu with something to spend: a better weapon in the bag, the gold and cores
// for a level, buff points, the cat's reward and gems. It must spend it all through the hub's
// buttons before it starts the next run.
class AutoplayHubTest : public GameFixture {};

TEST_F(AutoplayHubTest, TheBotSpendsBetweenRunsThenStartsTheRun) {
    store->SetString("istutorialcleared", "true");
    StartGame("");
    engine->AddSystem(std::make_unique<AutoplayBot>(BotSettings{}, 1, [](const Json&) {}));
    engine->LoadSceneNow("Boot");
    ASSERT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() == "Menu"; }, 10));
    PlayerData& pd = GameDataManager::instance->playerData;
    SaveEquipment better = pd.equipmentList[0];  // the starting weapon, worth more
    better.instance_id = 9001;
    better.is_equipped = false;
    better.upgradableStats.value += 100;
    pd.equipmentList.push_back(better);
    pd.goldCoins = 100000;
    pd.lootList = {{"core_weapon", 0}, {"core_hat", 50}, {"core_ring", 50}};
    pd.gems = 20;  // one pack of weapon cores
    pd.passiveBuffPointsAvailable = 3;
    pd.unlockedFriendsID = {"cat"};
    GameDataManager::instance->DoSavePlayerDataToLocal();
    engine->LoadScene("Menu");

    ASSERT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() == "Game"; }, 300));
    const PlayerData& after = GameDataManager::instance->playerData;
    const SaveEquipment* weapon = nullptr;
    for (const auto& e : after.equipmentList)
        if (e.equipmentType == EquipmentType::Weapon && e.is_equipped) weapon = &e;
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->instance_id, 9001);
    EXPECT_GT(weapon->current_level, 0);  // the gems became the cores the weapon lacked
    EXPECT_EQ(after.gems, 1);             // and the cat's gem came after
    EXPECT_EQ(after.passiveBuffPointsAvailable, 0);
    EXPECT_FALSE(after.campFriendCatTargetCooldownDate.empty());
    for (const auto& e : after.equipmentList) {
        if (e.is_equipped && e.equipmentType != EquipmentType::Weapon) {
            EXPECT_GT(e.current_level, 0) << e.equipmentName;
        }
    }
    // All of it was in the store before the run began.
    Json stored = Json::parse(store->GetString("playersavedata"));
    EXPECT_EQ(stored["passiveBuffPointsAvailable"], 0);
    EXPECT_EQ(stored["gems"], 1);
}

}  // namespace
