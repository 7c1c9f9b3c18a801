/*
 * Plays the menu hub the way a player does: it opens a tab, taps buttons by path, then compares
 * the texts on screen with the player record in memory and its copy in the store. The fixture owns
 * the clock and the purchase service, so both survive a Restart, as the store does. WithRecord
 * puts the record into a known state and reloads the menu, so it has to come before OpenPage. The
 * last test needs no engine and checks the rarity draw of a shop offer alone.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/GameDataManager.h"
#include "meta/CampFriends.h"
#include "meta/GUI_Equipment.h"
#include "meta/GUI_Payout.h"
#include "meta/Shop.h"
#include "platform/sdk/PurchaseSdk.h"
#include "platform/ui/Widgets.h"
#include "run/GUI_MenuHub.h"
#include "support/Finger.h"
#include "support/GameFixture.h"

namespace {

// The menu hub, driven by taps on its drawn buttons.
class HubTest : public GameFixture {
protected:
    // The clock, the purchase service and the tutorial flag have to exist before OpenMenu, which
    // hands the first two to Services and expects the boot to end in the Menu scene.
    void SetUp() override {
        clock = std::make_shared<FakeClock>(*DateTime::Parse("2026-12-23T10:00:00+00:00"));
        purchases = std::make_shared<LocalPurchaseSdk>(Json::object());
        store->SetString("istutorialcleared", "true");
        OpenMenu();
    }
    // Also used by Restart, so whatever belongs to one engine is made here. The services go in
    // before Boot, and the finger is built anew because it works on the current engine. A failed
    // ASSERT leaves this helper, not the calling test.
    void OpenMenu() {
        StartGame();
        Services::SetClock(clock);
        Services::SetPurchases(purchases);
        ASSERT_TRUE(Boot());
        ASSERT_EQ(engine->activeSceneName(), "Menu");
        engine->RunFrames(2);
        finger = std::make_unique<Finger>(*engine);
    }
    // The application stopped and started again on the same store.
    void Restart() {
        // The old engine goes before the services are reset. The time set with Advance carries
        // over, since OpenMenu passes the same clock object in again.
        engine.reset();
        Services::Reset();
        OpenMenu();
    }
    PlayerData& Record() { return GameDataManager::instance->playerData; }
    // The record as the store holds it now.
    Json Stored() { return Json::parse(store->GetString("playersavedata")); }
    // Changes the record, saves it and opens the menu again so every page reads it afresh.
    template <class F>
    void WithRecord(F change) {
        change(Record());
        GameDataManager::instance->DoSavePlayerDataToLocal();
        engine->LoadScene("Menu");
        engine->RunFrames(2);
    }
    // The two frames after the tap let the game act on it before the caller looks at texts or the
    // record.
    void Tap(const std::string& path) {
        ASSERT_TRUE(finger->Tap(path)) << path << " is not on screen";
        engine->RunFrames(2);
    }
    void OpenPage(const char* tab) { Tap(std::string("Canvas/Hub/Tabs/Tab") + tab); }
    std::string TextAt(const std::string& path) {
        Entity* e = engine->Find(path);
        return e && e->GetComponent<Text>() ? e->GetComponent<Text>()->text : "<none>";
    }
    // Opens the details of the owned piece at `index` by tapping its row.
    void OpenPiece(int index) {
        // Needs the Gear page open, as the list instance is asserted. The row is scrolled to and
        // given a frame before it is looked up and tapped. Callers pass a position in
        // equipmentList as the index.
        auto* list = GUI_PlayerEquipmentList::instance;
        ASSERT_NE(list, nullptr);
        list->list->ScrollTo(index);
        engine->RunFrames(1);
        Entity* row = list->list->RowOf(index);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(finger->Tap(row));
        engine->RunFrames(2);
    }
    bool Played(const std::string& clip) const {
        for (const auto& p : audio->played())
            if (p.clip == clip) return true;
        return false;
    }
    int Cores(const char* id) { return Record().DoGetLootQuantityByID(id); }
    // An id that is absent counts as 0, so a loot entry removed when spent and one kept with
    // quantity 0 read the same.
    static int StoredCores(const Json& rec, const char* id) {
        for (const auto& l : rec["lootList"])
            if (l["loot_id"] == id) return l["quantity"].get<int>();
        return 0;
    }

    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<LocalPurchaseSdk> purchases;
    std::unique_ptr<Finger> finger;
    // Ends in a slash so that the name of a child can be appended directly.
    static constexpr const char* kDetails = "Canvas/Hub/Pages/Gear/Details/Panel/";
};

TEST_F(HubTest, LevelUpChargesGoldAndCoresOfTheSlotAndRefusesClearlyWhenShort) {
    // The first owned piece is the starting weapon; its next level's cost comes from the table.
    const EquipmentExperience* row =
        GameDataManager::instance->experienceData->DoGetEquipmentExperienceByRarity(Rarity::Common);
    ASSERT_NE(row, nullptr);
    // Index 0 holds the price of the step from current_level 0, which the screen shows as reaching
    // "Level 2!".
    const int gold = row->goldRequiredToNextLevel[0], cores = row->coreRequiredToNextLevel[0];
    ASSERT_GT(cores, 0);
    struct Case {
        const char* what;
        int gold, weaponCores;
        bool rises;
        // The start of the expected result text; for a refusal it is also looked for in the
        // warnings of the log.
        const char* says;
    };
    const Case cases[] = {
        {"one gold short", gold - 1, cores, false, "Not enough gold to upgrade!"},
        {"one core short", gold, cores - 1, false, "Not enough cores to upgrade!"},
        {"exactly enough", gold, cores, true, "Level 2!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The piece carries its own upgrade price, so the table's first price is written into it
        // together with level 0. The 50 hat cores are there to expose a payment taken from the
        // wrong slot.
        WithRecord([&](PlayerData& pd) {
            pd.goldCoins = c.gold;
            pd.lootList = {{"core_weapon", c.weaponCores}, {"core_hat", 50}};
            pd.equipmentList[0].current_level = 0;
            pd.equipmentList[0].upgrade_required_gold = gold;
            pd.equipmentList[0].upgrade_required_cores = cores;
            pd.equipmentList[0].coreSpent = 0;
        });
        // The expectations below name core_weapon, which fits only if the first piece is a weapon.
        ASSERT_EQ(Record().equipmentList[0].equipmentType, EquipmentType::Weapon);
        // Read after the menu has reopened with the piece at level 0, so a later rise comes from
        // the upgrade.
        int attackBefore = AppManager::playerInitialAttackDamage;
        OpenPage("Gear");
        OpenPiece(0);
        Tap(std::string(kDetails) + "ButtonUpgrade");
        // A reference into the record's list, good here because nothing is added to or removed
        // from the list while it is in use.
        const SaveEquipment& piece = Record().equipmentList[0];
        Json stored = Stored();
        // rfind with position 0 yields 0 only when the text begins with the expected words, so the
        // label may say more after them.
        EXPECT_EQ(TextAt(std::string(kDetails) + "Result").rfind(c.says, 0), 0u)
            << TextAt(std::string(kDetails) + "Result");
        if (c.rises) {
            EXPECT_EQ(Record().goldCoins, 0);
            EXPECT_EQ(Cores("core_weapon"), 0);
            EXPECT_EQ(Cores("core_hat"), 50);  // only the slot's own cores pay
            EXPECT_EQ(piece.current_level, 1);
            EXPECT_EQ(piece.coreSpent, cores);
            EXPECT_GT(AppManager::playerInitialAttackDamage, attackBefore);
            // Already in the store, payment and level together.
            EXPECT_EQ(stored["goldCoins"], 0);
            EXPECT_EQ(StoredCores(stored, "core_weapon"), 0);
            EXPECT_EQ(stored["equipmentList"][0]["current_level"], 1);
        } else {
            EXPECT_TRUE(log->Contains(LogLevel::Warning, c.says));
            EXPECT_EQ(Record().goldCoins, c.gold);
            EXPECT_EQ(Cores("core_weapon"), c.weaponCores);
            EXPECT_EQ(piece.current_level, 0);
            EXPECT_EQ(stored["equipmentList"][0]["current_level"], 0);
            EXPECT_TRUE(Played("SFX_UI_NEGATIVE"));
        }
    }
}

TEST_F(HubTest, SalvagePaysOutAndRemovesThePieceInOneSave) {
    // A level-3 piece (shown as 4) whose next level costs 250 and that took 7 cores: 375 gold
    // and 3 cores back.
    WithRecord([](PlayerData& pd) {
        SaveEquipment extra = pd.equipmentList[1];  // a copy of the starting hat
        // The copy needs an id of its own, since the check after the salvage looks this piece up
        // by id and must not find the hat it was copied from.
        extra.instance_id = 4242;
        // Must be false: a worn piece offers no salvage button.
        extra.is_equipped = false;
        extra.current_level = 3;
        extra.upgrade_required_gold = 250;
        extra.coreSpent = 7;
        pd.equipmentList.push_back(extra);
        pd.goldCoins = 10;
        pd.lootList = {{"core_hat", 1}};
    });
    // Counted after the extra piece was added, so its row is pieces - 1 and the list should be one
    // shorter than this afterwards.
    const int pieces = static_cast<int>(Record().equipmentList.size());
    OpenPage("Gear");
    OpenPiece(pieces - 1);
    Tap(std::string(kDetails) + "ButtonSalvage");
    // The panel quotes the payout before anything is confirmed; the record must then grow by the
    // same amounts: 10 + 375 = 385 gold and 1 + 3 = 4 hat cores.
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Gear/Salvage/Panel/Gold"), "375");
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Gear/Salvage/Panel/Cores"), "3");
    Tap("Canvas/Hub/Pages/Gear/Salvage/Panel/ButtonConfirm");

    EXPECT_EQ(Record().goldCoins, 385);
    EXPECT_EQ(Cores("core_hat"), 4);
    EXPECT_EQ(GameDataManager::instance->DoGetEquipmentByInstanceID(4242), nullptr);
    EXPECT_EQ(GUI_PlayerEquipmentList::instance->list->rowCount(), pieces - 1);
    Json stored = Stored();
    EXPECT_EQ(stored["goldCoins"], 385);
    EXPECT_EQ(StoredCores(stored, "core_hat"), 4);
    EXPECT_EQ(stored["equipmentList"].size(), size_t(pieces - 1));
    EXPECT_TRUE(Played("SFX_SALVAGE"));

    // A worn piece shows no salvage button, so no tap can reach one.
    OpenPiece(0);
    ASSERT_TRUE(Record().equipmentList[0].is_equipped);
    EXPECT_FALSE(finger->Tap(engine->Find(std::string(kDetails) + "ButtonSalvage")));
}

TEST_F(HubTest, EquippingMovesTheStatsAndIsStoredAtOnce) {
    WithRecord([](PlayerData& pd) {
        // A copy of the worn weapon that differs in its id, its worn flag and 40 more on its stat.
        // Swapping the two must therefore move the attack by exactly 40: the old weapon's share
        // has to go as the new one's comes in.
        SaveEquipment better = pd.equipmentList[0];
        better.instance_id = 77;
        better.is_equipped = false;
        better.upgradableStats.value += 40;
        pd.equipmentList.push_back(better);
    });
    int attack = AppManager::playerInitialAttackDamage;
    OpenPage("Gear");
    OpenPiece(static_cast<int>(Record().equipmentList.size()) - 1);
    Tap(std::string(kDetails) + "ButtonEquip");
    EXPECT_EQ(AppManager::playerInitialAttackDamage, attack + 40);
    EXPECT_TRUE(GameDataManager::instance->DoGetEquipmentByInstanceID(77)->is_equipped);
    EXPECT_FALSE(Record().equipmentList[0].is_equipped);
    Json stored = Stored();
    // Both flags are checked, because putting one weapon on must take the other off in the same
    // stored record.
    EXPECT_EQ(stored["equipmentList"].back()["is_equipped"], true);
    EXPECT_EQ(stored["equipmentList"][0]["is_equipped"], false);
    // The hero's weapon slot follows.
    engine->RunFrames(1);
    EXPECT_EQ(engine->Find("Canvas/Hub/Pages/Gear/Hero/Weapon")
                  ->GetComponent<GUI_AutoShowHeroCurrentEquipment>()
                  ->instanceId(),
              77);
}

TEST_F(HubTest, ABuffIsBoughtWithAPointAndNoPointBuysNothing) {
    WithRecord([](PlayerData& pd) { pd.passiveBuffPointsAvailable = 1; });
    // Sums the levels of the whole list, so the test need not know which buff the button raises:
    // one purchase has to add exactly 1 to the sum.
    auto levels = [&] {
        int sum = 0;
        for (const auto& b : Record().passiveBuffsList)
            sum += b.skill_level;
        return sum;
    };
    int before = levels();
    OpenPage("Buffs");
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Buffs/Points"), "1");
    Tap("Canvas/Hub/Pages/Buffs/ButtonUpgrade");
    EXPECT_EQ(Record().passiveBuffPointsAvailable, 0);
    EXPECT_EQ(levels(), before + 1);
    EXPECT_EQ(Stored()["passiveBuffPointsAvailable"], 0);
    EXPECT_NE(TextAt("Canvas/Hub/Pages/Buffs/Result").find("rose to level 1"), std::string::npos);
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Buffs/Points"), "0");

    // The single point is spent by now, so this tap must leave the sum where it was and explain
    // itself on the page.
    Tap("Canvas/Hub/Pages/Buffs/ButtonUpgrade");
    EXPECT_EQ(levels(), before + 1);
    EXPECT_NE(TextAt("Canvas/Hub/Pages/Buffs/Result").find("No buff points"), std::string::npos);
}

TEST_F(HubTest, TheCatPaysOncePerCooldownAcrossRestartsAndClockChanges) {
    WithRecord([](PlayerData& pd) {
        pd.unlockedFriendsID = {"cat"};
        pd.goldCoins = 0;
        pd.gems = 0;
    });
    const std::string reward = "Canvas/Hub/Pages/Camp/Friends/Cat/Friend/Reward";
    OpenPage("Camp");
    EXPECT_EQ(TextAt(reward + "/Countdown"), "NOW!");
    // The dog is not among the unlocked friends, so its entity must not be found at all.
    EXPECT_EQ(engine->Find("Canvas/Hub/Pages/Camp/Friends/Dog/Friend"), nullptr);  // not met
    Tap(reward);
    int gold = Record().goldCoins;
    // The gold varies within a range: 100 is allowed, 1000 is not. Later checks use the amount
    // actually received.
    EXPECT_GE(gold, 100);
    EXPECT_LT(gold, 1000);
    EXPECT_EQ(Record().gems, 1);
    Json stored = Stored();
    EXPECT_EQ(stored["goldCoins"], gold);
    // The record stores the moment the next reward is due, 22 hours after the claim, and not the
    // moment of the claim.
    EXPECT_EQ(stored["campFriendCatTargetCooldownDate"],
              clock->UtcNow().AddSeconds(22 * 3600).ToString());
    // The reward panel lists what came, from the payout table.
    EXPECT_TRUE(engine->Find("Canvas/Hub/Pages/Camp/Payout/Panel")->activeInHierarchy());
    auto* panel = engine->Find("Canvas/Hub/Pages/Camp/Payout")->GetComponent<GUI_PayoutMisc>();
    ASSERT_EQ(panel->payoutIcons.size(), 2u);
    EXPECT_EQ(panel->payoutIcons[0]->GetComponent<GUI_PayoutMiscIcon>()->payout.quantity, gold);
    // Closed by hand because the first step below goes on in the same menu, without a restart.
    Tap("Canvas/Hub/Pages/Camp/Payout/Panel/ButtonClose");

    struct Step {
        const char* what;
        double advance;  // seconds on the clock before looking again
        bool restart;
        bool pays;
    };
    // Advances add up from the claim at hour 0, with the reward due at hour 22. The steps look at
    // one minute, hour 21, hour -27 and hour -5. The last must pay although it lies before hour
    // 22: after the clock went back, the wait may last no longer than 22 hours from the new time,
    // -27 + 22 = -5.
    const Step steps[] = {
        {"a minute later", 60, false, false},
        {"after a restart, 21 hours in", 21 * 3600 - 60, true, false},
        {"the clock set back two days", -48 * 3600, true, false},
        {"22 hours after the clock went back", 22 * 3600, true, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        clock->Advance(s.advance);
        if (s.restart) Restart();
        OpenPage("Camp");
        // Read again in each step, after any restart, so that gold already earned does not count
        // as a new payment.
        int before = Record().goldCoins;
        Tap(reward);
        EXPECT_EQ(Record().goldCoins > before, s.pays);
        if (!s.pays) {
            EXPECT_NE(TextAt(reward + "/Countdown"), "NOW!");
        }
    }
}

TEST_F(HubTest, TheDogsRewardUsesEveryPayoutItemItNames) {
    WithRecord([](PlayerData& pd) { pd.unlockedFriendsID = {"dog"}; });
    // Set after WithRecord has reopened the menu, so that 50 is the value the tap starts from.
    AppManager::currentEnergy = 50;
    OpenPage("Camp");
    Tap("Canvas/Hub/Pages/Camp/Friends/Dog/Friend/Reward");
    EXPECT_EQ(AppManager::currentEnergy, 55);
    // Energy has a key of its own in the store, outside the player record. The default of -1 tells
    // a missing key from a real amount.
    EXPECT_EQ(store->GetInt("energy", -1), 55);
    EXPECT_EQ(AppManager::playerBonusAttackDamage, 5);
    EXPECT_EQ(AppManager::playerBonusMaxHealth, 50);
    auto* panel = engine->Find("Canvas/Hub/Pages/Camp/Payout")->GetComponent<GUI_PayoutMisc>();
    // Energy, attack and health make three icons, and the log must hold no complaint about an
    // unknown target.
    EXPECT_EQ(panel->payoutIcons.size(), 3u);
    EXPECT_FALSE(log->Contains("targetID not found"));
    EXPECT_NE(Stored()["campFriendDogTargetCooldownDate"], "");
}

TEST_F(HubTest, ShopSellsGemsForMoneyAndGoodsForGemsAndSaysWhyWhenItCannot) {
    WithRecord([](PlayerData& pd) {
        pd.gems = 0;
        pd.lootList.clear();
    });
    OpenPage("Shop");
    // A real-money gem pack.
    Tap("Canvas/Hub/Pages/Shop/Products/P0");
    // The product id reached the purchase service, and its 80 gems are checked in the record, in
    // the store and on the banner.
    EXPECT_EQ(purchases->calls().back(), "Purchase gems_80");
    EXPECT_EQ(Record().gems, 80);
    EXPECT_EQ(Stored()["gems"], 80);
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Shop/GemBanner/Text"), "+80");

    // A failed one changes nothing and says so.
    purchases->SetAnswer(false, PurchaseFailureReason::PaymentDeclined);
    Tap("Canvas/Hub/Pages/Shop/Products/P1");
    EXPECT_EQ(Record().gems, 80);
    EXPECT_TRUE(log->Contains("ZZ = PaymentDeclined"));
    EXPECT_NE(TextAt("Canvas/Hub/Pages/Shop/Result").find("failed"), std::string::npos);

    // An offer dearer than the wallet: the dialog stays and says why.
    Record().gems = 19;
    Tap("Canvas/Hub/Pages/Shop/Offers/WeaponCores");
    Tap("Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonBuy");
    EXPECT_EQ(Record().gems, 19);
    EXPECT_EQ(Cores("core_weapon"), 0);
    EXPECT_TRUE(engine->Find("Canvas/Hub/Pages/Shop/Confirm")->activeSelf());
    EXPECT_EQ(TextAt("Canvas/Hub/Pages/Shop/Confirm/Panel/Result"), "Not enough gems");
    EXPECT_TRUE(Played("SFX_DEBUFF"));

    // Exactly enough leaves none.
    Record().gems = 20;
    // The dialog is still open from the refusal, so the same button is tapped again without
    // choosing the offer anew.
    Tap("Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonBuy");
    EXPECT_EQ(Record().gems, 0);
    EXPECT_EQ(Cores("core_weapon"), 5);
    EXPECT_EQ(Stored()["gems"], 0);
    EXPECT_EQ(StoredCores(Stored(), "core_weapon"), 5);
    EXPECT_TRUE(engine->Find("Canvas/Hub/Pages/Shop/Success")->activeSelf());
}

TEST_F(HubTest, AFixedEquipmentOfferAddsEachPieceWithItsOwnRollAndShowsThem) {
    WithRecord([](PlayerData& pd) { pd.gems = 40; });
    // Bought pieces are expected at the end of the list, so this count is also the index of the
    // first new one.
    size_t owned = Record().equipmentList.size();
    OpenPage("Shop");
    Tap("Canvas/Hub/Pages/Shop/Offers/ThreeStaffs");
    Tap("Canvas/Hub/Pages/Shop/Confirm/Panel/ButtonBuy");
    ASSERT_EQ(Record().equipmentList.size(), owned + 3);
    // A set drops duplicates, so a size of 3 proves that the pieces got three different instance
    // ids.
    std::set<int> ids;
    for (size_t i = owned; i < owned + 3; ++i) {
        EXPECT_EQ(Record().equipmentList[i].equipmentID, "weapon_woodenstaff");
        EXPECT_EQ(Record().equipmentList[i].rarity, Rarity::Common);
        ids.insert(Record().equipmentList[i].instance_id);
    }
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(Stored()["equipmentList"].size(), owned + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(engine->Find("Canvas/Hub/Pages/Shop/Success/Panel/Pieces/S" + std::to_string(i))
                        ->activeSelf());
}

TEST(ShopRarity, DrawsFallIntoTheirBands) {
    // The chances act as bands laid end to end: Legendary up to 0.05, Epic up to 0.05 + 0.15 =
    // 0.2, Rare above that. The upper edge belongs to its band, so 0.05 is still Legendary and 0.2
    // still Epic, a comparison that depends on how the float sum rounds.
    Shop_Item_GemForItem offer;
    offer.randomLegendaryChance = 0.05f;
    offer.randomEpicChance = 0.15f;
    offer.randomRareChance = 0.8f;
    struct Case {
        float w;
        Rarity want;
    };
    for (const Case& c : {Case{0.05f, Rarity::Legendary}, Case{0.2f, Rarity::Epic},
                          Case{0.21f, Rarity::Rare}, Case{1.0f, Rarity::Rare}})
        EXPECT_EQ(offer.RarityFor(c.w), c.want) << c.w;
}

}  // namespace
