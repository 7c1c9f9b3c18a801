/*
 * Renders sounds from JSON descriptions and measures the samples: zero crossings for pitch, peak
 * and rms for loudness, sample count for length. Presets come first, with layers timed in seconds,
 * then patterns, whose voices play notes timed in beats. Tests go through Render, except the note
 * text test, which stops at the parsed pattern. SampleSpan bounds are fractions of the whole clip,
 * not seconds, so 0.5 in a two second clip is the one second mark.
 */
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Audio.h"
#include "support/AudioMeasure.h"

namespace {

// An ASSERT needs a function returning void, so a failure is only recorded here and the null clip
// goes back to the caller, who has to check it before reading samples.
std::shared_ptr<AudioClip> Render(const std::string& json) {
    std::string error;
    auto clip = SynthesizeClip(Json::parse(json), "sfx/test", "test.json", error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

// A one-voice pattern around `voice` members.
std::string Pattern(const std::string& top, const std::string& voice) {
    // At tempo 120 a beat lasts 0.5 s and a bar of four beats 2 s, which the times below build on.
    // Both arguments are bare JSON members without outer commas, and neither may be empty or the
    // commas around them would break the parse.
    return R"({"tempo": 120, )" + top + R"(, "voices": [{"waveform": "sine", )" + voice + "}]}";
}

// ---- presets ----

TEST(SynthPresetTest, ClipLengthIsThePresetDuration) {
    struct Case {
        const char* json;
        float duration;
    };
    const Case cases[] = {
        {R"({"duration": 0.05, "waveform": "sine", "frequency": 440})", 0.05f},
        // A layer shorter than the clip leaves silence, not a shorter clip.
        {R"({"duration": 0.3777, "layers": [{"waveform": "square", "frequency": 220,
             "length": 0.1}]})",
         0.3777f},
        {R"({"duration": 2, "layers": [{"waveform": "noise", "start": 1.5},
             {"waveform": "saw", "frequency": 80, "length": 0.5}]})",
         2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto clip = Render(c.json);
        ASSERT_TRUE(clip);
        EXPECT_FLOAT_EQ(clip->length, c.duration);
        // The count is rounded, not cut: 0.3777 s * 44100 is about 16656.6, so the clip has 16657
        // samples.
        EXPECT_EQ(clip->samples().size(), static_cast<size_t>(std::llround(c.duration * 44100)));
        EXPECT_EQ(clip->sampleRate, 44100);
    }
}

TEST(SynthPresetTest, EveryWaveformSoundsAtItsFrequency) {
    for (const char* wave : {"sine", "square", "triangle", "saw"}) {
        SCOPED_TRACE(wave);
        auto clip = Render(std::string(R"({"duration": 1, "waveform": ")") + wave +
                           R"(", "frequency": 440})");
        ASSERT_TRUE(clip);
        // The outer tenths are left out so that the fades at either end don't disturb the count.
        // The tolerance of 2% is 8.8 Hz.
        EXPECT_NEAR(SampleSpan(clip->samples(), 0.1, 0.9).CrossingHz(), 440, 440 * 0.02);
    }
}

TEST(SynthPresetTest, PitchSweepAndVibratoMoveThePitch) {
    auto sweep =
        Render(R"({"duration": 1, "waveform": "sine", "frequency": 200, "frequencyEnd": 2000})");
    ASSERT_TRUE(sweep);
    double early = SampleSpan(sweep->samples(), 0.0, 0.1).CrossingHz();
    double late = SampleSpan(sweep->samples(), 0.9, 1.0).CrossingHz();
    // A sweep even in hertz would average about 290 Hz in this window and fail. The late window
    // centres on 200 * 10^0.95, about 1780 Hz, nearly eight times the early one, so the factor of
    // 5 below leaves room.
    EXPECT_NEAR(early, 224, 30);  // the sweep is even in pitch: 200 * 10^0.05 mid-window
    EXPECT_GT(late, 5 * early);

    // One semitone either side, five times a second: 50 ms windows catch the swing.
    auto wobble = Render(R"({"duration": 1, "waveform": "sine", "frequency": 880,
                             "vibratoRate": 5, "vibratoDepth": 1})");
    ASSERT_TRUE(wobble);
    double lo = 1e9, hi = 0;
    // Each window is a quarter of the 200 ms vibrato period. The first and last windows are
    // skipped to stay clear of the clip's ends.
    for (int w = 1; w < 19; ++w) {
        double hz = SampleSpan(wobble->samples(), w / 20.0, (w + 1) / 20.0).CrossingHz();
        lo = std::min(lo, hz);
        hi = std::max(hi, hz);
    }
    // Two semitones from bottom to top is a ratio of 2^(2/12), about 1.12, and averaging over a
    // window narrows it. Below 1.05 the pitch hardly moved; above 1.2 it swung too far.
    EXPECT_GT(hi / lo, 1.05);
    EXPECT_LT(hi / lo, 1.2);
}

TEST(SynthPresetTest, NoiseIsNoToneAndRendersTheSameEveryTime) {
    auto sine = Render(R"({"duration": 0.5, "waveform": "sine", "frequency": 440})");
    auto noise = Render(R"({"duration": 0.5, "waveform": "noise"})");
    auto coarse = Render(R"({"duration": 0.5, "waveform": "noise", "frequency": 1000})");
    auto dull = Render(R"({"duration": 0.5, "waveform": "noise", "lowpass": 1000})");
    ASSERT_TRUE(sine && noise && coarse && dull);
    // Noise that changes with each sample flips sign about 22050 times a second, which counts as
    // some 11000 Hz and clears 20 * 440 = 8800.
    EXPECT_GT(SampleSpan(noise->samples()).CrossingHz(),
              20 * SampleSpan(sine->samples()).CrossingHz());
    // A new value a thousand times a second changes sign about every other draw.
    EXPECT_NEAR(SampleSpan(coarse->samples()).CrossingHz(), 250, 60);
    EXPECT_LT(SampleSpan(dull->samples()).CrossingHz(), 1500);
    EXPECT_GT(SampleSpan(dull->samples()).Rms(), 0.05f);  // filtered, not silenced

    // Headless runs must be repeatable, so noise comes from a fixed seed, not the clock.
    EXPECT_EQ(Render(R"({"duration": 0.5, "waveform": "noise"})")->samples(), noise->samples());
}

TEST(SynthPresetTest, LayerSoundsOnlyInsideItsSpanAndSettlesAtItsSustain) {
    // The layer sounds from 0.2 s to 0.7 s. It is down to its sustain level by about 0.301 s, and
    // the release fits inside the length, starting near 0.65 s, so the 0.4 to 0.6 window sees the
    // sustain alone.
    auto clip = Render(R"({"duration": 1, "layers": [{"waveform": "sine", "frequency": 300,
        "start": 0.2, "length": 0.5, "attack": 0.001, "decay": 0.1, "sustain": 0.25,
        "release": 0.05}]})");
    ASSERT_TRUE(clip);
    EXPECT_EQ(SampleSpan(clip->samples(), 0, 0.2).Peak(), 0);
    // Exact zero: the release must not spill past the layer's end.
    EXPECT_EQ(SampleSpan(clip->samples(), 0.7, 1).Peak(), 0);
    // The attack peaks after 1 ms, but a 300 Hz cycle takes 3.3 ms, so a full crest may come
    // slightly into the decay. The margin of 0.08 allows for that.
    EXPECT_NEAR(SampleSpan(clip->samples(), 0.2, 0.22).Peak(), 1, 0.08);
    EXPECT_NEAR(SampleSpan(clip->samples(), 0.4, 0.6).Peak(), 0.25, 0.01);
}

TEST(SynthPresetTest, LayersThatAddUpPastFullScaleAreScaledNotClipped) {
    auto clip = Render(R"({"duration": 0.5, "layers": [
        {"waveform": "sine", "frequency": 220}, {"waveform": "sine", "frequency": 220},
        {"waveform": "sine", "frequency": 220}, {"waveform": "sine", "frequency": 220}]})");
    ASSERT_TRUE(clip);
    // Four equal sines in step add up to four times full scale. The clip has to be brought down to
    // just under 1, neither left too loud nor made needlessly quiet.
    SampleSpan all(clip->samples());
    EXPECT_LE(all.Peak(), 1.0f);
    EXPECT_GT(all.Peak(), 0.99f);
    // Still a sine: clipping four times full scale would square it off (rms near the peak).
    SampleSpan held(clip->samples(), 0.2, 0.8);
    // A sine has a ratio of about 0.707, while one clipped at a quarter of its height would give
    // about 0.94. The span avoids the fades, which would lower the rms.
    EXPECT_NEAR(held.Rms() / held.Peak(), std::sqrt(0.5), 0.02);
}

// ---- patterns ----

TEST(SynthPatternTest, LengthIsTheLoopOrItRunsOnToTheLastTail) {
    struct Case {
        std::string json;
        double seconds;
    };
    // In beats of 0.5 s: two bars of four make 4 s; five quarter notes need a second bar, so also
    // 4 s; two bars of three make 3 s; and a whole note filling its 2 s bar plus a 0.5 s release
    // makes 2.5 s.
    const Case cases[] = {
        {Pattern(R"("bars": 2)", R"("notes": "C4 1/4")"), 4.0},
        // No bar count: the longest voice, rounded up to whole bars.
        {Pattern(R"("bars": 0)", R"("notes": "C4 1/4, D4 1/4, E4 1/4, F4 1/4, G4 1/4")"), 4.0},
        {Pattern(R"("beatsPerBar": 3, "bars": 2)", R"("notes": "C4 1/4")"), 3.0},
        // Played once, the last release is not cut off.
        {Pattern(R"("bars": 1, "loop": false)", R"("notes": "C4 1", "gate": 1, "release": 0.5)"),
         2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto clip = Render(c.json);
        ASSERT_TRUE(clip);
        // The length may be off by one sample from rounding, but the next check ties it to the
        // samples actually held.
        EXPECT_NEAR(clip->length, c.seconds, 1.0 / 44100 + 1e-6);
        EXPECT_FLOAT_EQ(clip->length, static_cast<float>(clip->samples().size()) / 44100);
    }
}

TEST(SynthPatternTest, NotesSoundAtTheirPitchAndRestsAreSilent) {
    // A gate of 1 with no release fills each note's slot exactly and leaves no tail, which is why
    // the rest can be checked for exact zero.
    auto clip = Render(Pattern(R"("bars": 1)", R"("notes": "A4 1/2, r 1/4, E5 1/4",
                                                  "gate": 1, "release": 0, "attack": 0.001)"));
    ASSERT_TRUE(clip);
    // 2 s at 120 bpm: A4 for 1 s, a rest, then E5.
    EXPECT_NEAR(SampleSpan(clip->samples(), 0.05, 0.45).CrossingHz(), 440, 5);
    EXPECT_EQ(SampleSpan(clip->samples(), 0.51, 0.74).Peak(), 0);
    EXPECT_NEAR(SampleSpan(clip->samples(), 0.77, 0.98).CrossingHz(), 659.3, 7);
}

TEST(SynthPatternTest, AShortVoiceRepeatsAndALoopRingsIntoItsStart) {
    // The voice is one bar long and has to repeat four times to fill 8 s. Its note starts 1.5 s
    // into each bar and is held for half its slot, 0.25 s, before the release begins.
    const std::string voice = R"("notes": "r 3/4, A4 1/4", "gate": 0.5, "release": 0.4)";
    auto looped = Render(Pattern(R"("bars": 4)", voice));
    auto once = Render(Pattern(R"("bars": 4, "loop": false)", voice));
    ASSERT_TRUE(looped && once);
    for (int bar = 0; bar < 4; ++bar) {
        SCOPED_TRACE(bar);
        // Bar 0's note is held from 1.5 s to 1.75 s, which is 0.1875 to 0.219 of the clip, so this
        // window lies inside it; each later bar adds a quarter.
        EXPECT_GT(SampleSpan(looped->samples(), bar / 4.0 + 0.19, bar / 4.0 + 0.21).Peak(), 0.5f);
    }
    // The last note's release continues at the top of the loop, so the seam does not click.
    EXPECT_GT(SampleSpan(looped->samples(), 0, 0.01).Peak(), 0.05f);
    // The last note's release runs from 7.75 s to about 8.15 s. Played once, the clip grows to
    // hold it and the opening rest stays silent; looped, the extra 0.15 s is mixed into the start.
    EXPECT_EQ(SampleSpan(once->samples(), 0, 0.01).Peak(), 0);
    EXPECT_GT(once->samples().size(), looped->samples().size());
}

TEST(SynthPatternTest, NoteTextReadsPitchesChordsAndLengths) {
    struct Case {
        const char* notes;
        std::vector<std::vector<float>> pitches;
        std::vector<double> beats;
    };
    // Lengths are fractions of a whole note and a beat is a quarter note, so 1/4 is 1 beat, 3/16
    // is 0.75, and a dotted half is 2 * 1.5 = 3. A rest is kept as a note without frequencies, and
    // the strings of an array are read as one run of notes.
    const Case cases[] = {
        {R"("C4 1/4")", {{261.63f}}, {1}},
        {R"("F#3 1/8, Bb2 1/2.")", {{185.0f}, {116.54f}}, {0.5, 3}},
        {R"("A4+C#5+E5 1")", {{440, 554.37f, 659.26f}}, {4}},
        {R"("r 3/8")", {{}}, {1.5}},
        {R"(["C4 1/4, D4 3/16", "E4 1/16"])", {{261.63f}, {293.66f}, {329.63f}}, {1, 0.75, 0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        std::string error;
        auto p = ParseMusicPattern(
            Json::parse(std::string(R"({"tempo": 90, "voices": [{"waveform": "saw", "notes": )") +
                        c.notes + "}]}"),
            "test.json", error);
        ASSERT_TRUE(p) << error;
        const auto& notes = p->voices[0].notes.notes;
        ASSERT_EQ(notes.size(), c.pitches.size());
        double beat = 0;
        for (size_t i = 0; i < notes.size(); ++i) {
            ASSERT_EQ(notes[i].frequencies.size(), c.pitches[i].size());
            for (size_t k = 0; k < c.pitches[i].size(); ++k)
                EXPECT_NEAR(notes[i].frequencies[k], c.pitches[i][k], 0.01);
            EXPECT_DOUBLE_EQ(notes[i].beats, c.beats[i]);
            // Each note starts where the one before it ended, so its beat is the sum of the
            // earlier lengths, rests included.
            EXPECT_DOUBLE_EQ(notes[i].beat, beat);
            beat += c.beats[i];
        }
    }
}

}  // namespace
