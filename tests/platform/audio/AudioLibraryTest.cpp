/*
 * Checks how AudioLibrary turns JSON presets and note patterns into clips, and what it reports
 * when a file is wrong. The fixture points AssetPaths at a temporary folder, tests write files
 * there by asset id and load them back through the library. The asset root and the clip cache are
 * shared by the whole process, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/audio/Audio.h"
#include "support/TempDir.h"

namespace {

// Clips under a scratch asset folder, so broken presets never touch the game's own.
class AudioLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read before SetRoot replaces it; TearDown has no other way to get it back.
        savedRoot_ = AssetPaths::Root();
        AssetPaths::SetRoot(dir_.path());
        std::filesystem::create_directories(dir_ / "sfx");
        // Clips are cached by id, so one loaded earlier under the real root could otherwise answer
        // for a file written here.
        AudioLibrary::ClearCache();
    }
    void TearDown() override {
        // Drops the scratch clips so that later tests cannot receive them under the same ids.
        AudioLibrary::ClearCache();
        AssetPaths::SetRoot(savedRoot_);
    }
    // Takes an id without extension, "sfx/bad" for sfx/bad.json. Only the sfx folder is created by
    // SetUp, so ids in other folders need their directory made first.
    void Write(const std::string& id, const std::string& text) {
        WriteFileBytes(dir_ / (id + ".json"), text);
    }

    TempDir dir_;
    std::string savedRoot_;
};

TEST_F(AudioLibraryTest, ABadPresetIsOneErrorNamingTheFileAndTheMember) {
    struct Case {
        const char* json;
        // Empty when the error concerns the document as a whole, in which case the member check is
        // skipped.
        const char* where;  // member path in the message
        // A fragment of the message, so "must be from" matches whatever the limits are.
        const char* what;
    };
    // Each entry breaks one rule, so the message has one cause. Member paths count from 0, notes
    // within a string from 1: the second layer is layers[1], the second note is "note 2". In the
    // case with too many beats, two notes of length 1 take 4 beats each, 8 in total, against one
    // bar of 4.
    const Case cases[] = {
        {R"({"duration": 0.1, "waveform": "sine", "frequency": 440, "pitch": 2})", "pitch",
         "unknown field"},
        {R"({"duration": 0.1, "layers": [{"waveform": "sine", "frequency": 440},
                                         {"wavefrom": "saw", "frequency": 90}]})",
         "layers[1].wavefrom", "unknown field"},
        {R"({"duration": 0.1, "waveform": "sqare", "frequency": 440})", "waveform",
         "unknown waveform 'sqare' (sine, square, triangle, saw, noise)"},
        {R"({"duration": 0.1, "waveform": 2, "frequency": 440})", "waveform",
         "expected a waveform name"},
        {R"({"duration": 0.1, "frequency": 440})", "waveform", "missing"},
        {R"({"waveform": "sine", "frequency": 440})", "duration", "missing"},
        {R"({"duration": 0.1, "waveform": "sine"})", "frequency", "missing"},
        {R"({"duration": -1, "waveform": "sine", "frequency": 440})", "duration", "must be from"},
        {R"({"duration": 0.1, "waveform": "sine", "frequency": "high"})", "frequency",
         "expected a number"},
        {R"({"duration": 0.1, "layers": [{"waveform": "sine", "frequency": 440,
                                          "sustain": 1.5}]})",
         "layers[0].sustain", "must be from 0 to 1, found 1.5"},
        {R"({"duration": 0.1, "layers": [{"waveform": "sine", "frequency": 440,
                                          "start": 0.1}]})",
         "layers[0].start", "must be from"},
        {R"({"duration": 0.1, "waveform": "saw", "layers": [{"waveform": "sine",
                                                              "frequency": 440}]})",
         "waveform", "belongs inside a layer"},
        {R"({"duration": 0.1, "layers": []})", "layers", "expected 1 to 16 layers"},
        {R"([0.1, "sine"])", "", "expected a sound preset or a note pattern"},
        // Note patterns.
        {R"({"voices": [{"waveform": "sine", "notes": "C4 1/4"}]})", "tempo", "missing"},
        {R"({"tempo": 90, "voices": [{"wave": "sine", "waveform": "sine", "notes": "C4 1"}]})",
         "voices[0].wave", "unknown field"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": "C4 1/8, H4 1/8"}]})",
         "voices[0].notes", "note 2 'H4 1/8': expected a pitch"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": "C4 1/0"}]})", "voices[0].notes",
         "note 1 'C4 1/0': expected a length"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": "C4 1/8, E4"}]})",
         "voices[0].notes", "note 2 'E4': a note needs a pitch and a length"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": ["C4 1/4", 7]}]})",
         "voices[0].notes[1]", "expected a string of notes"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": ""}]})", "voices[0].notes",
         "no notes"},
        {R"({"tempo": 90, "bars": 1, "voices": [{"waveform": "sine", "notes": "C4 1, D4 1"}]})",
         "voices[0].notes", "run 8 beats, longer than the 4-beat loop"},
        {R"({"tempo": 90, "voices": [{"waveform": "sine", "notes": "C4 1",
                                      "frequency": 440}]})",
         "voices[0].frequency", "unknown field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Overwrites the same file in each pass without clearing the cache, so the test also
        // relies on a failed load not being remembered.
        Write("sfx/bad", c.json);
        std::string error;
        EXPECT_EQ(AudioLibrary::Load("sfx/bad", error), nullptr);
        const std::string prefix = dir_ / "sfx/bad.json: ";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // "starts with" test.
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        if (*c.where) {
            EXPECT_NE(error.find(std::string(c.where) + ": "), std::string::npos) << error;
        }
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
        // The message has to fit on one log line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(AudioLibraryTest, AFolderLoadsInNameOrderAndOneBadFileFailsIt) {
    // Written in reverse order, so the sorted result cannot simply be the order of creation.
    Write("sfx/B_TWO", R"({"duration": 0.2, "waveform": "saw", "frequency": 110})");
    Write("sfx/A_ONE", R"({"duration": 0.1, "waveform": "sine", "frequency": 440})");
    std::string error;
    auto clips = AudioLibrary::LoadFolder("sfx", error);
    // Stops the test here on a mismatch, because the lines below index into the vector.
    ASSERT_EQ(clips.size(), 2u) << error;
    EXPECT_EQ(clips[0]->name, "A_ONE");
    EXPECT_EQ(clips[0]->id, "sfx/A_ONE");
    EXPECT_EQ(clips[1]->name, "B_TWO");
    EXPECT_FLOAT_EQ(clips[1]->length, 0.2f);
    // Loaded once: the same clip comes back without rendering it again.
    EXPECT_EQ(AudioLibrary::Load("sfx/A_ONE", error), clips[0]);

    // The two good presets are still there and already loaded, yet the result must be empty: a
    // folder loads completely or not at all.
    Write("sfx/C_BAD", R"({"duration": 0.1, "waveform": "sine"})");
    EXPECT_TRUE(AudioLibrary::LoadFolder("sfx", error).empty());
    EXPECT_NE(error.find("C_BAD.json: frequency: missing"), std::string::npos) << error;
}

}  // namespace
