// The game's own clips, measured instead of listened to. Set VIALCASTER_WAV_DIR to a folder to
// also get every clip as a WAV file there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "platform/audio/Audio.h"
#include "platform/audio/Synth.h"
#include "support/AudioMeasure.h"

namespace {

// Does nothing when the variable is unset or empty. Files are named after the clip without its
// folder, so effects and music end up side by side.
void MaybeWriteWav(const AudioClip& clip) {
    const char* dir = std::getenv("VIALCASTER_WAV_DIR");
    if (dir && *dir) {
        EXPECT_TRUE(WriteWav(clip, std::string(dir) + "/" + clip.name + ".wav"));
    }
}

// Googletest's ASSERT macros cannot be used in a function that returns a value, so a failed load
// is recorded here and null is returned. Callers must check the pointer before using it.
std::shared_ptr<const AudioClip> Clip(const std::string& id) {
    std::string error;
    auto clip = AudioLibrary::Load(id, error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

TEST(GameClipsTest, EveryEffectTheGamePlaysLoadsWithinFullScaleAndWithoutClicks) {
    // In alphabetical order, because the list is compared one to one with what LoadFolder returns.
    // Adding, removing or renaming a preset in the folder means updating it here.
    const char* names[] = {"SFX_BUFF",
                           "SFX_BUY",
                           "SFX_CHEST_PAYOUT",
                           "SFX_COIN_PICKUP",
                           "SFX_DEBUFF",
                           "SFX_ENEMY_CREEPER_ATTACK",
                           "SFX_ENEMY_DEATH",
                           "SFX_EXPADD",
                           "SFX_FOOTSTEPS",
                           "SFX_GATEOPEN",
                           "SFX_HERO_DAMAGE",
                           "SFX_HERO_DEATH",
                           "SFX_HERO_SPAWN",
                           "SFX_IMPACT_EARTH",
                           "SFX_IMPACT_FIRE",
                           "SFX_IMPACT_ICE",
                           "SFX_IMPACT_LIGHTNING",
                           "SFX_IMPACT_WIND",
                           "SFX_OBSTACLE_HIT",
                           "SFX_PICKUP",
                           "SFX_PROJECTILE_CAST",
                           "SFX_SALVAGE",
                           "SFX_SELECTSKILL",
                           "SFX_SPELLORB_PICKUP",
                           "SFX_UI_CONFIRM",
                           "SFX_UI_NEGATIVE",
                           "SFX_WALLBOUNCE"};
    std::string error;
    auto folder = AudioLibrary::LoadFolder("sfx", error);
    // One bad preset empties the whole folder, so its message is shown instead of a long list of
    // missing names.
    ASSERT_TRUE(error.empty()) << error;
    std::vector<std::string> loaded;
    for (const auto& c : folder)
        loaded.push_back(c->name);
    EXPECT_EQ(loaded, std::vector<std::string>(std::begin(names), std::end(names)));

    for (const auto& clip : folder) {
        SCOPED_TRACE(clip->name);
        MaybeWriteWav(*clip);
        SampleSpan all(clip->samples());
        // Catches a clip that came out nearly silent; the next check catches one that exceeds full
        // scale.
        EXPECT_GT(all.Peak(), 0.2f);
        EXPECT_LE(all.Peak(), 1.0f);
        EXPECT_LT(clip->length, 2.0f);  // effects overlap the action; none drags on
        // A clip that starts or ends away from zero makes the output jump, which is heard as a
        // click.
        EXPECT_LT(std::fabs(clip->samples().front()), 0.01f);
        EXPECT_LT(std::fabs(clip->samples().back()), 0.01f);
    }
}

TEST(GameClipsTest, EffectsSoundLikeWhatTheyAre) {
    using Check = std::function<void(const AudioClip&)>;
    // The bounds are fractions of the clip, not seconds, so a check still fits when a preset is
    // made longer or shorter.
    auto hz = [](const AudioClip& c, double from, double to) {
        return SampleSpan(c.samples(), from, to).CrossingHz();
    };
    auto rms = [](const AudioClip& c, double from, double to) {
        return SampleSpan(c.samples(), from, to).Rms();
    };
    // A blow: short, with its energy up front.
    Check hit = [&](const AudioClip& c) {
        EXPECT_LT(c.length, 0.5f);
        // Compares the first quarter with the whole second half, so a sound that holds its level
        // fails even if it is short.
        EXPECT_GT(rms(c, 0, 0.25), 2 * rms(c, 0.5, 1));
    };
    const std::pair<const char*, Check> cases[] = {
        {"SFX_COIN_PICKUP",  // a bright ping, then a higher one
         [&](const AudioClip& c) {
             // Both pitch checks allow about 10 percent. The windows leave a gap between 0.15 and
             // 0.25, so the change from one note to the next is not measured.
             EXPECT_NEAR(hz(c, 0.02, 0.15), 988, 99);
             EXPECT_NEAR(hz(c, 0.25, 0.6), 1319, 132);
         }},
        {"SFX_FOOTSTEPS",  // a soft, low tap
         [&](const AudioClip& c) {
             EXPECT_LE(c.length, 0.15f);
             EXPECT_LT(hz(c, 0, 1), 300);
             EXPECT_LT(SampleSpan(c.samples()).Peak(), 0.5f);
         }},
        {"SFX_GATEOPEN",  // a rumble that rises
         [&](const AudioClip& c) {
             EXPECT_GE(c.length, 1.0f);
             EXPECT_LT(hz(c, 0.1, 0.3), 150);
             // Relative to the clip's own beginning, so the rumble can be retuned as long as it
             // still rises by half.
             EXPECT_GT(hz(c, 0.6, 0.8), 1.5 * hz(c, 0.1, 0.3));
         }},
        {"SFX_HERO_DEATH",  // a long fall
         [&](const AudioClip& c) { EXPECT_GT(hz(c, 0.05, 0.2), 2.5 * hz(c, 0.6, 0.75)); }},
        {"SFX_UI_NEGATIVE",  // a low buzz
         [&](const AudioClip& c) {
             EXPECT_LT(hz(c, 0, 1), 200);
             EXPECT_GT(rms(c, 0, 1), 0.2f);
         }},
        {"SFX_UI_CONFIRM",  // two notes going up
         [&](const AudioClip& c) { EXPECT_GT(hz(c, 0.4, 0.9), 1.2 * hz(c, 0.05, 0.3)); }},
        {"SFX_HERO_DAMAGE", hit},
        {"SFX_OBSTACLE_HIT", hit},
        {"SFX_IMPACT_EARTH", hit},
        {"SFX_IMPACT_FIRE", hit},
        {"SFX_IMPACT_ICE", hit},
        {"SFX_IMPACT_LIGHTNING", hit},
    };
    for (const auto& [name, check] : cases) {
        SCOPED_TRACE(name);
        auto clip = Clip(std::string("sfx/") + name);
        // Leaves the whole test, not just this pass, so effects listed after one that fails to
        // load are not checked.
        ASSERT_TRUE(clip);
        check(*clip);
    }
}

TEST(GameClipsTest, LoopingTracksJoinSeamlesslyAndOneTimeTracksEndInSilence) {
    for (const char* track : {"town", "frost", "story", "bossburnt", "gamewin", "gamelose"}) {
        SCOPED_TRACE(track);
        const std::string id = std::string("music/") + track;
        std::string error;
        // The pattern is parsed separately from the clip because the checks below need its tempo,
        // bar count and loop flag.
        auto j = LoadJsonFile(AssetPaths::JsonFile(id), error);
        ASSERT_TRUE(j) << error;
        auto pattern = ParseMusicPattern(*j, id, error);
        ASSERT_TRUE(pattern) << error;
        auto clip = Clip(id);
        ASSERT_TRUE(clip);
        // The length is known before the samples are rendered; both must agree.
        const float length = clip->length;
        // Comes after the length has been read, since writing the file needs the samples.
        MaybeWriteWav(*clip);
        // Holds for one value per sample step, so the sample count divided by the rate is the
        // duration in seconds.
        EXPECT_FLOAT_EQ(length, static_cast<float>(clip->samples().size()) / clip->sampleRate);
        SampleSpan all(clip->samples());
        EXPECT_GT(all.Peak(), 0.3f);
        EXPECT_LE(all.Peak(), 1.0f);
        if (pattern->loop) {
            // Beats times seconds per beat: 8 bars of 4 beats at tempo 120 would be 32 * 0.5 = 16
            // s. A loop that is longer or shorter than its bars would lose the beat at each
            // repeat.
            double bars = pattern->bars * pattern->beatsPerBar * 60.0 / pattern->tempo;
            EXPECT_NEAR(clip->length, bars, 1e-3);
            // On repeat the first sample follows the last, so the step between them has to be
            // small. Neither needs to be near zero, unlike in the effects.
            EXPECT_LT(std::fabs(clip->samples().back() - clip->samples().front()), 0.05f);
        } else {
            EXPECT_LT(clip->length, 10.0f);  // a jingle, not a track
            // Looks at the last hundredth of the clip, the final 50 ms of a 5 s jingle, which must
            // have faded out before playback stops.
            EXPECT_LT(SampleSpan(clip->samples(), 0.99, 1).Peak(), 0.01f);
        }
    }
}

}  // namespace
