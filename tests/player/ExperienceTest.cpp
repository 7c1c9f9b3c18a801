/*
 * Drives the hero's DoGainEXP in a running room and checks the amounts, sounds, levels and
 * experience bar that follow. Level and experience live both on the hero and in AppManager, so
 * several tests compare the two after a gain. The curve is filled in before EnterRoom, and a frame
 * runs afterwards so the hero is up and running before it gains anything. The last test covers the
 * free level at the start of a run instead.
 */
#include "support/SkillsFixture.h"

#include "ui/GUI_PlayerExperiencePoints.h"

namespace {

class ExperienceTest : public SkillsFixture {
protected:
    // A room after the start room: no free level, the hero reads the shared state.
    void SetUp() override {
        SkillsFixture::SetUp();
        curve = {100, 100, 100};
    }
    // Searches from the newest sound backwards, so earlier gains in the same test don't matter; -1
    // means the clip was never played.
    float LastExpPitch() const {
        for (auto it = audio->played().rbegin(); it != audio->played().rend(); ++it)
            if (it->clip == "SFX_EXPADD") return it->pitch;
        return -1;
    }
};

TEST_F(ExperienceTest, GainsAreMultipliedAndRoundedHalfToEven) {
    struct Case {
        float multiplier;
        int gain;
        int added;
    };
    // The products are 7, 7.5 and 4.5: the two halves go to the even neighbours 8 and 4, where
    // rounding half up would give 5 for the last.
    const Case cases[] = {{1.4f, 5, 7}, {1.5f, 5, 8}, {1.5f, 3, 4}};
    EnterRoom(2);
    engine->RunFrames(1);
    for (const auto& c : cases) {
        AppManager::playerCurrentEXPMultiplier = c.multiplier;
        hero()->currentEXP = 0;
        hero()->DoGainEXP(c.gain);
        EXPECT_EQ(hero()->currentEXP, c.added) << c.multiplier << " x " << c.gain;
        EXPECT_EQ(AppManager::playerCurrentEXP, c.added);
    }
}

TEST_F(ExperienceTest, GainSoundRisesFromOneToThreeAcrossTheBarAndBeyondOnOverflow) {
    struct Case {
        int gain;
        float pitch;
    };
    // Each gain starts from an empty bar of 100 at level 0.
    const Case cases[] = {{25, 1.5f}, {99, 2.98f}, {150, 4.0f}};
    EnterRoom(2);
    engine->RunFrames(1);
    for (const auto& c : cases) {
        hero()->currentLevel = 0;
        hero()->currentEXP = 0;
        hero()->DoGainEXP(c.gain);
        // The pitch is 1 + 2 * gain / 100, so 25 gives 1.5, and 150 gives 4 because the overflow
        // is not clamped.
        EXPECT_NEAR(LastExpPitch(), c.pitch, 1e-5) << c.gain;
    }
}

TEST_F(ExperienceTest, TheTableEndClampsToAFullBarAndLaterGainsAreIgnored) {
    // Level 0 needs 10 points and level 1 needs 20, so level 2 is the end of the table.
    curve = {10, 20};
    EnterRoom(2);
    Entity* bar = Instantiate("templates/ui/experience_bar");
    ASSERT_NE(bar, nullptr);
    auto* slider = bar->GetComponent<Slider>();
    auto* label = bar->transform().Find("Label")->entity().GetComponent<Text>();
    engine->RunFrames(1);

    hero()->DoGainEXP(15);  // level 1, 5 of 20
    engine->RunFrames(1);
    EXPECT_EQ(label->text, "Level 2");
    EXPECT_FLOAT_EQ(slider->value, 0.25f);

    hero()->DoGainEXP(100);  // past the last level: the surplus does not carry on
    EXPECT_EQ(hero()->currentLevel, 2);
    EXPECT_EQ(hero()->currentEXP, 20);
    EXPECT_EQ(AppManager::playerCurrentLevel, 2);
    EXPECT_EQ(AppManager::playerCurrentEXP, 20);

    size_t sounds = audio->played().size();
    hero()->DoGainEXP(5);
    hero()->DoInstantGainLevel();
    EXPECT_EQ(hero()->currentLevel, 2);
    EXPECT_EQ(hero()->currentEXP, 20);
    EXPECT_EQ(audio->played().size(), sounds);  // an ignored gain makes no sound
    engine->RunFrames(1);
    EXPECT_EQ(label->text, "Level MAX");
    EXPECT_FLOAT_EQ(slider->value, 1);
}

TEST_F(ExperienceTest, ARunStartsAtLevelZeroAndOutsideTheTutorialOffersAChoiceAfterOneSecond) {
    struct Case {
        RoomType room;
        bool offered;
    };
    for (const Case c : {Case{RoomType::Normal, true}, Case{RoomType::Tutorial, false}}) {
        // What the previous run left behind.
        AppManager::playerCurrentLevel = 7;
        AppManager::playerCurrentEXP = 33;
        table->gainedSkills = {Record("Fury")};
        roomType = c.room;
        EnterRoom(0);
        engine->RunFrames(1);
        EXPECT_EQ(hero()->currentLevel, 0);
        EXPECT_EQ(hero()->currentEXP, 0);
        EXPECT_TRUE(table->gainedSkills.empty());
        EXPECT_FALSE(choiceOpen());

        // A negative result means no choice opened within the wait.
        double after = WaitForChoice(3);
        if (!c.offered) {
            EXPECT_LT(after, 0) << "a tutorial run gets no free level";
            EXPECT_EQ(AppManager::playerCurrentLevel, 0);
            continue;
        }
        EXPECT_GT(after, 0.9);
        EXPECT_LT(after, 1.1);
        EXPECT_EQ(AppManager::playerCurrentLevel, 1);
        EXPECT_EQ(AppManager::playerCurrentEXP, 0);
        EXPECT_EQ(choice()->levelsGained, 1);
        ASSERT_TRUE(Choose(0));
        // Two more seconds show that the free level is offered once and not again after the pick.
        RunSeconds(2);
        EXPECT_FALSE(choiceOpen());
    }
}

}  // namespace
