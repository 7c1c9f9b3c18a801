/*
 * Boots the whole game over a settings store and checks the scene it reaches, the record it saves
 * and the AppManager statics it fills. A test seeds the store before StartGame, because boot
 * decides from its contents: the istutorialcleared key chooses between the Menu and Game scenes,
 * and playersavedata supplies the player. Resetting engine while keeping store plays the part of
 * closing and relaunching the game, while replacing store plays a fresh install. Results are then
 * read through GameDataManager::instance, the store and the log.
 */
#include <gtest/gtest.h>

#include "core/GameDataManager.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"
#include "support/GameFixture.h"
#include "ui/GUI_MessageManager.h"

namespace {

// Collects the member names in iteration order. The tests compare the result with an ordered list,
// so a reordered field in the saved record fails just like a missing or extra one.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.push_back(it.key());
    return out;
}

class BootTest : public GameFixture {};

TEST_F(BootTest, FirstBootCreatesANewPlayerAndOpensTheTutorial) {
    StartGame();
    ASSERT_TRUE(Boot());
    EXPECT_EQ(engine->activeSceneName(), "Game");
    engine->RunFrames(1);
    // The tutorial's first room.
    ASSERT_NE(LevelManager::instance, nullptr);
    EXPECT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Tutorial);
    ASSERT_NE(LevelManager::instance->currentLevelRoom(), nullptr);
    EXPECT_EQ(LevelManager::instance->currentLevelRoom()->entity().name, "Tutorial1");
    ASSERT_TRUE(store->HasKey("playersavedata"));
    Json saved = Json::parse(store->GetString("playersavedata"));
    EXPECT_EQ(Keys(saved),
              (std::vector<std::string>{
                  "playerName", "accountLevel", "accountEXP", "goldCoins", "gems",
                  "passiveBuffPointsAvailable", "clearedWorldCount", "currentWorldBestRun",
                  "characterStats", "lootList", "equipmentList", "passiveBuffsList",
                  "unlockedFriendsID", "campFriendCatTargetCooldownDate",
                  "campFriendDogTargetCooldownDate", "clearedLatestProgress"}));
    EXPECT_EQ(saved["playerName"], "Hero");
    const Json& eq = saved["equipmentList"];
    ASSERT_EQ(eq.size(), 3u);
    EXPECT_EQ(Keys(eq[0]), (std::vector<std::string>{"cannotDestroy",
                                                     "cannotDropByChance",
                                                     "worldName",
                                                     "equipmentID",
                                                     "equipmentName",
                                                     "equipmentDescription",
                                                     "equipmentType",
                                                     "icon",
                                                     "spawn2dTemplate",
                                                     "spawn3dTemplate",
                                                     "upgradableStats",
                                                     "bonusStats",
                                                     "instance_id",
                                                     "current_level",
                                                     "max_level",
                                                     "upgrade_required_cores",
                                                     "upgrade_required_gold",
                                                     "coreSpent",
                                                     "salvage_returned_gold",
                                                     "is_equipped",
                                                     "rarity"}));
    std::vector<std::string> ids;
    for (const auto& e : eq) {
        ids.push_back(e["equipmentID"]);
        EXPECT_TRUE(e["is_equipped"].get<bool>());
        EXPECT_EQ(e["rarity"], 0);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"weapon_woodenstaff", "hat_oldhat", "ring_fire"}));
    EXPECT_EQ(eq[0]["icon"], Json::parse(R"({"asset": "icons/weapon_woodenstaff"})"));
    const Json& buffs = saved["passiveBuffsList"];
    ASSERT_EQ(buffs.size(), 6u);
    EXPECT_EQ(Keys(buffs[0]), (std::vector<std::string>{"skill_id", "enabled", "maxLevel",
                                                        "skillName", "skillTooltip", "skillIcon",
                                                        "statsPerLevel", "skill_level"}));
    for (const auto& b : buffs)
        EXPECT_EQ(b["skill_level"], 0);
    ASSERT_TRUE(AppManager::initialElements[0] && AppManager::initialElements[1]);
    EXPECT_EQ(AppManager::initialElements[0]->element, Element::Fire);
    EXPECT_EQ(AppManager::initialElements[1]->element, Element::Fire);
    EXPECT_EQ(AppManager::currentEnergy, 100);
    EXPECT_FLOAT_EQ(AppManager::volumeLevel, 1);
    EXPECT_TRUE(AppManager::isVibrationOn);
    EXPECT_FALSE(AppManager::isTutorialCleared);
    // The record's base statistics plus the starting pieces (hat +40 health, staff +20 and
    // ring +8 attack), each counted once.
    EXPECT_EQ(AppManager::playerInitialMaxHealth, 540);
    // Counting back from these figures, the base is 500 health (540 - 40) and 300 attack (328 - 20
    // - 8). Applying the pieces twice would give 580 and 356, so a double count shows up here.
    EXPECT_EQ(AppManager::playerInitialAttackDamage, 328);
    EXPECT_TRUE(log->Contains("Equipped Wooden Staff"));
}

TEST_F(BootTest, ReturningPlayerOpensTheMenuAndKeepsTheRecord) {
    StartGame();
    ASSERT_TRUE(Boot());
    GameDataManager::instance->playerData.goldCoins = 1234;
    GameDataManager::instance->DoSavePlayerDataToLocal();
    // Upper case here and lower case in the other tests: the flag is accepted in both spellings.
    store->SetString("istutorialcleared", "TRUE");
    store->SetInt("isvibrationon", 0);
    store->SetFloat("volumelevel", 0.25f);
    store->SetString("element0", "Earth");
    // Copied as a plain int because the engine and the objects in its scenes are gone after the
    // reset below. Comparing it later shows that the piece was loaded and not created again with a
    // new id.
    int instance = GameDataManager::instance->playerData.equipmentList[0].instance_id;
    engine.reset();

    StartGame();
    ASSERT_TRUE(Boot());
    EXPECT_EQ(engine->activeSceneName(), "Menu");
    const PlayerData& pd = GameDataManager::instance->playerData;
    EXPECT_EQ(pd.goldCoins, 1234);
    EXPECT_EQ(pd.equipmentList.size(), 3u);
    EXPECT_EQ(pd.equipmentList[0].instance_id, instance);
    EXPECT_FALSE(AppManager::isVibrationOn);
    EXPECT_FLOAT_EQ(AppManager::volumeLevel, 0.25f);
    // The loader leaves the slots alone; the menu's element picker reads the keys.
    ASSERT_TRUE(AppManager::initialElements[0]);
    EXPECT_EQ(AppManager::initialElements[0]->element, Element::Earth);
    // Compares pointers: the slot must refer to the entry in the shared element table, not to an
    // equal copy.
    EXPECT_EQ(
        AppManager::initialElements[0],
        GameDataManager::instance->spellElementsData->DoGetSpellElementByElement(Element::Earth));
}

TEST_F(BootTest, EmptyListsInAStoredRecordGetTheStartingPiecesAndBuffsAgain) {
    store->SetString("istutorialcleared", "true");
    // The two lists are present but empty, which is handled as a record that needs its starting
    // content: three pieces and six buffs. The name and the 7 coins come from the record and must
    // survive that refill.
    store->SetString(
        "playersavedata",
        R"({"playerName":"Ada","goldCoins":7,"equipmentList":[],"passiveBuffsList":[]})");
    StartGame();
    ASSERT_TRUE(Boot());
    const PlayerData& pd = GameDataManager::instance->playerData;
    EXPECT_EQ(pd.playerName, "Ada");
    EXPECT_EQ(pd.goldCoins, 7);
    EXPECT_EQ(pd.equipmentList.size(), 3u);
    EXPECT_EQ(pd.passiveBuffsList.size(), 6u);
}

TEST_F(BootTest, UnreadableRecordIsKeptUnderABackupKeyBeforeAnythingReplacesIt) {
    // The object is cut off after a bare word, so it cannot be parsed at all. The first backup key
    // is filled as well, which forces the copy on to the next numbered key; overwriting the older
    // backup would lose it.
    const std::string garbage = "{\"playerName\": \"Ada\", truncated";
    store->SetString("playersavedata", garbage);
    store->SetString("playersavedatabackup", "an older backup");
    StartGame();
    ASSERT_TRUE(Boot());
    EXPECT_EQ(store->GetString("playersavedatabackup"), "an older backup");
    EXPECT_EQ(store->GetString("playersavedatabackup2"), garbage);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'playersavedatabackup2'"));
    // The game goes on as a new player with a readable record.
    Json saved = Json::parse(store->GetString("playersavedata"));
    EXPECT_EQ(saved["playerName"], "Hero");
    EXPECT_EQ(saved["equipmentList"].size(), 3u);
}

// A record the JSON library rejects, or one read only in part, is kept before any save.
TEST_F(BootTest, ARecordNotReadWholeIsBackedUpAndLosesAtMostItsBadParts) {
    struct Case {
        const char* name;
        std::string record;
        size_t pieces;  // owned pieces after the boot
        int gold;
    };
    const std::string piece =
        R"({"equipmentID":"weapon_woodenstaff","equipmentType":"Weapon","instance_id":%d,)"
        R"("is_equipped":true,"rarity":%s})";
    // Fills the two placeholders by text replacement. The rarity goes in as raw JSON, so the
    // caller adds the quotes for a name and leaves them off for a number: 0 and "Rare" are both
    // readable, "Mythic" is not.
    auto Piece = [&](int id, const char* rarity) {
        std::string s = piece;
        s.replace(s.find("%d"), 2, std::to_string(id));
        s.replace(s.find("%s"), 2, rarity);
        return s;
    };
    // 1e400 is past the largest double, about 1.8e308, so the parser rejects the whole record and
    // the boot ends with 3 starting pieces and 0 coins. With one unknown rarity only that piece is
    // dropped: 3 - 1 = 2 pieces, and the 12 coins stay. The text quantity "2" leaves the coins
    // alone, and the absent equipment list is filled with the 3 starting pieces.
    const Case cases[] = {
        {"number beyond double", R"({"playerName":"Ada","goldCoins":1e400})", 3, 0},
        {"one unknown rarity",
         R"({"playerName":"Ada","goldCoins":12,"equipmentList":[)" + Piece(1, "0") + "," +
             Piece(2, "\"Mythic\"") + "," + Piece(3, "\"Rare\"") + "]}",
         2, 12},
        {"one string quantity",
         R"({"playerName":"Ada","goldCoins":12,"lootList":[{"loot_id":"core_hat","quantity":"2"},)"
         R"({"loot_id":"core_ring","quantity":4}]})",
         3, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store = MakeMemorySettingsStore();
        store->SetString("istutorialcleared", "true");
        store->SetString("playersavedata", c.record);
        StartGame();
        ASSERT_TRUE(Boot());
        EXPECT_EQ(store->GetString("playersavedatabackup"), c.record);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "'playersavedatabackup'"));
        const PlayerData& pd = GameDataManager::instance->playerData;
        EXPECT_EQ(pd.equipmentList.size(), c.pieces);
        EXPECT_EQ(pd.goldCoins, c.gold);
        engine.reset();
        // Without this, an error logged by an earlier case could satisfy the log check of the next
        // one.
        log->Clear();
    }
}

// The hero's base statistics include the equipped pieces whichever way the game was reached.
TEST_F(BootTest, BaseStatisticsAlwaysIncludeTheEquippedPieces) {
    store->SetString("istutorialcleared", "true");
    StartGame();
    ASSERT_TRUE(Boot());
    engine->RunFrames(2);  // the menu adds the pieces on its first visit
    const int attack = AppManager::playerInitialAttackDamage;
    const int health = AppManager::playerInitialMaxHealth;
    const CharacterStats plain;
    // Makes sure the reference values really contain the pieces. If they were just the defaults,
    // the comparisons below would pass even with the equipment left out everywhere.
    ASSERT_GT(attack, plain.characterDefaultAttackDamage);
    ASSERT_GT(health, plain.characterDefaultMaxHealth);

    // Erasing all data from the menu boots as a new player, into the tutorial.
    GameDataManager::instance->DoResetAllData();
    ASSERT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() == "Game"; }, 10));
    EXPECT_EQ(AppManager::playerInitialAttackDamage, attack);
    EXPECT_EQ(AppManager::playerInitialMaxHealth, health);
    engine.reset();

    // A first launch goes to the tutorial and on to the first run without a menu visit.
    store = MakeMemorySettingsStore();
    StartGame();
    ASSERT_TRUE(Boot());
    EXPECT_EQ(engine->activeSceneName(), "Game");
    EXPECT_EQ(AppManager::playerInitialAttackDamage, attack);
    EXPECT_EQ(AppManager::playerInitialMaxHealth, health);
}

TEST_F(BootTest, AcceptingTheLoginOfferThatIsCancelledContinuesWithTheLocalRecord) {
    store->SetString("istutorialcleared", "true");
    store->SetString("playersavedata", R"({"playerName":"Ada","gems":42})");
    // The argument is the answer given to the login offer. OK leads to exactly one login attempt,
    // which is cancelled, and boot has to carry on with the 42 gems already stored.
    StartGame("OK");
    ASSERT_TRUE(Boot());
    EXPECT_EQ(engine->activeSceneName(), "Menu");
    EXPECT_EQ(Services::social().loginAttempts(), 1);
    EXPECT_TRUE(log->Contains("User cancelled login"));
    EXPECT_EQ(GameDataManager::instance->playerData.gems, 42);
}

TEST_F(BootTest, LoginOfferWaitsForTheAnswer) {
    StartGame("");  // nobody answers
    engine->LoadSceneNow("Boot");
    engine->RunFrames(60);  // 1 s: the offer comes after 1.5 s
    EXPECT_FALSE(GUI_MessageManager::instance->isShown());
    engine->RunFrames(60);
    ASSERT_TRUE(GUI_MessageManager::instance->isShown());
    EXPECT_EQ(GUI_MessageManager::instance->header->text, "Vialcaster ID Login");
    EXPECT_EQ(GUI_MessageManager::instance->body->text,
              "Logging in allows your progress to continue on different devices");
    // Another 600 frames are 10 s without an answer; the boot must neither time out nor choose by
    // itself.
    engine->RunFrames(600);
    EXPECT_EQ(engine->activeSceneName(), "Boot");
    ASSERT_TRUE(PressDialogButton("No"));
    engine->RunFrames(2);
    // The store has no tutorial flag in this test, so declining leads to the Game scene and not
    // the Menu.
    EXPECT_EQ(engine->activeSceneName(), "Game");
}

TEST_F(BootTest, FullResetErasesTheStoreAndBootsAsANewPlayer) {
    store->SetString("istutorialcleared", "true");
    store->SetString("playersavedata", R"({"playerName":"Ada","goldCoins":99})");
    // A value that differs from the starting 100, so the energy check at the end can tell an
    // erased key from one that was read back.
    store->SetInt("energy", 3);
    StartGame();
    ASSERT_TRUE(Boot());
    ASSERT_EQ(engine->activeSceneName(), "Menu");
    GameDataManager::instance->DoResetAllData();
    // Checked before any frame runs: the keys must be gone when the call returns, while the change
    // to the Boot scene is looked for one frame later.
    EXPECT_FALSE(store->HasKey("energy"));
    EXPECT_FALSE(store->HasKey("istutorialcleared"));
    engine->RunFrames(1);
    EXPECT_EQ(engine->activeSceneName(), "Boot");
    ASSERT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() != "Boot"; }, 10));
    EXPECT_EQ(engine->activeSceneName(), "Game");
    const PlayerData& pd = GameDataManager::instance->playerData;
    EXPECT_EQ(pd.playerName, "Hero");
    EXPECT_EQ(pd.goldCoins, 0);
    EXPECT_EQ(pd.equipmentList.size(), 3u);
    EXPECT_EQ(AppManager::currentEnergy, 100);
    // Only one data manager survives the second boot.
    EXPECT_EQ(engine->FindObjectsOfType<GameDataManager>().size(), 1u);
}

}  // namespace
