/*
 * Plays through the hero's death and what follows: the revive offer, its five-second countdown,
 * paying with gems, watching a video, and the game-over screen. StartGame prepares the services,
 * the engine and the lasting managers, and EnterRoom then loads a freshly built "Game" scene, so
 * the calls must come in that order. A test kills the hero, waits for the offer, presses a button
 * by its label and advances the engine frame by frame. Health, pause and the used-up revive live
 * in AppManager's statics, which carry over from room to room and are reset between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/AdvertisementManager.h"
#include "online/GUI_Revive.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Widgets.h"
#include "player/Player_Health.h"
#include "presentation/SoundManager.h"
#include "run/GameManager.h"

namespace {

// A run's scene built in code: a hero (tag "Player" with Player_Health), the run controller
// with its game-over panel, and the real revive dialog under a canvas. The sound, data and
// advertising managers outlive scene loads as the boot scene's do; videos last 3 s.
class ReviveTest : public ::testing::Test {
protected:
    // Starts with TearDown so that one test can call it several times, as the loop over video
    // answers does. The store and the ads are in place before the engine exists. No scene is
    // loaded yet, which lets a test set gems or health before EnterRoom.
    void StartGame(const std::string& videoAnswer = "finished", bool withHero = true) {
        TearDown();
        AppManager::ResetToInitialValues();
        AppManager::isTutorialCleared = true;
        // Health carried in from earlier rooms of the run; room 0 sets its own.
        AppManager::playerCurrentMaxHealth = AppManager::playerCurrentHealth = 500;
        Analytics::Clear();
        DataAssets::Clear();
        TemplateLibrary::Get().ClearCache();
        log->Clear();
        store = MakeMemorySettingsStore();
        Services::SetStore(store);
        Services::SetAds(std::make_shared<LocalAdsSdk>(
            Json{{"rewardedAnswer", videoAnswer}, {"videoSeconds", 3}}));
        withHero_ = withHero;
        engine = std::make_unique<Engine>();
        audio = engine->AddSystem(
            std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>()));
        engine->AddSystem(std::make_unique<EffectsSystem>());
        engine->SetBuildList({{"Boot", [](Engine&) {}},
                              {"Menu", [](Engine&) {}},
                              {"Game", [this](Engine& e) { BuildGame(e); }}});
        Entity* kept = engine->CreateEntity("Managers");
        kept->AddComponent<AudioSource>();
        kept->AddComponent<SoundManager>();
        kept->AddComponent<GameDataManager>();
        kept->AddComponent<AdvertisementManager>();
    }

    // The engine goes first, so its components are destroyed while the services and statics they
    // may use are still there.
    void TearDown() override {
        engine.reset();
        Services::Reset();
        AppManager::ResetToInitialValues();
        Analytics::Clear();
    }

    // `roomIndex` 0 starts a run.
    void EnterRoom(int roomIndex) {
        // The index is written before the load, so that components created with the scene find the
        // new room. One frame then lets them start.
        AppManager::currentLevelRoomIndex = roomIndex;
        engine->LoadSceneNow("Game");
        engine->RunFrames(1);
    }

    // Converts seconds to frames at 60 per second. The added 0.5 rounds to the nearest frame, so
    // 1.4 s gives 84 even if the product comes out just under 84.
    void RunSeconds(double s) { engine->RunFrames(static_cast<int>(s * 60 + 0.5)); }

    GUI_Revive* revive() const { return engine->FindObjectOfType<GUI_Revive>(true); }
    Player_Health* hero() const { return engine->FindObjectOfType<Player_Health>(); }
    PlayerData& record() const { return GameDataManager::instance->playerData; }
    GUI_Revive::State state() const { return revive()->currentState; }
    std::string label() const { return revive()->textTimerLeft->text; }

    // Gives false when the scene has no dialog, and also when a parent of the panel is switched
    // off.
    bool offerShown() const {
        GUI_Revive* r = revive();
        return r && r->panelMain && r->panelMain->activeInHierarchy();
    }
    // Both signs are required: the run controller says the game has ended and its panel is
    // switched on.
    bool gameOverShown() const {
        GameManager* gm = GameManager::instance;
        return gm && gm->isGameEnded() && gm->panelGameOver && gm->panelGameOver->activeSelf();
    }

    // A million points of damage dwarfs the 500 health carried into the room, so one hit is
    // enough.
    void Kill() { hero()->DoTakeFlatDamage(1e6f, false); }
    bool WaitForOffer(double maxSeconds = 5) {
        return engine->RunUntil([&] { return offerShown(); }, maxSeconds);
    }

    // Presses the dialog button whose label reads `text`, as a finger would.
    bool Press(const std::string& text) {
        // Looks at the direct children of each button and clicks the first match. The result is
        // that click's own answer, or false when no button carries the text.
        for (Button* b : engine->FindObjectsOfType<Button>())
            for (Entity* child : b->transform().children())
                if (auto* t = child->GetComponent<Text>(); t && t->text == text) return b->Click();
        return false;
    }

    // Reads the saved text and not the record in memory, so it shows whether a save really took
    // place. Use it only after one, because the text has to parse.
    int storedGems() const {
        return Json::parse(store->GetString(GameDataManager::kSaveKey))["gems"].get<int>();
    }

    // The fixture shares this store with Services and replaces it in each StartGame, so no saved
    // record passes from one start to the next.
    std::shared_ptr<ISettingsStore> store;
    std::unique_ptr<Engine> engine;
    // Owned by the engine, so it is valid only until the engine is reset.
    AudioSystem* audio = nullptr;
    ScopedLogCapture log;

private:
    // Runs on each load of "Game", so every room gets a new hero, controller and dialog.
    void BuildGame(Engine& e) {
        if (withHero_) {
            // The hero gets its tag and health component before Place puts it into the scene, so
            // it is complete when it arrives there.
            Entity* hero = e.NewEntity("Hero", nullptr);
            hero->tag = "Player";
            hero->AddComponent<Player_Health>();
            e.Place(hero);
        }
        Entity* gm = e.CreateEntity("GameManager");
        Entity* gameOver = e.CreateEntity("GameOverScreen");
        // The panel starts switched off, so finding it on later means that the run has turned it
        // on.
        gameOver->SetActive(false);
        gm->AddComponent<GameManager>()->panelGameOver = gameOver;
        Entity* canvas = e.CreateEntity("Canvas");
        canvas->tag = "canvasmain";
        // A failed assertion leaves this builder but not the test that loaded the scene. The test
        // then fails at its own checks.
        ASSERT_NE(Instantiate("templates/ui/revive_dialog", {}, {}, canvas), nullptr);
    }

    // Kept as a member because the scene builder runs later, at load time, when StartGame's
    // argument is gone.
    bool withHero_ = true;
};

// The boundary case: 30 gems against a price of 30 must be accepted and leave 0, both in memory
// and in the store.
TEST_F(ReviveTest, ExactlyTheGemCostRevivesLeavesNoGemsAndSavesTheRecord) {
    StartGame();
    record().gems = 30;
    EnterRoom(3);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    EXPECT_TRUE(AppManager::isGamePaused);
    ASSERT_TRUE(Press("Revive (30 gems)"));
    EXPECT_EQ(record().gems, 0);
    EXPECT_EQ(storedGems(), 0);
    EXPECT_EQ(AppManager::playerCurrentHealth, AppManager::playerCurrentMaxHealth);
    // Without this, a maximum and a current health of 0 would satisfy the comparison above.
    EXPECT_GT(AppManager::playerCurrentHealth, 0);
    EXPECT_EQ(state(), GUI_Revive::State::Playing);
    EXPECT_FALSE(offerShown());
    EXPECT_FALSE(AppManager::isGamePaused);
    // Seven seconds is longer than the five-second countdown, so a countdown left running would
    // have ended the run by now.
    RunSeconds(7);
    EXPECT_FALSE(gameOverShown());
}

// One gem short of the price: the press is refused, nothing is paid or saved, and the offer stays
// open.
TEST_F(ReviveTest, NotEnoughGemsKeepsTheDialogAndTheCountdownGoesOn) {
    StartGame();
    record().gems = 29;
    EnterRoom(3);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    // The count is taken before the press, so that the last sound checked below is known to be a
    // new one.
    size_t soundsBefore = audio->played().size();
    ASSERT_TRUE(Press("Revive (30 gems)"));
    EXPECT_TRUE(log->Contains("Not enough gems"));
    ASSERT_GT(audio->played().size(), soundsBefore);
    EXPECT_EQ(audio->played().back().clip, "SFX_DEBUFF");
    EXPECT_EQ(record().gems, 29);
    EXPECT_FALSE(store->HasKey(GameDataManager::kSaveKey));
    EXPECT_EQ(AppManager::playerCurrentHealth, 0);
    // After 1.5 of 5 seconds, 3.5 are left and the label reads "4", because it rounds up. Another
    // 4 seconds brings the total to 5.5, past the end.
    RunSeconds(1.5);
    EXPECT_TRUE(offerShown());
    EXPECT_EQ(label(), "4");
    RunSeconds(4);
    EXPECT_TRUE(gameOverShown());
}

TEST_F(ReviveTest, AVideoChosenWithTwoSecondsLeftHoldsTheCountdownAtTwoUntilItEnds) {
    StartGame("finished");
    EnterRoom(3);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    ASSERT_TRUE(engine->RunUntil([&] { return label() == "2"; }, 5));
    float left = revive()->timerLeft;
    ASSERT_TRUE(Press("Watch a video"));
    EXPECT_EQ(state(), GUI_Revive::State::DieAnimation);
    // Two steps of 1.4 s make 2.8 s, more than the two seconds left on the countdown but less than
    // the 3 s video. The run must therefore still be waiting after both.
    for (int second = 0; second < 2; ++second) {
        RunSeconds(1.4);  // longer than what was left on the countdown
        EXPECT_FLOAT_EQ(revive()->timerLeft, left);
        EXPECT_EQ(label(), "2");
        EXPECT_TRUE(offerShown());
        EXPECT_TRUE(AppManager::isGamePaused);
        EXPECT_EQ(AppManager::playerCurrentHealth, 0);
    }
    // The video has about 0.2 s to go, so one second is ample for its result to arrive.
    ASSERT_TRUE(engine->RunUntil([&] { return state() == GUI_Revive::State::Playing; }, 1));
    EXPECT_TRUE(log->Contains("OnFinishedReviveAds = True"));
    EXPECT_EQ(AppManager::playerCurrentHealth, AppManager::playerCurrentMaxHealth);
    EXPECT_FALSE(offerShown());
    RunSeconds(5);
    EXPECT_FALSE(gameOverShown());
}

TEST_F(ReviveTest, AVideoNotWatchedToTheEndEndsTheRunWithTheGameOverScreen) {
    for (std::string answer : {"skipped", "failed", "notready"}) {
        SCOPED_TRACE(answer);
        StartGame(answer);
        EnterRoom(3);
        Kill();
        ASSERT_TRUE(WaitForOffer());
        ASSERT_TRUE(Press("Watch a video"));
        ASSERT_TRUE(engine->RunUntil([&] { return state() == GUI_Revive::State::Dead; }, 5));
        EXPECT_TRUE(log->Contains("OnFinishedReviveAds = False"));
        EXPECT_TRUE(gameOverShown());
        EXPECT_FALSE(offerShown());
        EXPECT_EQ(AppManager::playerCurrentHealth, 0);
        // This message belongs to the case where no video could start; the other two answers come
        // from a video that was available.
        if (answer == "notready") {
            EXPECT_TRUE(log->Contains(
                "Rewarded video is not ready at the moment! Please try again later!"));
        }
    }
}

// There are 100 gems on hand, so a purchase accepted during the video would show at once as a drop
// to 70.
TEST_F(ReviveTest, ButtonsPressedWhileTheVideoPlaysChangeNothing) {
    StartGame("skipped");
    record().gems = 100;
    EnterRoom(3);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    ASSERT_TRUE(Press("Watch a video"));
    RunSeconds(1);
    // The results of these presses are ignored on purpose: a button may take the click, as long as
    // nothing changes.
    Press("Revive (30 gems)");
    Press("No thanks");
    Press("Watch a video");
    EXPECT_EQ(record().gems, 100);
    EXPECT_EQ(state(), GUI_Revive::State::DieAnimation);
    EXPECT_EQ(AppManager::playerCurrentHealth, 0);
    ASSERT_TRUE(engine->RunUntil([&] { return state() == GUI_Revive::State::Dead; }, 5));
    EXPECT_TRUE(gameOverShown());
    EXPECT_EQ(record().gems, 100);
    EXPECT_FALSE(log->Contains("rewardedVideoCallback is null??"));
}

TEST_F(ReviveTest, TheCountdownReadsFiveToOneThenTheDialogClosesIntoGameOver) {
    StartGame();
    EnterRoom(3);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    std::vector<std::string> shown;
    double start = engine->time().time;
    // A label is noted only when it differs from the last one, which turns some 300 frames into
    // five entries. The 10 s bound ends the loop if the dialog stays open.
    while (offerShown() && engine->time().time - start < 10) {
        if (shown.empty() || shown.back() != label()) shown.push_back(label());
        engine->RunFrames(1);
    }
    // There is no "0" in the list: rounding up keeps "1" on show until the time is gone, and then
    // the dialog closes.
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_NEAR(engine->time().time - start, 5, 0.05);
    // The dialog closes first and the game-over panel may follow a frame later.
    engine->RunFrames(1);
    EXPECT_TRUE(gameOverShown());
    EXPECT_EQ(state(), GUI_Revive::State::Dead);
    // Letting the offer run out uses it up just as accepting it does.
    EXPECT_TRUE(AppManager::hasRevived);
}

// The first revive is remembered across the room change, so the second death skips the offer and
// its countdown.
TEST_F(ReviveTest, ASecondDeathInTheSameRunGoesToGameOverAfterOneSecond) {
    StartGame();
    record().gems = 30;
    EnterRoom(2);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    ASSERT_TRUE(Press("Revive (30 gems)"));
    RunSeconds(2);
    EnterRoom(3);  // the next room of the same run
    Kill();
    double diedAt = engine->time().time;
    bool offered = false;
    ASSERT_TRUE(engine->RunUntil(
        [&] {
            // The flag keeps its value once set, so an offer visible for a single frame is still
            // caught.
            offered = offered || offerShown();
            return gameOverShown();
        },
        10));
    EXPECT_FALSE(offered);
    EXPECT_NEAR(engine->time().time - diedAt, 1, 0.05);
}

TEST_F(ReviveTest, ANewRunOffersTheReviveAgainAfterOneWasUsed) {
    StartGame();
    record().gems = 30;
    EnterRoom(4);
    Kill();
    ASSERT_TRUE(WaitForOffer());
    ASSERT_TRUE(Press("Revive (30 gems)"));
    ASSERT_TRUE(AppManager::hasRevived);
    engine->LoadSceneNow("Menu");
    // Room 0 marks a new run, which must clear the used-up revive asserted above.
    EnterRoom(0);  // the next run
    Kill();
    EXPECT_TRUE(WaitForOffer());
    EXPECT_EQ(state(), GUI_Revive::State::Reviving);
}

TEST_F(ReviveTest, WithoutAHeroALeftoverZeroHealthOffersNothing) {
    StartGame("finished", false);
    // Set after StartGame, which would otherwise put it back to 500. With no hero in the scene,
    // zero health must not be taken for a death.
    AppManager::playerCurrentHealth = 0;  // as after the last run's death
    EnterRoom(0);
    RunSeconds(3);
    EXPECT_FALSE(offerShown());
    EXPECT_FALSE(gameOverShown());
    EXPECT_EQ(state(), GUI_Revive::State::Playing);
}

}  // namespace
