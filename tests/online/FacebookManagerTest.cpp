// The social login as a player meets it, against a local service that plays the provider and
// the web API: the sign-in code, the record choice, friends' accounts, the menu's button,
// uploads after saves, the clear time of a victory, and the events that need a login.

#include "online/FacebookManager.h"

#include <gtest/gtest.h>

#include "app/HeadlessAnswerer.h"
#include "core/AppManager.h"
#include "online/APIManager.h"
#include "platform/fx/Effects.h"
#include "platform/net/WebClient.h"
#include "run/GameManager.h"
#include "support/OnlineFixture.h"
#include "ui/GUI_MessageManager.h"

namespace {
const char* kLogin = "/vialcaster/mobile_api/loginorcreateuserviafacebook.php";
const char* kUpload = "/vialcaster/mobile_api/updateusersavedata.php";
const char* kScore = "/vialcaster/mobile_api/submitscoretoleaderboard.php";

// False as well while there is no message manager or no header, so it can be polled while the boot
// scene is still coming up.
bool DialogShows(const std::string& header) {
    GUI_MessageManager* d = GUI_MessageManager::instance;
    return d && d->isShown() && d->header && d->header->text == header;
}

// Builds the text of a saved record with the game's own writer. The 3 gems set it apart from the
// local record, which the choice dialog shows with 0.
std::string OnlineRecord(int gold, int level) {
    PlayerData pd;
    pd.goldCoins = gold;
    pd.accountLevel = level;
    pd.gems = 3;
    return WriteToJsonText(pd);
}
}  // namespace

// Adds a local service to the online fixture. Replies that the boot login depends on must be set
// between StartLoggedOut and the loading of the boot scene.
class FacebookManagerTest : public OnlineFixture {
protected:
    // `gold` goes into the local record; `offerAnswer` is the reply to the login offer at boot,
    // "OK" to accept and "No" to decline. The service is created first because its host address is
    // part of the setup.
    void StartLoggedOut(int gold = 777, const std::string& offerAnswer = "OK") {
        service = std::make_unique<FakeService>(cert);
        StartWithRecord(gold, service->server.host(), cert.certFile, offerAnswer);
    }
    FacebookManager* fb() { return FacebookManager::instance; }
    // Runs frames until the condition holds or the time is up, and tells which. Replies come from
    // a server at their own pace, so a fixed number of frames would not do.
    bool Pump(const std::function<bool()>& pred, double seconds = 8) {
        return PumpUntil(*engine, pred, seconds, &frames);
    }
    std::unique_ptr<FakeService> service;
};

TEST_F(FacebookManagerTest, TheBootLoginShowsTheCodeThenLogsInWithFriendsInOrder) {
    StartLoggedOut();
    engine->LoadSceneNow("Boot");
    ASSERT_TRUE(Pump([] { return DialogShows("Vialcaster ID sign-in"); }));
    const std::string body = GUI_MessageManager::instance->body->text;
    EXPECT_NE(body.find("ABCD-EFGH"), std::string::npos) << body;
    EXPECT_NE(body.find("https://" + service->server.host() + "/vialcaster/social/device"),
              std::string::npos);
    ASSERT_TRUE(TapDialogButton(*engine, "Open page"));
    // Opened pages are read back from the effects system's records. The address carries the code
    // as a query, so the player need not type it.
    ASSERT_EQ(EffectsSystem::Get()->records().urls.size(), 1u);
    EXPECT_EQ(
        EffectsSystem::Get()->records().urls[0],
        "https://" + service->server.host() + "/vialcaster/social/device?user_code=ABCD-EFGH");
    // The code stays on screen until the provider answers.
    engine->RunFrames(2);
    EXPECT_TRUE(DialogShows("Vialcaster ID sign-in"));

    ASSERT_TRUE(Pump([&] { return engine->activeSceneName() == "Menu"; }));
    EXPECT_FALSE(DialogShows("Vialcaster ID sign-in"));
    EXPECT_TRUE(fb()->isLoggedIn());
    EXPECT_EQ(fb()->user_id, 7);
    EXPECT_EQ(fb()->facebook_user_id, "1001");
    EXPECT_EQ(Analytics::customId(), "7");
    // The list fills in two steps, first the provider's friends and then their account ids.
    // Waiting for the last id covers both, and the size is tested first so that index 2 exists.
    ASSERT_TRUE(Pump([&] { return fb()->friends.size() == 3 && fb()->friends[2].user_id != 0; }));
    std::vector<std::pair<std::string, int>> got;
    for (const auto& f : fb()->friends)
        got.emplace_back(f.facebook_user_id, f.user_id);
    // The player heads the list: 1001 and 7 are the ids just checked on the manager itself.
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, int>>{{"1001", 7}, {"1002", 8}, {"1003", 9}}));
    auto ids = service->server.ReceivedAt("/vialcaster/mobile_api/getuseridsfromfacebookids.php");
    // One request asks for the whole list, with the commas encoded as %2C, and is authorised by
    // the session token rather than the provider's.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].body, "facebook_user_id=1001%2C1002%2C1003");
    EXPECT_EQ(ids[0].authorization, "Bearer sess-SECRET");
    // same_device with no online record: the local one stays.
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 777);
    // Neither token may appear in a log line, from the boot to this point.
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find("tok-SECRET"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("sess-SECRET"), std::string::npos) << line.text;
    }
}

TEST_F(FacebookManagerTest, CancellingTheCodeGoesOnWithTheLocalRecord) {
    StartLoggedOut();
    engine->LoadSceneNow("Boot");
    ASSERT_TRUE(Pump([] { return DialogShows("Vialcaster ID sign-in"); }));
    ASSERT_TRUE(TapDialogButton(*engine, "Cancel"));
    ASSERT_TRUE(Pump([&] { return engine->activeSceneName() == "Menu"; }));
    EXPECT_TRUE(log->Contains("User cancelled login"));
    EXPECT_FALSE(fb()->DoCheckIsLoggedIn());
    // The web API hears nothing of a cancelled sign-in, and the gold below is still that of the
    // local record.
    EXPECT_EQ(service->server.ArrivedAt(kLogin), 0u);
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 777);
}

TEST_F(FacebookManagerTest, AnotherDevicesRecordIsOfferedAndTheChoiceIsKeptEverywhere) {
    struct Case {
        const char* answer;
        int goldAfter;
    } cases[] = {{"Online", 4242}, {"Current", 777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh store for each case; otherwise the 4242 gold chosen in the first would be the
        // second's local record.
        store = MakeMemorySettingsStore();
        StartLoggedOut(777);
        // The question needs both an online record and same_device false. The reply is set before
        // the boot scene loads, because the login happens there.
        service->loginReply = Json{
            {"user_id", 7},
            {"same_device", false},
            {"save_data", OnlineRecord(4242, 5)},
            {"session_token",
             "sess-SECRET"}}.dump();
        engine->LoadSceneNow("Boot");
        ASSERT_TRUE(Pump([] { return DialogShows("Multiple data found"); }));
        GUI_MessageManager* d = GUI_MessageManager::instance;
        // Read from the running game, as the setup fixes the gold but not the level.
        int level = GameDataManager::instance->playerData.accountLevel;
        EXPECT_EQ(d->body->text,
                  "Online Data\n Account Level: 5, Gold: 4242, Gems: 3\n"
                  "Current Data\n Account Level: " +
                      std::to_string(level) +
                      ", Gold: 777, Gems: 0\n\n"
                      "Warning! Data overwritten cannot be recovered!");
        EXPECT_EQ(engine->activeSceneName(), "Boot");  // the boot waits for the answer
        // Counted before the answer, so the wait further down is for an upload that the choice
        // itself caused.
        size_t uploadsBefore = service->server.ArrivedAt(kUpload);
        ASSERT_TRUE(TapDialogButton(*engine, c.answer));
        ASSERT_TRUE(Pump([&] { return engine->activeSceneName() == "Menu"; }));
        // The choice must hold in memory and in the store, or the next start would bring the other
        // record back.
        EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, c.goldAfter);
        EXPECT_EQ(StoredGold(), c.goldAfter);
        // The choice replaces the online copy at once.
        ASSERT_TRUE(
            Pump([&] { return service->server.ReceivedAt(kUpload).size() > uploadsBefore; }));
        std::string body = service->server.ReceivedAt(kUpload).back().body;
        // The body is percent-encoded: %22%3A stands for the quote and colon after the key, so
        // this looks for goldCoins":4242 in the first case.
        EXPECT_NE(body.find("goldCoins%22%3A" + std::to_string(c.goldAfter)), std::string::npos);
        // The engine goes before the services, and the server last, so that nothing still running
        // is left without them.
        engine.reset();
        Services::Reset();
        service.reset();
    }
}

// Ids are matched to friends by position: 7 goes to the player, 8 to Uma, and the third entry gets
// none.
TEST_F(FacebookManagerTest, FewerAccountIdsThanFriendsLeaveTheRestAtZero) {
    StartLoggedOut();
    service->idsReply = R"({"user_ids":[7,8]})";
    ASSERT_TRUE(BootOnline());
    ASSERT_TRUE(Pump([&] { return fb()->friends.size() == 3 && fb()->friends[1].user_id == 8; }));
    // A few more frames, in which a wrong id for the third friend could still turn up.
    engine->RunFrames(5);
    EXPECT_EQ(fb()->friends[2].user_id, 0);
    // The result is used without a null check because the wait above has made sure that id 8 is
    // mapped. An unknown id gives null and a warning.
    EXPECT_EQ(fb()->DoGetFriendByUserID(8)->username, "Uma");
    EXPECT_EQ(fb()->DoGetFriendByUserID(99), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "FacebookManager targetUserID not found = 99"));
}

TEST_F(FacebookManagerTest, SavesUploadVictoriesSendTheirTimeAndEventsNeedALogin) {
    StartLoggedOut();
    ASSERT_TRUE(BootOnline());
    ASSERT_TRUE(fb()->isLoggedIn());
    GameDataManager::instance->playerData.gems = 31;
    GameDataManager::instance->DoSavePlayerDataToLocal();
    // Waits for the logged reply and not just the request, so the upload has run its full course
    // before its body is read.
    ASSERT_TRUE(Pump([&] { return log->Contains("OnUpdateUserSaveData = {\"result\":\"ok\"}"); }));
    EXPECT_NE(service->server.ReceivedAt(kUpload).back().body.find("gems%22%3A31"),
              std::string::npos);

    AppManager::selectedWorldIndex = 0;
    engine->LoadSceneNow("Game");
    // The time is sent with one decimal: 123.46 becomes "123.5".
    AppManager::worldDurationElapsed = 123.46f;
    GameManager::instance->DoShowVictory();
    ASSERT_TRUE(Pump([&] { return service->server.ReceivedAt(kScore).size() == 1; }));
    EXPECT_EQ(service->server.ReceivedAt(kScore)[0].body,
              "user_id=7&world_name=Grand_Garden&fastest_world_cleartime_seconds=123.5");
    bool complete = false;
    // The category is tested first, so status and progression are looked up just in events of that
    // kind.
    for (const auto& e : Analytics::events())
        if (e.category == "progression" && e.fields["status"] == "Complete" &&
            e.fields["progression"] == "world0")
            complete = true;
    EXPECT_TRUE(complete);
    const auto& appEvents = Services::social().appEvents();
    ASSERT_FALSE(appEvents.empty());
    EXPECT_EQ(appEvents.back().name, "fb_mobile_level_achieved");
    EXPECT_EQ(appEvents.back().value,
              static_cast<float>(GameDataManager::instance->playerData.accountLevel));

    // Logged out, nothing goes online and no app event is sent. The victory's own upload may
    // still be on its way; it is counted first.
    ASSERT_TRUE(Pump([] { return WebClient::Current()->inFlight() == 0; }));
    // Copied into a number, because appEvents is a reference and would grow along with the list it
    // is compared with.
    size_t events = appEvents.size();
    size_t requests = service->server.received().size();
    fb()->DoLogout();
    fb()->DoLogAppEventTutorialComplete();
    GameDataManager::instance->DoSavePlayerDataToLocal();
    // Frames in which a wrongly sent request or event would have time to appear.
    engine->RunFrames(30);
    EXPECT_EQ(Services::social().appEvents().size(), events);
    EXPECT_EQ(service->server.received().size(), requests);
}

TEST_F(FacebookManagerTest, TheMenuButtonLogsInAndOutAndNamesTheNetworkInUse) {
    StartLoggedOut(777, "No");
    // The name is changed in a copy of the configuration, which is put back before the boot so
    // that the menu is built with it.
    Json c = Services::config();
    c["social"]["displayName"] = "Hearth";
    Services::SetConfig(c);
    ASSERT_TRUE(BootOnline());  // the offer is declined
    ASSERT_EQ(engine->activeSceneName(), "Menu");
    Entity* button = engine->Find("Canvas/Settings/LoginButton");
    ASSERT_NE(button, nullptr);
    Text* label = button->GetComponentInChildren<Text>();
    EXPECT_EQ(label->text, "Login Hearth");
    ASSERT_TRUE(Tap(*engine, button));
    ASSERT_TRUE(Pump([] { return DialogShows("Hearth sign-in"); }));
    // No button is tapped in the dialog; the local service approves the code by itself and the
    // label follows.
    ASSERT_TRUE(Pump([&] { return fb()->isLoggedIn(); }));
    EXPECT_EQ(label->text, "Logout Hearth");
    ASSERT_TRUE(Tap(*engine, button));
    // No wait here: logging out changes the label at once, without an answer from the service.
    EXPECT_EQ(label->text, "Login Hearth");
    EXPECT_FALSE(fb()->DoCheckIsLoggedIn());
    EXPECT_FALSE(APIManager::instance->hasSession());
}

TEST_F(FacebookManagerTest, ResumingSendsTheAppActivationAgain) {
    StartLoggedOut();
    ASSERT_TRUE(BootOnline());
    // The boot activates the app too, so the test compares with the count before the pause. One
    // pause and resume add exactly one.
    int before = Services::social().activations();
    EXPECT_GE(before, 1);
    engine->SendApplicationPause(true);
    engine->SendApplicationPause(false);
    EXPECT_EQ(Services::social().activations(), before + 1);
}

TEST_F(FacebookManagerTest, WorldProgressEventsGoOnlyToLoggedInPlayers) {
    // Lists the progression events as "Start world1", in recorded order. Other categories are
    // skipped before their fields are read.
    auto progression = [] {
        std::vector<std::string> out;
        for (const auto& e : Analytics::events())
            if (e.category == "progression")
                out.push_back(e.fields["status"].get<std::string>() + " " +
                              e.fields["progression"].get<std::string>());
        return out;
    };
    for (bool loggedIn : {true, false}) {
        SCOPED_TRACE(loggedIn ? "logged in" : "not logged in");
        StartLoggedOut(777, loggedIn ? "OK" : "No");
        ASSERT_TRUE(BootOnline());
        ASSERT_EQ(fb()->isLoggedIn(), loggedIn);
        AppManager::selectedWorldIndex = 1;
        AppManager::currentLevelRoomIndex = 0;
        engine->LoadSceneNow("Game");
        engine->RunFrames(2);
        // Game over and quitting each add an event after the Start of the scene load: Fail, then
        // Undefined. Logged out, the same play must leave the list empty.
        GameManager::instance->DoShowGameOver();
        GameManager::instance->DoQuitGame();
        engine->RunFrames(2);
        const std::vector<std::string> expected = {"Start world1", "Fail world1",
                                                   "Undefined world1"};
        EXPECT_EQ(progression(), loggedIn ? expected : std::vector<std::string>());
        // Each pass boots anew, so the engine, services and server of this one are taken down
        // here.
        engine.reset();
        Services::Reset();
        service.reset();
    }
}
