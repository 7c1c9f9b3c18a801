/*
 * Checks how keyboard state turns into joystick axes and how those axes share one joystick with
 * other sources. The first test sets keys in Input and reads KeyboardAxes; the rest hand Feed its
 * axes and finger flag directly, so no key state is involved. Feed remembers what it was given
 * before, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "platform/input/Input.h"
#include "platform/input/Joystick.h"

namespace {

class JoystickFeedTest : public ::testing::Test {
protected:
    // Key state is static and outlives the fixture, so a key left down would leak into the next
    // test.
    void TearDown() override {
        for (int k = 0; k < int(KeyCode::Count); ++k)
            Input::SetKey(KeyCode(k), false);
    }
    VirtualJoystick* NewJoystick() {
        return engine.CreateEntity("Joystick")->AddComponent<VirtualJoystick>();
    }
    Engine engine;
    JoystickKeyFeed feed;
};

TEST_F(JoystickFeedTest, KeysGiveDirectionsAndOpposedKeysCancel) {
    struct Case {
        std::vector<KeyCode> held;
        Vector2 axes;
    };
    // Opposed keys sum to zero, while Left together with A still gives -1, not -2.
    const Case cases[] = {
        {{}, {0, 0}},
        {{KeyCode::W}, {0, 1}},
        {{KeyCode::Down}, {0, -1}},
        {{KeyCode::D, KeyCode::Up}, {1, 1}},
        {{KeyCode::A, KeyCode::Right}, {0, 0}},
        {{KeyCode::Left, KeyCode::A, KeyCode::S}, {-1, -1}},
    };
    for (const auto& c : cases) {
        for (KeyCode k : c.held)
            Input::SetKey(k, true);
        EXPECT_EQ(KeyboardAxes(), c.axes);
        for (KeyCode k : c.held)
            Input::SetKey(k, false);
    }
}

TEST_F(JoystickFeedTest, OnlyChangesReachTheJoystickSoOtherInputKeepsItsSay) {
    VirtualJoystick* j = NewJoystick();
    feed.Feed(j, {0, 0}, false);
    j->SetAxes(0.3f, -0.4f);  // the bot steers
    feed.Feed(j, {0, 0}, false);
    EXPECT_NEAR(j->Horizontal(), 0.3f, 1e-6);

    feed.Feed(j, {1, 0}, false);  // a key goes down
    EXPECT_EQ(j->Horizontal(), 1);
    feed.Feed(j, {0, 0}, false);  // and up again: the hero stops
    EXPECT_FALSE(j->isPressed());

    // A diagonal is pulled onto the unit circle like any other input.
    feed.Feed(j, {1, 1}, false);
    EXPECT_NEAR(j->Horizontal(), 0.70710678f, 1e-5);
}

TEST_F(JoystickFeedTest, AFingerOnTheJoystickWinsAndHeldKeysResumeAfterIt) {
    VirtualJoystick* j = NewJoystick();
    feed.Feed(j, {0, 1}, false);
    j->PointerDown({0, 0});
    j->PointerDrag({-1, 0});
    // The finger flag is what keeps the held key's {0, 1} from replacing the dragged -1.
    feed.Feed(j, {0, 1}, true);
    EXPECT_EQ(j->Horizontal(), -1);
    j->PointerUp();
    feed.Feed(j, {0, 1}, false);  // the key never moved, yet it steers again
    EXPECT_EQ(j->Vertical(), 1);
}

TEST_F(JoystickFeedTest, TheNextRoomsJoystickGetsTheKeysStillHeld) {
    VirtualJoystick* first = NewJoystick();
    feed.Feed(first, {0, 1}, false);
    VirtualJoystick* second = NewJoystick();
    // The axes are the same as in the last call and only the joystick differs, so remembering the
    // axes alone would leave this one at rest.
    feed.Feed(second, {0, 1}, false);
    EXPECT_EQ(second->Vertical(), 1);
}

}  // namespace
