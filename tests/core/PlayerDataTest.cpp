/*
 * Checks the player's saved record, the equipment built from table definitions and the random
 * rolls behind it. The fixture tests boot a whole game and work on the live record inside the
 * manager, so equipping there also reaches the global hero statistics in AppManager. The later
 * tests need no game: they build stats, tooltips and a small equipment list by hand, and fix the
 * random seed before they draw.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/GameDataManager.h"
#include "support/GameFixture.h"

namespace {

// Starts each test from a booted game. Both pointers refer to the manager's own data, so a change
// through pd is a change to the record the manager itself uses.
class PlayerDataTest : public GameFixture {
protected:
    void SetUp() override {
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        gdm = GameDataManager::instance;
        pd = &gdm->playerData;
    }
    // The lookup is dereferenced without a check, so id must name a piece in the table. The
    // reference lets a test see whether an upgrade altered the definition itself.
    const Equipment& Def(const char* id) { return *gdm->equipmentData->DoGetEquipmentByid(id); }
    GameDataManager* gdm = nullptr;
    PlayerData* pd = nullptr;
};

TEST_F(PlayerDataTest, ReadingFillsPresentMembersOnlySkipsWrongTypesAndIgnoresUnknown) {
    pd->gems = 17;
    pd->goldCoins = 5;
    std::string err;
    int warnings = 0;
    // Wrong types and unknown keys do not make the read fail. The one warning is for accountLevel,
    // a string where a number belongs; fromTheFuture passes silently.
    ASSERT_TRUE(ReadFromJsonText(*pd,
                                 R"({"goldCoins": 250, "accountLevel": "three", "fromTheFuture": 1,
                                     "characterStats": {"characterDefaultMaxHealth": 640}})",
                                 err, &warnings));
    EXPECT_EQ(pd->gems, 17);         // absent: kept
    EXPECT_EQ(pd->goldCoins, 250);   // present: replaced
    EXPECT_EQ(pd->accountLevel, 0);  // wrong type: skipped
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "accountLevel"));
    EXPECT_EQ(pd->characterStats.characterDefaultMaxHealth, 640);
    EXPECT_EQ(pd->characterStats.characterDisplayName, "Hero");  // nested: present members only
    EXPECT_FALSE(ReadFromJsonText(*pd, "not json", err));
    EXPECT_EQ(pd->goldCoins, 250);
}

TEST_F(PlayerDataTest, RecordRoundTripsThroughItsJsonText) {
    pd->characterStats.characterDefaultAttackInterval = 0.8f;
    pd->unlockedFriendsID = {"cat"};
    pd->campFriendDogTargetCooldownDate = "2026-12-23T03:13:25+00:00";
    std::string text = WriteToJsonText(*pd);
    // As a float 0.8 is not exact and would widen to about 0.800000012, so this pins the short
    // form, which still reads back to the same float.
    EXPECT_NE(text.find("\"characterDefaultAttackInterval\":0.8,"), std::string::npos);
    PlayerData copy;
    std::string err;
    ASSERT_TRUE(ReadFromJsonText(copy, text, err));
    EXPECT_EQ(WriteToJsonText(copy), text);
    EXPECT_EQ(copy.characterStats.characterDefaultAttackInterval, 0.8f);
    ASSERT_EQ(copy.equipmentList.size(), 3u);
    EXPECT_EQ(copy.equipmentList[2].bonusStats.size(), pd->equipmentList[2].bonusStats.size());
}

TEST_F(PlayerDataTest, LookupsNormaliseIdsTheirOwnWay) {
    pd->lootList = {{"core_weapon", 4}};
    EXPECT_EQ(pd->DoGetLootQuantityByID("  CORE_Weapon "), 4);
    EXPECT_EQ(pd->DoGetLootQuantityByID("core_hat"), 0);
    ASSERT_NE(pd->DoGetPassiveBuffByID("MAX health"), nullptr);
    EXPECT_EQ(pd->DoGetPassiveBuffByID("MAX health")->skill_id, "maxhealth");
    // The upgrade does not fold the inner space away as the getter above does: the text that found
    // maxhealth finds nothing here, and the warning quotes it unchanged.
    EXPECT_EQ(pd->DoUpgradePassiveBuffByID("MAX health"), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning,
                              "DoUpgradePassiveBuffByID targetID not found = MAX health"));
    ASSERT_NE(gdm->equipmentData->DoGetEquipmentByid(" WEAPON_WOODENSTAFF "), nullptr);
}

TEST_F(PlayerDataTest, PassiveBuffLevelIsCappedAtTheTableMaximum) {
    SavePassiveBuffs* b = pd->DoGetPassiveBuffByID("attackspeed");
    b->skill_level = 10;  // the table's maxLevel
    // At the cap the call still returns the buff, not null, so a non-null result does not prove
    // that the level rose.
    SavePassiveBuffs* up = pd->DoUpgradePassiveBuffByID("attackspeed");
    ASSERT_EQ(up, b);
    EXPECT_EQ(b->skill_level, 10);
}

TEST_F(PlayerDataTest, NewInstancesOwnTheirRollsAndUpgradesChangeOnlyThemselves) {
    Random::InitState(3);
    SaveEquipment a(Def("weapon_thornwand"), Rarity::Rare);
    SaveEquipment b(Def("weapon_thornwand"), Rarity::Rare);
    const EquipmentExperience& row =
        *gdm->experienceData->DoGetEquipmentExperienceByRarity(Rarity::Rare);
    EXPECT_EQ(a.max_level, row.maxLevel);
    EXPECT_EQ(a.upgrade_required_gold, row.goldRequiredToNextLevel[0]);
    EXPECT_EQ(a.upgrade_required_cores, row.coreRequiredToNextLevel[0]);
    EXPECT_NE(a.instance_id, b.instance_id);
    // A flat 4 with spread 2.5 rolls 4 + [-2, 2).
    for (const SaveEquipment* e : {&a, &b}) {
        // The spread is cut to 2 and the upper end is excluded, so whole offsets run from -2 to 1
        // and the results from 2 to 5.
        EXPECT_GE(e->bonusStats[0].finalFlatValue, 2);
        EXPECT_LE(e->bonusStats[0].finalFlatValue, 5);
    }
    pd->DoAddEquipmentToPlayerData(a);
    pd->DoAddEquipmentToPlayerData(b);
    // The record starts with three pieces, so the two added ones sit at 3 and 4.
    SaveEquipment& mine = pd->equipmentList[3];
    // One step below the last level: with a maxLevel of 10 the upgrade would go from 8 to 9, and
    // there both costs become 0.
    mine.current_level = row.maxLevel - 2;
    float before = pd->equipmentList[4].upgradableStats.value;
    ASSERT_TRUE(gdm->DoUpgradeEquipment(mine));
    EXPECT_EQ(mine.current_level, row.maxLevel - 1);
    EXPECT_EQ(mine.upgrade_required_gold, 0);
    EXPECT_EQ(mine.upgrade_required_cores, 0);
    // The single call adds 8; writing current_level by hand added nothing.
    EXPECT_FLOAT_EQ(mine.upgradableStats.value, Def("weapon_thornwand").upgradableStats.value + 8);
    EXPECT_EQ(pd->equipmentList[4].upgradableStats.value, before);
    EXPECT_EQ(Def("weapon_thornwand").upgradableStats.value, before);  // the definition too

    SaveEquipment stranger(Def("weapon_thornwand"), Rarity::Rare);
    int attack = AppManager::playerInitialAttackDamage;
    EXPECT_FALSE(gdm->DoUpgradeEquipment(stranger));
    EXPECT_EQ(AppManager::playerInitialAttackDamage, attack);  // a miss leaves the hero alone
    mine.coreSpent = 7;
    EXPECT_EQ(mine.salvage_returned_core(), 3);
}

TEST_F(PlayerDataTest, EquippingMovesStatisticsAndDeletingUnknownIdsWarns) {
    SaveEquipment wand(Def("weapon_thornwand"), Rarity::Common);
    // Without its random bonuses the wand changes attack by a fixed amount, so the sum below can
    // be exact.
    wand.bonusStats.clear();
    int id = wand.instance_id;
    pd->DoAddEquipmentToPlayerData(wand);
    int before = AppManager::playerInitialAttackDamage;
    pd->DoSetAsCurrentEquippedEquipment(EquipmentType::Weapon, id);
    // The earlier value already contains the staff's 20: starting from 100, the swap would give
    // 100 - 20 + 35 = 115.
    EXPECT_EQ(AppManager::playerInitialAttackDamage, before - 20 + 35);  // staff off, wand on
    EXPECT_EQ(pd->DoGetCurrentEquippedEquipment(EquipmentType::Weapon)->instance_id, id);
    EXPECT_TRUE(log->Contains("Unequipped Wooden Staff"));
    EXPECT_TRUE(log->Contains("Equipped Thorn Wand"));
    pd->DoDeleteEquipmentFromPlayerData(424242);
    EXPECT_TRUE(log->Contains(LogLevel::Warning,
                              "should not see this but targetInstanceID not found = 424242"));
}

TEST(Tooltips, StatLinesReadAsPlayersExpect) {
    struct Case {
        StatsType stat;
        BonusType type;
        float value;
        const char* tip;
        TooltipType kind;
    };
    // The sign of the value shows in the text and also picks the kind; a zero gives no text at all
    // and counts as Bad.
    const Case cases[] = {
        {StatsType::Max_Health, BonusType::Flat, 12, "+12 Max Health", TooltipType::Good},
        {StatsType::Attack_Speed, BonusType::Percent, 2.5f, "+2.5% Attack Speed",
         TooltipType::Good},
        {StatsType::Attack_Damage, BonusType::Flat, -3, "-3 Attack Damage", TooltipType::Bad},
        {StatsType::Critical_Chance, BonusType::Flat, 0, "", TooltipType::Bad},
    };
    for (const auto& c : cases) {
        BonusStats b;
        b.statsType = c.stat;
        b.bonusType = c.type;
        b.finalFlatValue = c.value;
        Tooltip t = b.DoGetTooltip();
        EXPECT_EQ(t.tip, c.tip);
        EXPECT_EQ(t.tooltipType, c.kind);
    }
    EquipmentLevellingStats s;
    s.statsType = EquipmentLevellingStats::StatsType::Max_Health;
    s.value = -5;
    EXPECT_EQ(s.DoGetTooltip().tip, "-5 Max Health");
    EXPECT_EQ(s.DoGetTooltip().tooltipType, TooltipType::Bad);
    s.value = 0;
    EXPECT_EQ(s.DoGetTooltip().tip, "");
}

TEST(BonusRolls, FlatSpreadsOverIntegersAndPercentRoundsToOneDecimalHalfEven) {
    Random::InitState(11);
    BonusStats flat;
    flat.bonusValue = 10;
    flat.valueVaryOffset = 2.7f;
    std::set<float> seen;
    for (int i = 0; i < 500; ++i)
        seen.insert(flat.DoUpdateFinalValue());
    // Set equality checks both ways: nothing outside 8 to 11 appears, and the 500 draws reach all
    // four values. The spread of 2.7 is cut to 2, giving offsets -2, -1, 0 and 1.
    EXPECT_EQ(seen, (std::set<float>{8, 9, 10, 11}));
    BonusStats pct;
    pct.bonusType = BonusType::Percent;
    pct.bonusValue = 5;
    EXPECT_EQ(pct.DoUpdateFinalValue(), 5);
    pct.valueVaryOffset = 1;
    for (int i = 0; i < 200; ++i) {
        float v = pct.DoUpdateFinalValue();
        EXPECT_GE(v, 4.0f);
        EXPECT_LE(v, 6.0f);
        // A value with one decimal becomes whole when multiplied by 10; the float comparison
        // allows for values such as 4.1 having no exact binary form.
        EXPECT_FLOAT_EQ(v * 10, std::round(v * 10));
    }
}

TEST(RandomEquipment, DrawRulesForWorldAndSlot) {
    EquipmentList list;
    auto add = [&](const char* id, WorldName w, EquipmentType t, bool noDrop = false) {
        Equipment e;
        e.equipmentID = id;
        e.worldName = w;
        e.equipmentType = t;
        e.cannotDropByChance = noDrop;
        list.equipmentList.push_back(e);
    };
    add("starter", WorldName::Grand_Garden, EquipmentType::Weapon, true);
    add("gg_weapon", WorldName::Grand_Garden, EquipmentType::Weapon);
    add("gg_any", WorldName::Grand_Garden, EquipmentType::Unspecified);
    add("kk_hat", WorldName::Kindled_Kitchen, EquipmentType::Hat);
    Random::InitState(5);
    ScopedLogCapture capture;
    for (int i = 0; i < 200; ++i) {
        const Equipment* e = list.DoGetRandomEquipment(WorldName::Grand_Garden, EquipmentType::Hat);
        // A draw may come back empty, so null is accepted and just the piece returned is checked;
        // the warning for empty draws is looked for after the loop.
        if (e) {
            EXPECT_EQ(e->equipmentID, "gg_any");  // an any-slot piece fits every slot
        }
        const Equipment* u = list.DoGetRandomEquipment();
        if (u) {
            EXPECT_EQ(u->equipmentID, "gg_any");  // nothing set: only any-slot pieces
        }
        // With just a world set the slot is no bar, so the hat may come, unlike in the call with
        // nothing set.
        const Equipment* w = list.DoGetRandomEquipment(WorldName::Kindled_Kitchen);
        if (w) {
            EXPECT_EQ(w->equipmentID, "kk_hat");
        }
    }
    EXPECT_TRUE(capture->Contains(LogLevel::Warning, "why random equipment null = "));
    EquipmentList none;
    none.equipmentList = {list.equipmentList[0]};
    EXPECT_EQ(none.DoGetRandomEquipment(), nullptr);  // nothing may drop: no endless draw
}

}  // namespace
