/*
 * Checks how the data manager turns the results of a run into saved player data, and how equipment
 * and passive buffs change the AppManager totals. The fixture boots the game over a store wrapper
 * that counts writes of the save record, then sets the count to zero so that a test sees only its
 * own saves. Tests write straight into the player data and the AppManager statics, call the
 * manager, and step frames where the work is spread over time; a frame is 1/60 s. The loot merge
 * test at the end works on the statics alone.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/GameDataManager.h"
#include "support/GameFixture.h"

namespace {

// Counts writes of the save record, to check a sequence saves once.
class CountingStore : public ISettingsStore {
public:
    explicit CountingStore(std::shared_ptr<ISettingsStore> inner) : inner_(std::move(inner)) {}
    int saves = 0;
    bool HasKey(const std::string& k) const override { return inner_->HasKey(k); }
    std::string GetString(const std::string& k, const std::string& d) const override {
        return inner_->GetString(k, d);
    }
    int GetInt(const std::string& k, int d) const override { return inner_->GetInt(k, d); }
    float GetFloat(const std::string& k, float d) const override { return inner_->GetFloat(k, d); }
    void SetString(const std::string& k, const std::string& v) override {
        if (k == "playersavedata") ++saves;
        inner_->SetString(k, v);
    }
    void SetInt(const std::string& k, int v) override { inner_->SetInt(k, v); }
    void SetFloat(const std::string& k, float v) override { inner_->SetFloat(k, v); }
    void DeleteKey(const std::string& k) override { inner_->DeleteKey(k); }
    void DeleteAll() override { inner_->DeleteAll(); }
    std::optional<PrefValue> Get(const std::string& k) const override { return inner_->Get(k); }
    std::vector<std::string> Keys() const override { return inner_->Keys(); }

private:
    std::shared_ptr<ISettingsStore> inner_;
};

class DataManagerTest : public GameFixture {
protected:
    void SetUp() override {
        counting = std::make_shared<CountingStore>(MakeMemorySettingsStore());
        store = counting;
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        gdm = GameDataManager::instance;
        pd = &gdm->playerData;
        counting->saves = 0;
    }
    std::shared_ptr<CountingStore> counting;
    GameDataManager* gdm = nullptr;
    PlayerData* pd = nullptr;
};

TEST_F(DataManagerTest, RunRewardsBecomeOwnedItemsOneInstanceEveryTenthOfASecondSavedOnce) {
    // A quantity of 2 becomes two separate pieces. Added to the three starting pieces, that gives
    // 4 after the call and 5 after the wait.
    AppManager::currentLootEquipmentCollected = {{"weapon_woodenstaff", 2, Rarity::Rare}};
    AppManager::currentLootCoreCollected = {{"core_hat", 3}, {"core_ring", 1}};
    AppManager::goldCoinsEarned = 120;
    pd->lootList = {{"core_hat", 2}};
    gdm->DoSavePlayerLootFromRun();
    EXPECT_EQ(pd->equipmentList.size(), 4u);  // the first at once
    engine->RunFrames(3);                     // 0.05 s
    EXPECT_EQ(pd->equipmentList.size(), 4u);
    engine->RunFrames(4);  // past 0.1 s
    ASSERT_EQ(pd->equipmentList.size(), 5u);
    EXPECT_EQ(counting->saves, 0);
    // 14 frames, about 0.23 s, have now passed. The one save follows the last piece, which is why
    // the count was still 0 when the fifth piece arrived.
    engine->RunFrames(7);
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(pd->equipmentList[3].rarity, Rarity::Rare);
    EXPECT_NE(pd->equipmentList[3].instance_id, pd->equipmentList[4].instance_id);
    EXPECT_EQ(pd->DoGetLootQuantityByID("core_hat"), 5);
    EXPECT_EQ(pd->DoGetLootQuantityByID("core_ring"), 1);  // new id appended
    EXPECT_EQ(pd->goldCoins, 120);
    EXPECT_EQ(AppManager::currentLootCoreCollected.size(), 2u);  // read, not emptied
}

// A run started while the sequence waits empties the shared lists; it pays what it began with.
TEST_F(DataManagerTest, RewardSequencePaysWhatTheRunEndedWith) {
    AppManager::currentLootEquipmentCollected = {{"weapon_woodenstaff", 3, Rarity::Common}};
    AppManager::currentLootCoreCollected = {{"core_hat", 3}};
    AppManager::goldCoinsEarned = 120;
    const int gold = pd->goldCoins;
    const int cores = pd->DoGetLootQuantityByID("core_hat");
    gdm->DoSavePlayerLootFromRun();
    engine->RunFrames(2);
    // Empties the shared values after 2 frames, about 0.03 s, when only the first of three pieces
    // is due. Coins and cores must still be paid in full, so the sequence has to work from what it
    // took at the start.
    AppManager::currentLootEquipmentCollected.clear();
    AppManager::currentLootCoreCollected.clear();
    AppManager::goldCoinsEarned = 0;
    engine->RunFrames(30);
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(pd->goldCoins, gold + 120);
    EXPECT_EQ(pd->DoGetLootQuantityByID("core_hat"), cores + 3);
}

// Sums that would pass the int limits stop at them instead of wrapping round.
TEST_F(DataManagerTest, RewardsAndStatisticsStopAtTheIntLimits) {
    // 120 coins on INT_MAX - 5 would overshoot by 115, and 3 cores on INT_MAX - 1 by 2. Both must
    // stop at INT_MAX, and the JSON check shows that the stored number is held as well.
    pd->goldCoins = INT_MAX - 5;
    pd->lootList = {{"core_hat", INT_MAX - 1}};
    AppManager::currentLootCoreCollected = {{"core_hat", 3}};
    AppManager::goldCoinsEarned = 120;
    gdm->DoSavePlayerLootFromRun();
    engine->RunFrames(2);
    EXPECT_EQ(pd->goldCoins, INT_MAX);
    EXPECT_EQ(pd->DoGetLootQuantityByID("core_hat"), INT_MAX);
    EXPECT_EQ(Json::parse(store->GetString("playersavedata"))["goldCoins"], INT_MAX);
    gdm->DoAddCoreQuantityByEquipmentType(EquipmentType::Hat, 10);
    EXPECT_EQ(gdm->DoGetCoreQuantityByEquipmentType(EquipmentType::Hat), INT_MAX);

    // A stored stat far beyond int range becomes the largest int, not undefined behaviour.
    SaveEquipment* weapon = pd->DoGetCurrentEquippedEquipment(EquipmentType::Weapon);
    gdm->DoRemoveTargetEquipmentStatsFromPlayer(EquipmentType::Weapon);
    weapon->upgradableStats.value = 1e38f;
    BonusStats flat;
    flat.statsType = StatsType::Attack_Damage;
    flat.bonusType = BonusType::Flat;
    // 1e38 and 3e38 each fit in a float, but their sum of 4e38 is beyond its maximum of about
    // 3.4e38, so the limit has to hold even for a sum done in float.
    flat.finalFlatValue = 3e38f;
    weapon->bonusStats = {flat};
    gdm->DoApplyCurrentEquipmentStatsToPlayer(EquipmentType::Weapon);
    EXPECT_EQ(AppManager::playerInitialAttackDamage, INT_MAX);
}

TEST_F(DataManagerTest, CoresCanGoNegativeAndNewSlotsAppend) {
    pd->lootList = {{"core_hat", 3}};
    // 3 - 5 = -2: the quantity is not held at zero, so a caller that spends cores must check the
    // amount first.
    gdm->DoAddCoreQuantityByEquipmentType(EquipmentType::Hat, -5);
    EXPECT_EQ(gdm->DoGetCoreQuantityByEquipmentType(EquipmentType::Hat), -2);
    gdm->DoAddCoreQuantityByEquipmentType(EquipmentType::Weapon, 4);
    EXPECT_EQ(gdm->DoGetCoreQuantityByEquipmentType(EquipmentType::Weapon), 4);
    EXPECT_EQ(GameDataManager::CoreIdFor(EquipmentType::Unspecified), "");
}

TEST_F(DataManagerTest, PercentBonusesUseTheRunningValueAndComeOffExactly) {
    SaveEquipment* hat = pd->DoGetCurrentEquippedEquipment(EquipmentType::Hat);
    hat->upgradableStats.value = 5;
    BonusStats hp;
    hp.statsType = StatsType::Max_Health;
    hp.bonusType = BonusType::Percent;
    hp.finalFlatValue = 10;
    BonusStats speed;
    speed.statsType = StatsType::Attack_Speed;
    speed.bonusType = BonusType::Percent;
    speed.finalFlatValue = 10;
    hat->bonusStats = {hp, speed};
    AppManager::playerInitialMaxHealth = 500;
    AppManager::playerInitialAttackInterval = 0.8f;
    gdm->DoApplyCurrentEquipmentStatsToPlayer(EquipmentType::Hat);
    EXPECT_EQ(AppManager::playerInitialMaxHealth, 555);  // 500 + 5, then 10 % of 505
    // 10 % of 505 is 50.5, kept as the whole number 50. The amount is stored on the piece, so
    // removal can take off 50 and 5 and return to 500 exactly.
    EXPECT_FLOAT_EQ(hat->bonusStats[0].finalPercentValue, 50);
    EXPECT_NEAR(AppManager::playerInitialAttackInterval, 0.72f, 1e-6);
    gdm->DoRemoveTargetEquipmentStatsFromPlayer(EquipmentType::Hat);
    EXPECT_EQ(AppManager::playerInitialMaxHealth, 500);
    // Going on multiplies by 0.9 (0.8 to 0.72) and coming off by 1.1 (0.72 to 0.792), so the
    // interval does not return to 0.8.
    EXPECT_NEAR(AppManager::playerInitialAttackInterval, 0.792f, 1e-6);  // not the exact inverse
}

TEST_F(DataManagerTest, SellingBuffLevelsSpendsPointsAndMovesTotals) {
    pd->passiveBuffPointsAvailable = 0;
    // With no points the call must refuse before changing anything: the level stays 0 and nothing
    // is saved.
    EXPECT_FALSE(gdm->DoUpgradeTargetPassiveBuff("moregold"));
    EXPECT_EQ(pd->DoGetPassiveBuffByID("moregold")->skill_level, 0);
    EXPECT_EQ(counting->saves, 0);

    pd->passiveBuffPointsAvailable = 2;
    SavePassiveBuffs* gold = pd->DoGetPassiveBuffByID("moregold");
    gold->skill_level = 10;  // already at the table maximum
    float total = AppManager::passiveBuffMoreGoldBonusPercent;
    EXPECT_TRUE(gdm->DoUpgradeTargetPassiveBuff("moregold"));
    EXPECT_EQ(gold->skill_level, 10);
    EXPECT_EQ(pd->passiveBuffPointsAvailable, 1);
    EXPECT_FLOAT_EQ(AppManager::passiveBuffMoreGoldBonusPercent, total + 0.05f);
    EXPECT_EQ(counting->saves, 1);
}

TEST_F(DataManagerTest, RandomBuffUpgradeSkipsCompleteBuffsAndRefusesWhenAllAreComplete) {
    pd->passiveBuffPointsAvailable = 20;
    // maxLevel - 1 already counts as complete for the random pick. That leaves attackdamage as the
    // sole candidate, so five random upgrades must land on it and take the points from 20 to 15.
    for (auto& b : pd->passiveBuffsList)
        b.skill_level = b.maxLevel - 1;
    pd->DoGetPassiveBuffByID("attackdamage")->skill_level = 0;
    for (int i = 0; i < 5; ++i)
        gdm->DoUpgradeRandomPassiveBuff();
    EXPECT_EQ(pd->DoGetPassiveBuffByID("attackdamage")->skill_level, 5);
    EXPECT_EQ(pd->passiveBuffPointsAvailable, 15);
    pd->DoGetPassiveBuffByID("attackdamage")->skill_level = 9;
    gdm->DoUpgradeRandomPassiveBuff();
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "All passive buffs max level!"));
    EXPECT_EQ(pd->passiveBuffPointsAvailable, 15);
}

TEST_F(DataManagerTest, PassiveTotalsAreRecomputedFromLevels) {
    SavePassiveBuffs* hp = pd->DoGetPassiveBuffByID("maxhealth");
    hp->skill_level = 3;
    hp->statsPerLevel = 2.5f;
    SavePassiveBuffs* gold = pd->DoGetPassiveBuffByID("moregold");
    gold->skill_level = 3;
    gold->statsPerLevel = 2.5f;
    AppManager::DoApplyPassiveBuffToPlayer();
    // Health is cut to a whole number per level: 3 levels of 2.5 count as 3 * 2 = 6, whereas
    // cutting the total of 7.5 would give 7. The gold bonus stays a float and keeps the full 7.5.
    EXPECT_EQ(AppManager::passiveBuffMaxHealth, 6);
    EXPECT_FLOAT_EQ(AppManager::passiveBuffMoreGoldBonusPercent, 7.5f);
}

TEST(RunLoot, MergesByIdAndEquipmentKeepsTheFirstRarity) {
    // This test has no fixture, and the loot lists are static, so it starts from the initial
    // values and puts them back at the end for the tests that follow.
    AppManager::ResetToInitialValues();
    AppManager::DoAddLootCore({"core_hat", 2});
    AppManager::DoAddLootCore({"core_hat", 3});
    AppManager::DoAddLootEquipment({"hat_petalcap", 1, Rarity::Great});
    AppManager::DoAddLootEquipment({"hat_petalcap", 1, Rarity::Rare});
    ASSERT_EQ(AppManager::currentLootCoreCollected.size(), 1u);
    EXPECT_EQ(AppManager::currentLootCoreCollected[0].quantity, 5);
    ASSERT_EQ(AppManager::currentLootEquipmentCollected.size(), 1u);
    EXPECT_EQ(AppManager::currentLootEquipmentCollected[0].quantity, 2);
    EXPECT_EQ(AppManager::currentLootEquipmentCollected[0].rarity, Rarity::Great);
    EXPECT_TRUE(AppManager::isTutorialCleared);  // before any boot step
    AppManager::ResetToInitialValues();
}

}  // namespace
