#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/engine/Api.h"
#include "platform/fx/Effects.h"
#include "support/TempDir.h"

namespace {

class EffectsTest : public ::testing::Test {
protected:
    // The engine takes ownership of the system; fx is a plain pointer for reading its records and
    // stays usable as long as the engine does.
    void SetUp() override { fx = engine.AddSystem(std::make_unique<EffectsSystem>()); }
    // Counts 60 frames to the second, so 1.9 seconds is 114 frames. Rounding keeps a product that
    // lands just under a whole number from losing a frame.
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 60))); }
    Engine engine;
    EffectsSystem* fx = nullptr;
    ScopedLogCapture log;
};

// ---- slow motion ----

TEST_F(EffectsTest, SlowMotionLowersTheScaleThenRestoresTheOneInForce) {
    // Starts from 0.8 rather than 1, so that restoring the earlier scale can be told apart from
    // resetting to the default.
    Time::SetTimeScale(0.8f);
    SlowMotion::Request(2, 0.3f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    RunSeconds(1.9);  // unscaled seconds, however slow the game runs
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    // 2.1 seconds have now passed, just over the requested 2. Measured in slowed game time, the
    // period would have gone on for more than 6.
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.8f);
    EXPECT_FALSE(SlowMotion::isActive());
    ASSERT_EQ(fx->records().slowMotion.size(), 1u);
    EXPECT_FLOAT_EQ(fx->records().slowMotion[0].duration, 2);
}

TEST_F(EffectsTest, DelayedSlowMotionBeginsLater) {
    // The third argument is the delay: the period covers seconds 1 to 2, and the checks fall at
    // 0.9, 1.1 and 2.1.
    SlowMotion::Request(1, 0.5f, 1);
    RunSeconds(0.9);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    RunSeconds(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, TheLatestSlowMotionRequestWins) {
    // A newer period cuts an older one short and still restores the scale from before both.
    SlowMotion::Request(2, 0.3f);
    RunSeconds(0.5);
    // Starts at 0.5 and so ends at 1.5; the checks at 1.4 and 1.6 sit on either side. Had the
    // second request saved the scale it found, the end would bring back 0.3 instead of 1.
    SlowMotion::Request(1, 0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    RunSeconds(0.9);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    RunSeconds(1);  // the first period's end changes nothing
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, ANewerRequestDropsOneStillWaitingForItsDelay) {
    SlowMotion::Request(2, 0.3f, 1);
    SlowMotion::Request(1, 0.5f);
    bool sawOlder = false;
    // 240 frames are 4 seconds, past the point at 3 seconds where the dropped request would have
    // ended. Looking after each frame also catches a brief appearance.
    for (int i = 0; i < 240; ++i) {
        engine.RunFrames(1);
        sawOlder = sawOlder || Time::timeScale() == 0.3f;
    }
    EXPECT_FALSE(sawOlder);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, APeriodInProgressLastsUntilADelayedNewerOneBegins) {
    SlowMotion::Request(3, 0.3f);
    // Waits a second, then replaces the first period, which would have run to second 3. When the
    // newer one ends at second 2 the scale goes back to 1, not to 0.3.
    SlowMotion::Request(1, 0.6f, 1);
    RunSeconds(0.9);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.6f);
    RunSeconds(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, SlowMotionNeverOverridesAPause) {
    SlowMotion::Request(2, 0.3f);
    RunSeconds(1);
    Time::SetTimeScale(0);  // the pause screen opens
    // The period's end at second 2 falls inside the pause. It has to expire without writing the
    // scale, or the game would start moving behind the pause screen.
    RunSeconds(2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(SlowMotion::isActive());
    Time::SetTimeScale(1);  // and closes
    RunSeconds(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, SlowMotionDueDuringAPauseBeginsWhenTimeRunsAgain) {
    Time::SetTimeScale(0);
    SlowMotion::Request(1, 0.5f, 0.5f);
    // The request falls due after half a second but is held back while the scale is 0. Its full
    // second is counted from the frame where it begins, so it is in force after one frame and over
    // 1.1 seconds later.
    RunSeconds(2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    Time::SetTimeScale(1);
    engine.RunFrames(1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    RunSeconds(1.1);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
}

TEST_F(EffectsTest, AZeroSlowMotionScaleIsRefused) {
    // Zero is the scale a pause uses, so such a request is turned down with a warning and the
    // scale is left alone.
    SlowMotion::Request(1, 0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "SlowMotion: refused"));
}

// ---- camera shake ----

TEST_F(EffectsTest, ShakeBuildsUpFadesOutAndEndsAtExactlyZero) {
    // Without roughness the noise holds still, so the offset follows the fade alone.
    CameraShake::Shake(1, 0, 0.5f, 0.5f);
    // The strength is compared as a share of the peak, since its absolute size depends on the
    // noise. With half a second each way, frame 15 is halfway up, frame 30 the peak and frame 45
    // halfway down.
    auto strength = [] { return CameraShake::positionOffset().magnitude(); };
    engine.RunFrames(15);
    float quarter = strength();
    engine.RunFrames(15);
    float peak = strength();
    engine.RunFrames(15);
    float threeQuarters = strength();
    // Guards the two divisions below: a shake that does nothing would otherwise divide by zero.
    ASSERT_GT(peak, 0.01f);
    EXPECT_NEAR(quarter / peak, 0.5f, 0.01f);
    EXPECT_NEAR(threeQuarters / peak, 0.5f, 0.01f);
    EXPECT_GT(CameraShake::rotationOffset().magnitude(), 0);
    // Goes to frame 61, one past the full second. The offsets are compared exactly, because a
    // small remainder would leave the camera displaced for good.
    engine.RunFrames(16);
    EXPECT_EQ(CameraShake::positionOffset(), Vector3{});
    EXPECT_EQ(CameraShake::rotationOffset(), Vector3{});
    EXPECT_EQ(fx->shakeCount(), 0);
}

TEST_F(EffectsTest, RoughShakeJittersWithinItsMagnitude) {
    // No fade-in and one second of fade-out: the 50 frames checked stay within the 60 the shake
    // lasts, so the offset is expected to change on each of them.
    CameraShake::Shake(2, 4, 0, 1);
    Vector3 previous = CameraShake::positionOffset();
    int changes = 0;
    for (int i = 0; i < 50; ++i) {
        engine.RunFrames(1);
        Vector3 o = CameraShake::positionOffset();
        changes += o == previous ? 0 : 1;
        previous = o;
        for (float axis : {o.x, o.y, o.z})
            EXPECT_LE(std::fabs(axis), 2 * fx->positionInfluence.x + 1e-5);
    }
    EXPECT_EQ(changes, 50);
    ASSERT_EQ(fx->records().shakes.size(), 1u);
    EXPECT_FLOAT_EQ(fx->records().shakes[0].roughness, 4);
}

TEST_F(EffectsTest, ShakeRunsInGameTime) {
    CameraShake::Shake(1, 4, 0, 0.5f);
    engine.RunFrames(10);
    Time::SetTimeScale(0);
    Vector3 held = CameraShake::positionOffset();
    // Two paused seconds would outlast the half-second shake if it ran on real time. Instead the
    // offset is held, and the remaining 20 frames are used up after the pause.
    RunSeconds(2);
    EXPECT_EQ(CameraShake::positionOffset(), held);
    EXPECT_EQ(fx->shakeCount(), 1);
    Time::SetTimeScale(1);
    RunSeconds(0.5);
    EXPECT_EQ(CameraShake::positionOffset(), Vector3{});
}

// ---- vibration ----

class RecordingVibrator : public IVibrationDevice {
public:
    // Writes into the caller's vector, because the device itself is handed over to the system. The
    // vector must exist for as long as pulses can arrive.
    explicit RecordingVibrator(std::vector<int>& out) : out_(out) {}
    void Vibrate(int ms) override { out_.push_back(ms); }

private:
    std::vector<int>& out_;
};

TEST(VibrationTest, PulsesReachTheDeviceOnlyWhenEnabled) {
    struct Case {
        bool enabled;
        int ms;
        bool delivered;
    };
    // A pulse of 0 ms is dropped even when vibration is enabled.
    const Case cases[] = {{true, 200, true}, {false, 200, false}, {true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + (c.enabled ? " on" : " off"));
        Engine engine;
        std::vector<int> pulses;
        auto* fx = engine.AddSystem(
            std::make_unique<EffectsSystem>(std::make_unique<RecordingVibrator>(pulses)));
        bool enabled = c.enabled;
        auto previous = Vibration::SetEnabledProvider([&] { return enabled; });
        EXPECT_EQ(Vibration::Vibrate(c.ms), c.delivered);
        // The provider captures a local by reference, so the previous one is put back before that
        // local goes out of scope.
        Vibration::SetEnabledProvider(previous);
        EXPECT_EQ(pulses.size(), c.delivered ? 1u : 0u);
        EXPECT_EQ(fx->records().vibrations.size(), pulses.size());
    }
}

// ---- open URL ----

class RecordingOpener : public IUrlOpener {
public:
    explicit RecordingOpener(std::vector<std::string>& out) : out_(out) {}
    // Reports success, so that a false result from OpenUrl::Open in the table below comes from the
    // address check and not from the opener.
    bool Open(const std::string& url) override {
        out_.push_back(url);
        return true;
    }

private:
    std::vector<std::string>& out_;
};

TEST(OpenUrlTest, OnlyWebAddressesReachTheBrowser) {
    struct Case {
        std::string url;
        bool opened;
    };
    // The scheme may be in either case, but it must be http or https, be followed by two slashes
    // and lead to a host. Blanks and line breaks are refused, as is anything in front of the
    // scheme.
    const Case cases[] = {
        {"https://example.com/page?q=1#top", true},
        {"HTTP://Example.com", true},
        {"http://x", true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"https:///path", false},
        {"http:/example.com", false},
        {"https://exa mple.com", false},
        {"https://example.com/\n--help", false},
        {"-https://example.com", false},
        {"", false},
    };
    Engine engine;
    std::vector<std::string> opened;
    auto* fx = engine.AddSystem(
        std::make_unique<EffectsSystem>(nullptr, std::make_unique<RecordingOpener>(opened)));
    ScopedLogCapture log;
    std::vector<std::string> expected;
    int refused = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(OpenUrl::Open(c.url), c.opened);
        if (c.opened) expected.push_back(c.url);
        refused += c.opened ? 0 : 1;
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(fx->records().urls, expected);
    // Ties the warnings to the refusals one to one: ten rows are refused, so ten warnings are
    // expected.
    EXPECT_EQ(log->Count(LogLevel::Warning), refused);
}

TEST(OpenUrlTest, TheDesktopOpenerPassesTheAddressAsOneArgumentWithoutAShell) {
    TempDir dir;
    std::string script = dir / "opener";
    {
        std::ofstream f(script);
        // The script writes its argument count and first argument to a file beside itself, so an
        // address split into pieces would show up as a count other than 1.
        f << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$0.out\"\n";
    }
    // A file made by ofstream is not executable. The stream was closed by the block above, since a
    // script still being written may be refused or read incomplete.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Engine engine;
    engine.AddSystem(std::make_unique<EffectsSystem>(nullptr, MakeDesktopUrlOpener(script)));
    // Everything a shell would act on, in characters an address may hold.
    const std::string url = "https://example.com/a?b=1&c=$(touch${IFS}x);d='e'|f`g`";
    ASSERT_TRUE(OpenUrl::Open(url));
    std::string out = script + ".out";
    std::string got;
    // The launcher may still be running when Open returns, so the output is polled for about 5
    // seconds. Comparing the last character avoids stopping at a half-written line.
    for (int i = 0; i < 500; ++i) {
        engine.RunFrames(1);
        std::ifstream f(out);
        std::getline(f, got);
        if (!got.empty() && got.back() == url.back()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "1|" + url);
}

TEST(OpenUrlTest, AMissingBrowserLauncherIsReported) {
    Engine engine;
    engine.AddSystem(
        std::make_unique<EffectsSystem>(nullptr, MakeDesktopUrlOpener("/nonexistent/launcher")));
    ScopedLogCapture log;
    // A launcher that cannot be started makes Open return false, with its path in the warning, so
    // the failure reaches the caller as well as the log.
    EXPECT_FALSE(OpenUrl::Open("https://example.com"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "cannot start /nonexistent/launcher"));
}

TEST(EffectsWithoutSystemTest, RequestsAreDroppedWithAWarning) {
    Engine engine;
    ScopedLogCapture log;
    SlowMotion::Request(1, 0.5f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no effects system"));
}

}  // namespace
