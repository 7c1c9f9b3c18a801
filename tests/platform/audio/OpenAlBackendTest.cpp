// The OpenAL backend on OpenAL Soft's null output, which mixes in real time without any sound
// hardware, so these run on a server too.

#include "platform/audio/OpenAlBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"

namespace {

// OpenAL reads its driver list once per process, on first use: every test here asks first.
void UseNullOutput() {
    // The final 0 means don't overwrite: a driver list already set in the environment wins, so a
    // run can choose another output from outside.
    setenv("ALSOFT_DRIVERS", "null", 0);
}

// The samples are a constant 0.25, since these tests count voices, sources and buffers and never
// listen. Each call makes a new clip object, and the length is set by hand to agree with the
// sample count.
std::shared_ptr<const AudioClip> Tone(float seconds, std::string name = "tone") {
    auto clip = std::make_shared<AudioClip>();
    clip->id = "test/" + name;
    clip->name = name;
    clip->length = seconds;
    clip->SetSamples(std::vector<float>(static_cast<size_t>(seconds * clip->sampleRate), 0.25f));
    return clip;
}

// The capture is declared before the backend, so it is already listening when SetUp opens the
// device and is destroyed after the backend.
class OpenAlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseNullOutput();
        std::string error;
        backend = OpenAlAudioBackend::Open(nullptr, error);
        // A skip in SetUp keeps the test body from running, so the bodies use the backend without
        // a null check.
        if (!backend) GTEST_SKIP() << "OpenAL null output unavailable: " << error;
    }
    // This adds a condition to each test here: nothing it did may have logged an error.
    void TearDown() override { EXPECT_EQ(log->Count(LogLevel::Error), 0); }

    ScopedLogCapture log;
    std::unique_ptr<OpenAlAudioBackend> backend;
};

TEST(AudioBackendFactoryTest, HeadlessIsSilentAndAMissingDeviceWarnsOnceAndPlaysSilently) {
    UseNullOutput();
    {
        ScopedLogCapture log;
        auto b = MakeAudioBackend(true);
        EXPECT_NE(dynamic_cast<SilentAudioBackend*>(b.get()), nullptr);
        EXPECT_TRUE(log->lines().empty());
    }
    // The first capture ended with its block, so this one starts empty and the count of one covers
    // the fallback alone.
    ScopedLogCapture log;
    auto b = MakeAudioBackend(false, "no such audio device");
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(b.get()), nullptr);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, LogLevel::Warning);
    EXPECT_EQ(log->lines()[0].text, "no audio device; playing silently");
}

TEST_F(OpenAlBackendTest, SourcesAndBuffersAreReusedPerClip) {
    auto a = Tone(2, "a");
    auto b = Tone(2, "b");
    backend->Play(1, a, 1, 1, false);
    // Stop hands the source back at once, without an Update. Voice 2 then takes over that source
    // and the buffer already made for clip a, so both counts stay at 1 until clip b starts
    // alongside it.
    backend->Stop(1);
    EXPECT_EQ(backend->voicesInUse(), 0);
    backend->Play(2, a, 1.5f, 0.5f, false);
    EXPECT_EQ(backend->sourcesCreated(), 1);
    EXPECT_EQ(backend->buffersCached(), 1);
    backend->Play(3, b, 1, 1, true);
    EXPECT_EQ(backend->sourcesCreated(), 2);
    EXPECT_EQ(backend->buffersCached(), 2);
    EXPECT_TRUE(backend->HasVoice(2));
    EXPECT_TRUE(backend->HasVoice(3));
}

TEST_F(OpenAlBackendTest, ABurstBeyondThePoolCutsTheOldestEffectsButNotTheMusic) {
    auto music = Tone(5, "music");
    auto shot = Tone(2, "shot");
    backend->Play(1, music, 1, 1, true);
    // The music holds one source, which leaves kMaxSources - 1 for effects. A burst of kMaxSources
    // + 3 is therefore four too many: with 32 sources, 35 shots compete for 31 places.
    const int burst = OpenAlAudioBackend::kMaxSources + 3;
    for (int i = 0; i < burst; ++i)
        backend->Play(100 + i, shot, 1, 1, false);
    EXPECT_EQ(backend->sourcesCreated(), OpenAlAudioBackend::kMaxSources);
    EXPECT_EQ(backend->voicesInUse(), OpenAlAudioBackend::kMaxSources);
    // The music is the oldest voice of all, so choosing by age alone would have cut it first.
    EXPECT_TRUE(backend->HasVoice(1));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(backend->HasVoice(100 + i)) << i;
    EXPECT_TRUE(backend->HasVoice(100 + 4));
    EXPECT_TRUE(backend->HasVoice(100 + burst - 1));
}

TEST_F(OpenAlBackendTest, FinishedVoicesReturnTheirSourceAndUnheldClipsTheirBuffer) {
    auto blip = Tone(0.01f, "blip");
    backend->Play(1, blip, 1, 1, false);
    EXPECT_EQ(backend->voicesInUse(), 1);
    // The null output mixes in real time; give it plenty of time for 10 ms of sound.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Only Update notices that a voice has finished, so the loop has to keep calling it. The
    // deadline turns a voice that never ends into a failed check instead of a hang.
    while (backend->voicesInUse() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        backend->Update();
    }
    EXPECT_EQ(backend->voicesInUse(), 0);
    EXPECT_EQ(backend->buffersCached(), 1);  // the clip is still ours
    blip.reset();
    // Dropping the test's reference frees nothing by itself; the buffer goes in the next Update.
    backend->Update();
    EXPECT_EQ(backend->buffersCached(), 0);
}

// Most calls here have no result to check. The test relies on TearDown finding no logged error,
// and on the clip without samples taking no voice.
TEST_F(OpenAlBackendTest, CallsForGoneVoicesAndOutOfRangeValuesAreHarmless) {
    auto clip = Tone(1);
    backend->Stop(42);
    backend->SetGain(42, 0.5f);
    backend->SetPitch(42, 2);
    backend->Play(1, clip, 1, 1, false);
    backend->SetGain(1, -0.01f);  // a fade may step just below zero
    backend->SetPitch(1, 0);
    backend->SetMasterGain(-1);
    backend->Stop(1);
    backend->Stop(1);
    backend->SetGain(1, 1);
    backend->Play(2, std::make_shared<AudioClip>(), 1, 1, false);  // no samples: nothing to play
    EXPECT_EQ(backend->voicesInUse(), 0);
    backend->Update();
}

TEST_F(OpenAlBackendTest, DestroyingPlayingSourcesAndTheEngineIsSafe) {
    // Ownership moves into the engine below, so this raw pointer is good only while the engine
    // lives.
    OpenAlAudioBackend* al = backend.get();
    {
        Engine engine;
        engine.AddSystem(std::make_unique<AudioSystem>(std::move(backend)));
        Entity* music = engine.CreateEntity("music");
        auto* bgm = music->AddComponent<AudioSource>();
        bgm->loop = true;
        bgm->SetClip(Tone(3, "loop"));
        bgm->Play();
        Entity* shot = engine.CreateEntity("shot");
        auto* fx = shot->AddComponent<AudioSource>();
        fx->SetClip(Tone(3, "shot"));
        fx->Play();
        // No frame has run yet: Play reaches the backend directly.
        EXPECT_EQ(al->voicesInUse(), 2);
        engine.Destroy(shot);
        // Destroy waits for the end of the frame, so the shot's voice is released only once a
        // frame has run.
        engine.RunFrames(1);
        EXPECT_EQ(al->voicesInUse(), 1);
        bgm->SetVolume(0.3f);
        // The engine goes with the music still playing.
    }
}

}  // namespace
