/*
 * Runs slow motion and vibration against a real engine with an effects system, whose records show
 * what was asked for. The slow-motion tests spawn a component from a template and step 60 frames a
 * second past the points where the time scale should change. TearDown resets the AppManager
 * values, because the vibration setting is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/AppManager.h"
#include "platform/fx/Effects.h"
#include "presentation/ApplyingSlowMotion.h"

namespace {

class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override { fx = engine.AddSystem(std::make_unique<EffectsSystem>()); }
    void TearDown() override { AppManager::ResetToInitialValues(); }
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 60))); }
    Engine engine;
    EffectsSystem* fx = nullptr;
};

TEST_F(FeedbackTest, ApplyingSlowMotionAsksForItsPeriodWhenItFirstRuns) {
    TemplateLibrary::Get().Define("test/slowmo", Json::parse(R"({"name": "SlowMo",
        "components": [{"type": "ApplyingSlowMotion"}]})"));
    Instantiate("test/slowmo");
    EXPECT_TRUE(fx->records().slowMotion.empty());  // not before its first frame
    RunSeconds(0.9);
    ASSERT_EQ(fx->records().slowMotion.size(), 1u);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);  // by default 5 s at half speed after 1 s
    // 0.9 + 0.2 + 4.8 = 5.9 s of frames, just short of the end at 1 + 5 = 6 s. The period is
    // measured in unscaled time: at half speed, five scaled seconds would take ten.
    RunSeconds(4.8);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(fx->records().slowMotion.size(), 1u);
}

TEST_F(FeedbackTest, ApplyingSlowMotionUsesTheDesignerValues) {
    TemplateLibrary::Get().Define("test/slowmo2", Json::parse(R"({"name": "SlowMo",
        "components": [{"type": "ApplyingSlowMotion", "delay": 0, "desiredFreezeDuration": 2,
                        "desiredTimeScale": 0.3, "desiredEndTimeScale": 0.7}]})"));
    Instantiate("test/slowmo2");
    engine.RunFrames(1);
    ASSERT_EQ(fx->records().slowMotion.size(), 1u);
    const auto& r = fx->records().slowMotion[0];
    EXPECT_FLOAT_EQ(r.duration, 2);
    EXPECT_FLOAT_EQ(r.timeScale, 0.3f);
    EXPECT_FLOAT_EQ(r.delay, 0);
    // Just past the two-second period, which began at once because the delay is 0.
    RunSeconds(2.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);  // the scale it found, not the unused end scale
}

TEST_F(FeedbackTest, VibrationFollowsThePlayersSetting) {
    AppManager::isVibrationOn = false;
    EXPECT_FALSE(Vibration::Vibrate(200));
    AppManager::isVibrationOn = true;
    EXPECT_TRUE(Vibration::Vibrate(15));
    EXPECT_EQ(fx->records().vibrations, std::vector<int>{15});
}

}  // namespace
