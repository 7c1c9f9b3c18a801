/*
 * Drives the advertising client inside a running engine, with a local SDK that plays out whichever
 * video answer a test picks. Start puts configuration and SDK into Services before the engine
 * loads a scene, so both are there when the client is created. Tests then ask for ads, advance
 * time by running frames, and compare three records: the answers callers got, the analytics events
 * and the SDK's call list. Analytics and Services are shared by the whole process, so they are
 * cleared around a run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/AdvertisementManager.h"
#include "online/GUI_Revive.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/sdk/AdsSdk.h"
#include "platform/sdk/Analytics.h"
#include "support/GameFixture.h"

namespace {

// Joins three fields of an event into one string such as "Show RewardedVideo rewardedVideo", in
// recorded order. It suits runs whose recorded events carry these fields as strings.
std::vector<std::string> AdEventNames() {
    std::vector<std::string> out;
    for (const auto& e : Analytics::events())
        out.push_back(e.fields["action"].get<std::string>() + " " +
                      e.fields["type"].get<std::string>() + " " +
                      e.fields["placement"].get<std::string>());
    return out;
}

// One engine with the advertising client on the local ad service; "Other" is a second scene
// that brings its own client, as the boot scene would when loaded again.
class AdvertisementManagerTest : public ::testing::Test {
protected:
    // A failing ASSERT in this helper ends the helper alone; the calling test goes on.
    void Start(const std::string& answer, float videoSeconds = 3) {
        Analytics::Clear();
        log->Clear();
        Services::SetConfig(Json{{"ads", {{"gameId", "game-7"}, {"networkName", "testnet"}}}});
        // The fixture keeps its own share of the SDK, so a test can read its calls and banner
        // state directly.
        sdk = std::make_shared<LocalAdsSdk>(
            Json{{"rewardedAnswer", answer}, {"videoSeconds", videoSeconds}});
        Services::SetAds(sdk);
        engine = std::make_unique<Engine>();
        engine->SetBuildList({{"Boot", [](Engine& e) { AddManager(e); }},
                              {"Other", [](Engine& e) { AddManager(e); }}});
        engine->LoadSceneNow("Boot");
        engine->RunFrames(1);
        ASSERT_NE(AdvertisementManager::instance, nullptr);
    }

    static void AddManager(Engine& e) {
        Entity* ads = e.NewEntity("AdvertisementManager", nullptr);
        // The flag is set before the entity is placed; the client is expected to pass it on as the
        // "test" in "Initialize game-7 test".
        ads->AddComponent<AdvertisementManager>()->isTestMode = true;
        e.Place(ads);
    }

    void TearDown() override {
        // The engine goes first, so its components are destroyed while the services are still
        // installed.
        engine.reset();
        Services::Reset();
        Analytics::Clear();
    }

    // Counts 60 frames to the second: 2.9 becomes 174. Adding 0.5 rounds to the nearest frame, so
    // a product just under a whole number does not lose one.
    void RunSeconds(double s) { engine->RunFrames(static_cast<int>(s * 60 + 0.5)); }

    // Asks for a video; the answers land in `answers`.
    void RequestVideo() {
        AdvertisementManager::instance->DoShowRewardedVideo(
            [this](bool ok) { answers.push_back(ok); });
    }

    std::shared_ptr<LocalAdsSdk> sdk;
    std::unique_ptr<Engine> engine;
    std::vector<bool> answers;
    ScopedLogCapture log;
};

TEST_F(AdvertisementManagerTest, EachVideoAnswerReachesTheCallerOnceAndOnlyAtTheEnd) {
    struct Case {
        std::string answer;
        bool reward;
        bool immediate;  // told before any frame runs
        std::vector<std::string> events;
        std::string logLine;
    };
    // A started video logs Show however it ends, and just "finished" adds RewardReceived.
    // "notready" never starts, so it logs FailedShow and answers inside the request itself.
    const std::vector<Case> cases = {
        {"finished",
         true,
         false,
         {"Show RewardedVideo rewardedVideo", "RewardReceived RewardedVideo rewardedVideo"},
         ""},
        {"skipped", false, false, {"Show RewardedVideo rewardedVideo"}, ""},
        {"failed",
         false,
         false,
         {"Show RewardedVideo rewardedVideo"},
         "The ad did not finish due to an error."},
        {"notready",
         false,
         true,
         {"FailedShow RewardedVideo rewardedVideo"},
         "Rewarded video is not ready at the moment! Please try again later!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        answers.clear();
        Start(c.answer);
        RequestVideo();
        if (c.immediate) {
            EXPECT_EQ(answers, std::vector<bool>{c.reward});
        } else {
            // The video lasts 3 s, or 180 frames. This stops at 174, and the next 12 frames carry
            // it past the end.
            RunSeconds(2.9);
            EXPECT_TRUE(answers.empty()) << "answered while the video still plays";
            RunSeconds(0.2);
            EXPECT_EQ(answers, std::vector<bool>{c.reward});
        }
        // Longer than another whole video, so a late second answer would show up in the count.
        RunSeconds(5);
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_EQ(AdEventNames(), c.events);
        for (const auto& e : Analytics::events())
            EXPECT_EQ(e.fields["sdk"], "testnet");
        if (!c.logLine.empty()) {
            EXPECT_TRUE(log->Contains(c.logLine));
        }
        EXPECT_FALSE(log->Contains("rewardedVideoCallback is null??"));
        // Called by hand because Start runs again for the next case. The framework's own call
        // after the last case finds the engine already gone, which reset accepts.
        TearDown();
    }
}

// The video ends after 3 s of frames, one of them spent paused, so 2000 ms are expected. The
// tolerance of 40 ms is a little over two frames.
TEST_F(AdvertisementManagerTest, TheShowEventCarriesTheWatchedTimeWithoutTheAppPause) {
    Start("finished", 3);
    RequestVideo();
    RunSeconds(1);
    engine->SendApplicationPause(true);
    RunSeconds(1);
    engine->SendApplicationPause(false);
    RunSeconds(2.5);
    ASSERT_EQ(answers, std::vector<bool>{true});
    ASSERT_FALSE(Analytics::events().empty());
    const Json& show = Analytics::events()[0].fields;
    ASSERT_TRUE(show.contains("durationMs"));
    EXPECT_NEAR(show["durationMs"].get<double>(), 2000, 40);
}

TEST_F(AdvertisementManagerTest, AFinishWithNobodyWaitingOnlyWarnsAndPaysNoOneTwice) {
    Start("finished", 1);
    RequestVideo();
    RunSeconds(1.5);
    ASSERT_EQ(answers, std::vector<bool>{true});
    // An interstitial's end is taken for the end of a rewarded video, with nobody waiting.
    AdvertisementManager::instance->DoShowInterstitialAd();
    // Runs past the end of the second ad. The list of answers must still hold the single one from
    // the first video.
    RunSeconds(1.5);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "rewardedVideoCallback is null??"));
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(AdvertisementManagerTest, ASecondRequestDuringAVideoIsRefusedAndTheFirstCallerKeepsIt) {
    Start("finished", 2);
    RequestVideo();
    RunSeconds(0.5);
    // An optional tells a callback that was not called from one called with false. The refusal has
    // to come before the request returns, as no frame runs in between.
    std::optional<bool> second;
    AdvertisementManager::instance->DoShowRewardedVideo([&](bool ok) { second = ok; });
    EXPECT_EQ(second, std::optional<bool>(false));
    // Brings the total to 2.5 s, past the end of the 2 s video, to show that its end answers the
    // first caller and leaves the second's refusal as it was.
    RunSeconds(2);
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(second, std::optional<bool>(false));
}

TEST_F(AdvertisementManagerTest, OneClientAcrossSceneLoadsInitialisesOnceAndAnswersOnce) {
    Start("finished", 1);
    AdvertisementManager* first = AdvertisementManager::instance;
    engine->LoadSceneNow("Other");  // brings a duplicate, which must remove itself
    engine->RunFrames(2);
    EXPECT_EQ(AdvertisementManager::instance, first);
    EXPECT_EQ(engine->FindObjectsOfType<AdvertisementManager>().size(), 1u);
    int inits = 0;
    // rfind with position 0 is a prefix test, so the arguments after "Initialize" do not matter to
    // the count.
    for (const auto& call : sdk->calls())
        if (call.rfind("Initialize", 0) == 0) ++inits;
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(sdk->calls().front(), "Initialize game-7 test");
    RequestVideo();
    RunSeconds(1.5);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(AdvertisementManagerTest, ADestroyedClientIsNoLongerToldAndItsCallerIsDropped) {
    Start("finished", 1);
    RequestVideo();
    Destroy(&AdvertisementManager::instance->entity());
    // Runs beyond the end of the 1 s video. The dropped caller gets neither true nor false.
    RunSeconds(2);
    EXPECT_EQ(AdvertisementManager::instance, nullptr);
    EXPECT_TRUE(answers.empty());
}

TEST_F(AdvertisementManagerTest, BannerIsShownAtItsPlacementAndHiddenWithoutDestroying) {
    Start("notready");
    AdvertisementManager::instance->DoShowBannerAd(BannerPosition::BottomCenter);
    EXPECT_TRUE(sdk->bannerShown());
    AdvertisementManager::instance->DoHideBannerAd();
    EXPECT_FALSE(sdk->bannerShown());
    // Leaves out the first call, the initialisation. Comparing the whole remainder also proves
    // that nothing follows HideBanner.
    std::vector<std::string> calls(sdk->calls().begin() + 1, sdk->calls().end());
    EXPECT_EQ(calls, (std::vector<std::string>{"ShowBanner bannerPlacement",
                                               "SetBannerPosition BottomCenter", "HideBanner"}));
    AdvertisementManager::instance->DoShowInterstitialAd();
    EXPECT_TRUE(log->Contains("Interstitial ad not ready at the moment! Please try again later!"));
    EXPECT_EQ(AdEventNames(), std::vector<std::string>{"FailedShow Interstitial rewardedVideo"});
}

// The real boot scene brings the client and keeps it for the run; the run's scene carries
// the revive offer, hidden.
class AdvertisingBootTest : public GameFixture {};

TEST_F(AdvertisingBootTest, TheBootedGameKeepsTheClientAndHasTheOfferHidden) {
    StartGame();
    // Built after StartGame, from the "ads" settings in force by then, and installed before Boot
    // so that the client's first call is recorded.
    auto ads = std::make_shared<LocalAdsSdk>(Services::Setting("ads", Json::object()));
    Services::SetAds(ads);
    ASSERT_TRUE(Boot());
    ASSERT_EQ(engine->activeSceneName(), "Game");
    ASSERT_NE(AdvertisementManager::instance, nullptr);
    ASSERT_FALSE(ads->calls().empty());
    EXPECT_EQ(ads->calls().front(), "Initialize vialcaster-local test");
    auto* revive = engine->FindObjectOfType<GUI_Revive>(true);
    ASSERT_NE(revive, nullptr);
    ASSERT_TRUE(revive->panelMain);
    // Two seconds of play at 60 frames each, to show that the offer does not open by itself.
    engine->RunFrames(120);
    EXPECT_FALSE(revive->panelMain->activeSelf());
    EXPECT_EQ(revive->currentState, GUI_Revive::State::Playing);
}

}  // namespace
