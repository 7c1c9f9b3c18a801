/*
 * Runs the account experience bar in a bare engine and compares its slider with fractions worked
 * out by hand. SetUp makes one entity for the game data and one for the slider and bar. The bar
 * also draws on AppManager's static values, which outlive an engine, so they are reset before and
 * after a test.
 */
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "meta/GUI_Account.h"
#include "platform/ui/Widgets.h"

namespace {

// The account bar after a run: 80 of 100 at the start, 40 earned, the next level needing 200.
class AccountBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppManager::ResetToInitialValues();
        auto* gdm = engine.CreateEntity("Data")->AddComponent<GameDataManager>();
        gdm->experienceData.data = std::make_shared<GameExperienceData>();
        gdm->experienceData->accountExperience.expToNextLevel = {100, 200};
        gdm->playerData.accountLevel = 0;
        AppManager::accountEXPAtStart = 80;
        AppManager::accountEXPEarned = 40;
        Entity* e = engine.CreateEntity("Bar");
        slider = e->AddComponent<Slider>();
        bar = e->AddComponent<GUI_AutoSetCurrentAccountEXP>();
        bar->animateSliderGain = true;
    }
    void TearDown() override { AppManager::ResetToInitialValues(); }
    Engine engine;
    Slider* slider = nullptr;
    GUI_AutoSetCurrentAccountEXP* bar = nullptr;
};

TEST_F(AccountBarTest, FillsToTheTopThenRunsUpTheNextLevelsBar) {
    engine.RunFrames(1);
    EXPECT_NEAR(slider->value, 0.8f + 0.4f / 60, 1e-3);
    struct Step {
        int frames;
        float value;
    };
    // Full half a second in (0.8 + 0.4 t reaches 1 at t = 0.5), then 0 to 0.1 over a second.
    for (const Step& s :
         {Step{17, 0.8f + 0.4f * 18 / 60}, Step{12, 0.0f}, Step{60, 0.1f}, Step{60, 0.1f}}) {
        // The frames add up: 1 + 17 + 12 = 30 is half a second, and the 20 points left over make
        // 20 / 200 = 0.1, which the last step expects to hold.
        engine.RunFrames(s.frames);
        EXPECT_NEAR(slider->value, s.value, 0.01f) << s.frames;
    }
    EXPECT_EQ(bar->expToNextLevel, 200);
}

TEST_F(AccountBarTest, WithoutTheAnimationTheBarShowsTheRecord) {
    bar->animateSliderGain = false;
    // Level 0 needs 100 points, so 25 give 0.25.
    GameDataManager::instance->playerData.accountEXP = 25;
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
}

}  // namespace
