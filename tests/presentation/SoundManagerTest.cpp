/*
 * Tests music and sound effects on a silent audio backend, judging them by the AudioSource state
 * and by the audio system's record of what was played. Effects are played by one-shot copies that
 * destroy themselves, while music uses the looping source on the manager's own entity. Fades and
 * one-shot lifetimes follow game time, so the tests also stop the time scale to see them wait. The
 * last test loads scenes to check that a single manager carries on.
 */
#include "presentation/SoundManager.h"

#include <gtest/gtest.h>

#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"

namespace {

// Defines both templates before the manager is spawned, because it names the one-shot by its
// template id. The one-shot is stored inactive, so a copy has to be activated before it is heard.
// The track names mix "town" and "Frost" to exercise matching without regard to case.
void DefineTemplates() {
    TemplateLibrary::Get().Define("test/oneshot", Json::parse(R"({
        "name": "OneShot", "active": false, "components": [{"type": "AudioSource"}]})"));
    TemplateLibrary::Get().Define("test/sound_manager", Json::parse(R"({
        "name": "SoundManager",
        "components": [
            {"type": "AudioSource", "loop": true},
            {"type": "SoundManager", "oneShotTemplate": "test/oneshot",
             "bgmList": [{"clipName": "town", "clip": "music/town"},
                         {"clipName": "Frost", "clip": "music/frost"}]}]})"));
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        DefineTemplates();
        audio =
            engine.AddSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>()));
        Entity* e = Instantiate("test/sound_manager");
        ASSERT_NE(e, nullptr);
        manager = e->GetComponent<SoundManager>();
        ASSERT_EQ(SoundManager::instance, manager);
        ASSERT_TRUE(manager->bgm);
        // Lets the manager get through its first frame. The log must still be empty then, because
        // later tests count exact lines.
        engine.RunFrames(1);
        ASSERT_TRUE(log->lines().empty()) << log->lines()[0].text;
    }

    // Leaves out copies already marked for destruction, which can still be found until the frame
    // is over.
    std::vector<AudioSource*> OneShots() const {
        std::vector<AudioSource*> out;
        for (auto* s : engine.FindObjectsOfType<AudioSource>())
            if (s->entity().name == "OneShot" && !s->isDestroying()) out.push_back(s);
        return out;
    }
    // Waits on game time, not on a frame count, so slowed time takes more frames. The 1e-9 absorbs
    // rounding in the summed frame times, which could otherwise cost one frame more.
    void RunFor(double seconds) {
        double until = engine.time().time + seconds;
        engine.RunUntil([&] { return engine.time().time >= until - 1e-9; }, seconds + 1);
    }
    // Callers compare the returned pointer with a source's clip, so they rely on the library
    // giving back the same object when an id is loaded again.
    std::shared_ptr<const AudioClip> Clip(const std::string& id) {
        std::string error;
        auto clip = AudioLibrary::Load(id, error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }

    ScopedLogCapture log;
    Engine engine;
    AudioSystem* audio = nullptr;
    SoundManager* manager = nullptr;
};

TEST_F(SoundManagerTest, EffectNamesMatchIgnoringLetterCaseOnly) {
    struct Case {
        const char* name;
        bool plays;
    };
    // The two refused names are a trailing space and a bare prefix: names are neither trimmed nor
    // matched in part.
    const Case cases[] = {
        {"SFX_HERO_DAMAGE", true},   {"sfx_hero_damage", true}, {"Sfx_Hero_Damage", true},
        {"SFX_HERO_DAMAGE ", false}, {"SFX_HERO", false},
    };
    const auto damage = Clip("sfx/SFX_HERO_DAMAGE");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio->ClearRecords();
        log->Clear();
        manager->DoPlaySFX(c.name);
        auto shots = OneShots();
        if (c.plays) {
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(shots[0]->clipData(), damage);
            ASSERT_EQ(audio->played().size(), 1u);
            EXPECT_EQ(audio->played()[0].clip, "SFX_HERO_DAMAGE");
            EXPECT_TRUE(log->lines().empty());
        } else {
            EXPECT_TRUE(shots.empty());
            EXPECT_TRUE(audio->played().empty());
            ASSERT_EQ(log->lines().size(), 1u);
            EXPECT_EQ(log->lines()[0].text,
                      std::string("SoundManager targetSFXName not found: ") + c.name);
        }
        // Clears this case's copies at once, as they would otherwise live for the clip's length
        // and be counted in the next case.
        for (auto* s : shots)
            engine.Destroy(&s->entity());
        engine.RunFrames(1);
    }
}

TEST_F(SoundManagerTest, TheSameEffectThreeTimesInOneFramePlaysThreeCopiesAtTheCamera) {
    // Made after the manager and recognised by its tag, so the position has to be looked up when a
    // sound is played.
    Entity* camera = engine.CreateEntity("Camera");
    camera->tag = "MainCamera";
    camera->transform().SetPosition({1, 12, -8});
    manager->DoPlaySFX("SFX_PROJECTILE_CAST", 1);
    manager->DoPlaySFX("SFX_PROJECTILE_CAST", 2);
    manager->DoPlaySFX("SFX_PROJECTILE_CAST", 3);
    engine.RunFrames(1);
    auto shots = OneShots();
    ASSERT_EQ(shots.size(), 3u);
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shots[i]->entity().activeInHierarchy());
        EXPECT_TRUE(shots[i]->isPlaying());
        // Pitches 1, 2 and 3 tell the copies apart and show that they are found in the order they
        // were made.
        EXPECT_FLOAT_EQ(shots[i]->pitch, static_cast<float>(i + 1));
        EXPECT_EQ(shots[i]->transform().position(), (Vector3{1, 12, -8}));
    }
    EXPECT_NE(&shots[0]->entity(), &shots[1]->entity());
    EXPECT_NE(&shots[1]->entity(), &shots[2]->entity());
    EXPECT_EQ(audio->played().size(), 3u);
}

TEST_F(SoundManagerTest, OneShotsAreDestroyedAfterTheClipLengthInGameTime) {
    const float length = Clip("sfx/SFX_GATEOPEN")->length;
    // Pitch does not shorten the copy's life: it lives for the clip's own length.
    manager->DoPlaySFX("sfx_gateopen", 2);
    ASSERT_EQ(OneShots().size(), 1u);
    Ref<Entity> shot = &OneShots()[0]->entity();
    // Stops 0.05 s before the end. The 30 paused frames would be half a second at normal speed, so
    // a copy counting real time would be gone by the next check.
    RunFor(length - 0.05);
    EXPECT_TRUE(shot);
    Time::SetTimeScale(0);
    engine.RunFrames(30);
    EXPECT_TRUE(shot);
    Time::SetTimeScale(1);
    RunFor(0.1);
    EXPECT_FALSE(shot);
}

TEST_F(SoundManagerTest, TracksPlayByNameIgnoringCaseLoopingOrOnce) {
    manager->DoPlayBGM("FROST", false);
    EXPECT_EQ(manager->bgm->clipData(), Clip("music/frost"));
    EXPECT_FALSE(manager->bgm->loop);
    EXPECT_TRUE(manager->bgm->isPlaying());
    manager->DoPlayBGM("town");
    EXPECT_EQ(manager->bgm->clipData(), Clip("music/town"));
    EXPECT_TRUE(manager->bgm->loop);
    // Replacing a track adds a second record, and the source is recorded under its entity's name.
    ASSERT_EQ(audio->played().size(), 2u);
    EXPECT_EQ(audio->played()[1].clip, "town");
    EXPECT_TRUE(audio->played()[1].loop);
    EXPECT_EQ(audio->played()[1].source, "SoundManager");
}

TEST_F(SoundManagerTest, AnUnknownTrackLeavesTheCurrentOnePlayingAndLogsOneLine) {
    manager->DoPlayBGM("town");
    engine.RunFrames(10);
    manager->DoPlayBGM("town ");
    EXPECT_EQ(manager->bgm->clipData(), Clip("music/town"));
    EXPECT_TRUE(manager->bgm->isPlaying());
    // Still one record: the refused request did not start the current track again.
    EXPECT_EQ(audio->played().size(), 1u);
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].text, "SoundManager targetBGMName not found: town ");
}

TEST_F(SoundManagerTest, AFadeFromFullVolumeIsSilentAfterAboutFourSecondsAndRestoresTheVolume) {
    manager->DoPlayBGM("town");
    manager->DoStopBGM(true);
    EXPECT_NEAR(manager->bgm->volume, 0.8f, 0.01f);  // the first step drops at once
    // From 0.8 the volume falls by about 0.2 a second: 0.4 after 2 s and close to 0.02 after 3.9
    // s. Once silent, the source is stopped and its volume put back to 1, so the next track starts
    // at full volume.
    RunFor(2);
    EXPECT_NEAR(manager->bgm->volume, 0.4f, 0.01f);
    RunFor(1.9);
    EXPECT_TRUE(manager->bgm->isPlaying());
    EXPECT_GT(manager->bgm->volume, 0);
    EXPECT_LT(manager->bgm->volume, 0.05f);
    RunFor(0.35);  // 4.25 s in
    EXPECT_FALSE(manager->bgm->isPlaying());
    EXPECT_EQ(manager->bgm->volume, 1);
    EXPECT_EQ(manager->runningSequenceCount(), 0);
}

TEST_F(SoundManagerTest, AFadeHaltsWhileTheTimeScaleIsZero) {
    manager->DoPlayBGM("town");
    manager->DoStopBGM(true);
    RunFor(1);
    const float held = manager->bgm->volume;
    Time::SetTimeScale(0);
    // Counts frames because RunFor would wait for game time that does not move. 600 frames are ten
    // seconds at normal speed, far longer than the whole fade.
    engine.RunFrames(600);
    EXPECT_EQ(manager->bgm->volume, held);
    EXPECT_TRUE(manager->bgm->isPlaying());
    Time::SetTimeScale(1);
    // With the second run before the pause this makes 4.1 s of game time, just past the end of the
    // fade.
    RunFor(3.1);
    EXPECT_FALSE(manager->bgm->isPlaying());
    EXPECT_EQ(manager->bgm->volume, 1);
}

TEST_F(SoundManagerTest, ANewTrackCancelsARunningFade) {
    manager->DoPlayBGM("town");
    manager->DoStopBGM(true);
    RunFor(1);
    manager->DoPlayBGM("frost");
    EXPECT_EQ(manager->bgm->volume, 1);
    // Runs well past the point where the old fade would have ended; a step left over from it would
    // lower the volume or stop the new track.
    RunFor(5);
    EXPECT_TRUE(manager->bgm->isPlaying());
    EXPECT_EQ(manager->bgm->clipData(), Clip("music/frost"));
    EXPECT_EQ(manager->bgm->volume, 1);
}

TEST_F(SoundManagerTest, StoppingAtOnceEndsTheTrackAndAMissingClipStopsIt) {
    manager->DoPlayBGM("town");
    manager->DoStopBGM();
    EXPECT_FALSE(manager->bgm->isPlaying());
    manager->DoPlayBGM("town");
    // An empty clip pointer counts as a request for silence, so the previous track must not play
    // on.
    manager->DoPlayBGM(std::shared_ptr<const AudioClip>());  // a world without its own track
    EXPECT_FALSE(manager->bgm->isPlaying());
}

// The manager comes with the first scene and outlives every later load, which brings a copy.
TEST(SoundManagerSceneTest, ASecondManagerFromASceneLoadDestroysItselfAndTheFirstPlaysOn) {
    DefineTemplates();
    ScopedLogCapture log;
    Engine engine;
    auto* audio =
        engine.AddSystem(std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>()));
    // Both scenes spawn the same template, so loading "Menu" brings a second manager while the
    // first is still alive.
    auto build = [](Engine&) { Instantiate("test/sound_manager"); };
    engine.SetBuildList({{"Boot", build}, {"Menu", build}});
    engine.LoadSceneNow("Boot");
    // Held as a Ref so that the check after the load notices if the first manager was destroyed.
    Ref<SoundManager> first = SoundManager::instance;
    ASSERT_TRUE(first);
    first->DoPlayBGM("town");
    engine.RunFrames(5);

    engine.LoadScene("Menu");
    engine.RunFrames(3);
    EXPECT_EQ(engine.activeSceneName(), "Menu");
    ASSERT_TRUE(first);
    EXPECT_EQ(SoundManager::instance, first.get());
    EXPECT_EQ(engine.FindObjectsOfType<SoundManager>(true).size(), 1u);
    EXPECT_TRUE(first->bgm->isPlaying());
    EXPECT_EQ(first->bgm->clipData()->name, "town");
    // One record over both scenes shows that the music went on without a restart.
    EXPECT_EQ(audio->played().size(), 1u);
    EXPECT_TRUE(log->lines().empty());
}

}  // namespace
