/*
 * Gains EXP for the hero and checks the skill choice that follows a new level: when it appears,
 * what it offers, and how the game pauses and resumes around it. The tests that use a room enter
 * it, grant EXP, wait for the choice and press a button, then read the outcome from the AppManager
 * values, the log and the skill table. WaitForChoice gives the time waited, or a negative number
 * when no choice opened within the given seconds.
 */
#include <algorithm>
#include <set>

#include "support/SkillsFixture.h"

namespace {

class LevelUpChoiceTest : public SkillsFixture {
protected:
    // A room after the start room, so no free level gets in the way.
    void EnterLaterRoom() {
        EnterRoom(3);
        engine->RunFrames(1);
    }
    // Hidden buttons are left out, so the size of the result is the number of skills the player
    // can pick.
    std::vector<std::string> Offered() const {
        std::vector<std::string> out;
        for (const auto& b : choice()->skills)
            if (b->entity().activeSelf()) out.push_back(b->currentSkill.skillName);
        return out;
    }
};

TEST_F(LevelUpChoiceTest, TwoLevelsAtOnceGiveTwoChoicesHalfASecondApart) {
    EnterLaterRoom();
    // The first two levels cost 30 EXP together, so 35 reaches level 2 and leaves 5 over.
    hero()->DoGainEXP(35);
    EXPECT_EQ(AppManager::playerCurrentLevel, 2);
    EXPECT_EQ(AppManager::playerCurrentEXP, 5);

    ASSERT_GE(WaitForChoice(0.1), 0);
    EXPECT_TRUE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(Offered().size(), 3u);
    // Copied before the press, because the next choice uses the buttons again.
    std::string first = choice()->skills[1]->currentSkill.skillName;
    ASSERT_TRUE(Choose(1));
    EXPECT_FALSE(choiceOpen());
    EXPECT_FALSE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log->Contains("Gained ability = " + first));
    EXPECT_FALSE(Choose(1)) << "a closed choice takes no second press";

    double reopen = WaitForChoice(2);
    EXPECT_NEAR(reopen, 0.5, 0.05);
    ASSERT_TRUE(Choose(0));
    EXPECT_LT(WaitForChoice(2), 0) << "two levels, two choices";
    EXPECT_EQ(table->gainedSkills.size(), 2u);
    EXPECT_EQ(GainedNames().front(), first);
}

TEST_F(LevelUpChoiceTest, ALevelGainedBetweenTwoChoicesJoinsTheBatch) {
    EnterLaterRoom();
    hero()->DoGainEXP(60);  // levels 1 to 3
    ASSERT_GE(WaitForChoice(0.1), 0);
    ASSERT_TRUE(Choose(0));
    RunSeconds(0.2);        // orbs still fly while the next choice waits
    hero()->DoGainEXP(40);  // level 4
    // Starts at 1 for the choice already made above. Levels 1 to 3 and the later level 4 make 4 in
    // all, and the cap of 6 ends the loop if choices keep coming.
    int choices = 1;
    while (WaitForChoice(2) >= 0) {
        ASSERT_EQ(Offered().size(), 3u);
        ASSERT_TRUE(Choose(0));
        ++choices;
        ASSERT_LE(choices, 6);
    }
    EXPECT_EQ(choices, 4);
    EXPECT_EQ(table->gainedSkills.size(), 4u);
    EXPECT_FALSE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(LevelUpChoiceTest, GainedSkillsAreOfferedAgainOnlyWhenTheyStack) {
    // Drawn straight from the table: many draws, so a wrong offer shows up.
    auto t = MakeTable(
        {{"Once", false}, {"Again", true}, {"Third", false}, {"Fourth", false}, {"Off", true}});
    t->skillList[4].enabled = false;
    // With Once gained and not stacking, and Off disabled, just Again, Third and Fourth qualify,
    // so each draw must return exactly these three.
    t->gainedSkills = {t->skillList[0], t->skillList[1]};
    Random::InitState(7);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto offer = t->DoGet3RandomSkills();
        ASSERT_EQ(offer.size(), 3u);
        std::set<const LevelUpSkill*> distinct(offer.begin(), offer.end());
        EXPECT_EQ(distinct.size(), 3u);
        for (const auto* s : offer)
            seen.insert(s->skillName);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Again", "Third", "Fourth"}));
}

TEST_F(LevelUpChoiceTest, WithFewerThanThreeSkillsLeftOnlyThoseAreShown) {
    table = MakeTable({{"Once", false}, {"Again", true}, {"Third", false}});
    EnterLaterRoom();
    table->gainedSkills = {table->skillList[0]};
    hero()->DoGainEXP(10);
    ASSERT_GE(WaitForChoice(0.1), 0);
    auto offered = Offered();
    // The draw order is random, so the names are sorted before comparing.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"Again", "Third"}));
    EXPECT_FALSE(Choose(2)) << "the spare button is hidden";
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "showing fewer choices"));
    ASSERT_TRUE(Choose(0));
    EXPECT_FALSE(AppManager::isGamePaused);
}

TEST_F(LevelUpChoiceTest, WithNothingLeftToOfferTheChoiceIsSkippedAndTheGameGoesOn) {
    table = MakeTable({{"Only", false}});
    EnterLaterRoom();
    table->gainedSkills = {table->skillList[0]};
    hero()->DoGainEXP(35);  // two levels, nothing to give for either
    // Long enough for both levels' turns, including the half second between them.
    RunSeconds(1.5);
    EXPECT_FALSE(choiceOpen());
    EXPECT_FALSE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "the level-up choice is skipped"));

    // A later level, with something to offer again, opens a choice as usual.
    table->skillList.push_back(table->skillList[0]);
    table->skillList.back().skillName = "New";
    table->skillList.back().canStack = true;
    // 35 + 30 makes 65 EXP in total, past the 60 that reach level 3.
    hero()->DoGainEXP(30);
    EXPECT_GE(WaitForChoice(0.1), 0);
}

TEST_F(LevelUpChoiceTest, AChosenSkillThatCannotBeAppliedIsLoggedAndTheGameGoesOn) {
    struct Case {
        const char* what;
        void (*spoil)(GUI_LevelUpSkills&, LevelUpSkillsList&);
        const char* logged;
    };
    const Case cases[] = {
        {"name missing from the table",
         [](GUI_LevelUpSkills& gui, LevelUpSkillsList&) {
             gui.skills[0]->currentSkill.skillName = "Forgotten";
         },
         "DoGetLevelUpSkillByName not found = Forgotten"},
        {"template missing",
         [](GUI_LevelUpSkills& gui, LevelUpSkillsList& t) {
             // The table entry is changed while the button keeps its name, so the lookup by name
             // still succeeds and the failure comes at the template path.
             for (auto& s : t.skillList)
                 if (s.skillName == gui.skills[0]->currentSkill.skillName)
                     s.applyEffectTemplate = "templates/skills/nowhere";
         },
         "templates/skills/nowhere"},
    };
    // All three stack, so a skill picked in the first case can still be offered in the second.
    table = MakeTable({{"A", true}, {"B", true}, {"C", true}});
    EnterLaterRoom();
    for (const auto& c : cases) {
        int volleys = AppManager::shotMultiCount;
        hero()->DoGainEXP(hero()->nextLevelEXP[hero()->currentLevel]);
        ASSERT_GE(WaitForChoice(0.1), 0) << c.what;
        // Spoiled while the choice is open: the buttons have their skills by then, and the press
        // has not yet used them.
        c.spoil(*choice(), *table.get());
        ASSERT_TRUE(Choose(0));
        engine->RunFrames(2);
        EXPECT_TRUE(log->Contains(c.logged)) << c.what;
        EXPECT_EQ(AppManager::shotMultiCount, volleys) << c.what;
        EXPECT_FALSE(AppManager::isGamePaused) << c.what;
        EXPECT_EQ(Time::timeScale(), 1) << c.what;
    }
}

}  // namespace
