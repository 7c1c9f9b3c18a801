/*
 * Drives a full-screen flash over one overlay image and reads the image's colour after a known
 * number of frames. DoActivate sets the colour and restarts the fade; running frames then lowers
 * the alpha in step with game time until isLerping turns false. At 60 frames a second, 0.5 s is 30
 * frames and 0.1 s is 6.
 */
#include <gtest/gtest.h>

#include "presentation/FlashManager.h"

namespace {

class FlashManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Entity* root = engine.CreateEntity("ScreenFlash");
        // The overlay has to exist before FlashManager is added, since the tests expect it to be
        // found without a frame being run.
        overlay = engine.CreateEntity("Overlay", root)->AddComponent<Image>();
        overlay->color = Color::clear();
        flash = root->AddComponent<FlashManager>();
    }
    Engine engine;
    Image* overlay = nullptr;
    FlashManager* flash = nullptr;
};

TEST_F(FlashManagerTest, FindsTheOverlayAndRegisters) {
    EXPECT_EQ(flash->image.get(), overlay);
    EXPECT_EQ(FlashManager::instance, flash);
}

TEST_F(FlashManagerTest, FadesLinearlyFromTheColourToTransparent) {
    const Color colour{0.2f, 0.4f, 0.6f, 0.8f};
    struct Case {
        float duration;
        int frames;
        float remaining;  // share of the colour's alpha still showing
        bool lerping;
    };
    // With 0.5 s, frame 1 leaves 29/30 of the alpha, frame 15 a half, frame 29 one thirtieth, and
    // frame 31 is past the end. A zero duration finishes on its first frame.
    const Case cases[] = {
        {0.5f, 1, 1 - 1 / 30.0f, true}, {0.5f, 15, 0.5f, true}, {0.5f, 29, 1 / 30.0f, true},
        {0.5f, 31, 0, false},           {0.1f, 3, 0.5f, true},  {0, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + "s after " + std::to_string(c.frames));
        // Several earlier cases are still fading here, so this also needs DoActivate to replace a
        // running flash.
        flash->DoActivate(colour, c.duration);
        engine.RunFrames(c.frames);
        EXPECT_NEAR(overlay->color.a, colour.a * c.remaining, 1e-4);
        EXPECT_FLOAT_EQ(overlay->color.r, colour.r);
        EXPECT_FLOAT_EQ(overlay->color.b, colour.b);
        EXPECT_EQ(flash->isLerping, c.lerping);
    }
}

TEST_F(FlashManagerTest, TheDefaultFlashIsWhiteForATenthOfASecond) {
    flash->DoActivate();
    engine.RunFrames(3);
    EXPECT_EQ(overlay->color.r, 1);
    EXPECT_EQ(overlay->color.g, 1);
    EXPECT_NEAR(overlay->color.a, 0.5f, 1e-4);
    engine.RunFrames(4);
    EXPECT_FALSE(flash->isLerping);
    EXPECT_NEAR(overlay->color.a, 0, 1e-6);
}

TEST_F(FlashManagerTest, ASecondFlashInTheSameFrameRestartsWithItsColour) {
    flash->DoActivate();
    engine.RunFrames(2);
    flash->DoActivate();
    // The later call wins on both colour and length: one frame of 0.5 s leaves 29/30, where the
    // default 0.1 s would leave 5/6.
    flash->DoActivate(Color::red(), 0.5f);
    engine.RunFrames(1);
    EXPECT_EQ(overlay->color.r, 1);
    EXPECT_EQ(overlay->color.g, 0);
    EXPECT_NEAR(overlay->color.a, 1 - 1 / 30.0f, 1e-4);
}

TEST_F(FlashManagerTest, AFlashStartedWhilePausedHoldsFullColour) {
    Time::SetTimeScale(0);
    flash->DoActivate(Color::red(), 0.1f);
    engine.RunFrames(60);
    EXPECT_EQ(overlay->color, Color::red());
    EXPECT_TRUE(flash->isLerping);
    Time::SetTimeScale(1);
    // Seven frames are one more than the 0.1 s needs, counted from the unpausing.
    engine.RunFrames(7);
    EXPECT_FALSE(flash->isLerping);
    EXPECT_NEAR(overlay->color.a, 0, 1e-6);
}

TEST_F(FlashManagerTest, DesignerBindingsCanFlash) {
    ASSERT_TRUE(CallOperation(*flash, "DoActivate"));
    engine.RunFrames(1);
    EXPECT_EQ(overlay->color.g, 1);
    EXPECT_GT(overlay->color.a, 0.5f);
}

}  // namespace
