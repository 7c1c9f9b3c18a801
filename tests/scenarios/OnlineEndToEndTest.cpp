// The whole online path on loopback against the real vialcaster-server, over TLS with
// verification on: a player signs in through the service's provider (the test types the code
// on the provider's page as a browser would), a save uploads, a second device signs in to the
// same account and is asked which record to keep, "Online" brings the first device's record,
// and a world victory posts its clear time to the friends' leaderboard.

#include <gtest/gtest.h>

#include "app/HeadlessAnswerer.h"
#include "core/AppManager.h"
#include "online/APIManager.h"
#include "platform/store/SettingsStore.h"
#include "run/GameManager.h"
#include "support/OnlineFixture.h"
#include "support/ServiceProcess.h"
#include "ui/GUI_MessageManager.h"

namespace {
bool DialogShows(const std::string& header) {
    GUI_MessageManager* d = GUI_MessageManager::instance;
    return d && d->isShown() && d->header && d->header->text == header;
}

// The code as the sign-in dialog shows it: its last line.
std::string ShownCode() {
    const std::string& body = GUI_MessageManager::instance->body->text;
    return body.substr(body.rfind('\n') + 1);
}
}  // namespace

class OnlineEndToEndTest : public OnlineFixture {
protected:
    // One device: its own data directory, the game booted and the login offer accepted.
    void StartDevice(const std::string& name, int localGold) {
        engine.reset();
        Services::Reset();
        std::string error;
        store = OpenSqliteSettingsStore(dir / (name + ".sqlite"), error);
        ASSERT_TRUE(store) << error;
        StartWithRecord(localGold, service->host, service->certFile);
        engine->LoadSceneNow("Boot");
    }

    // Types the shown code on the provider's page, signing in (or creating the account).
    void ApproveOnThePage(const std::string& action) {
        ASSERT_TRUE(PumpUntil(
            *engine, [] { return DialogShows("Vialcaster ID sign-in"); }, 10));
        std::string code = ShownCode();
        ASSERT_FALSE(code.empty());
        httplib::SSLClient page("127.0.0.1", std::stoi(service->host.substr(10)));
        page.set_ca_cert_path(service->certFile.c_str());
        page.enable_server_certificate_verification(true);
        auto res = page.Post("/vialcaster/social/device",
                             httplib::Params{{"user_code", code},
                                             {"name", "tess"},
                                             {"password", "correct horse battery"},
                                             {"action", action}});
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        ASSERT_EQ(res->status, 200) << res->body;
    }

    std::unique_ptr<ServiceProcess> service;
};

TEST_F(OnlineEndToEndTest, TwoDevicesShareOneAccountThroughTheRealService) {
    service = std::make_unique<ServiceProcess>(dir);

    // Device one: a new account; the service holds no record, so the local one stays.
    StartDevice("device1", 4321);
    ApproveOnThePage("create");
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return engine->activeSceneName() == "Menu"; }, 15));
    FacebookManager* fb = FacebookManager::instance;
    ASSERT_TRUE(fb->isLoggedIn());
    int account = fb->user_id;
    EXPECT_EQ(fb->facebook_username, "tess");
    GameDataManager::instance->playerData.gems = 55;
    GameDataManager::instance->DoSavePlayerDataToLocal();
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return log->Contains("OnUpdateUserSaveData = {\"result\":\"ok\"}"); }, 10));

    // Device two: another record of its own; the service's was written by device one.
    StartDevice("device2", 12);
    ApproveOnThePage("signin");
    ASSERT_TRUE(PumpUntil(
        *engine, [] { return DialogShows("Multiple data found"); }, 15));
    const std::string& body = GUI_MessageManager::instance->body->text;
    EXPECT_NE(body.find("Online Data\n Account Level: 0, Gold: 4321, Gems: 55"), std::string::npos)
        << body;
    EXPECT_NE(body.find("Current Data\n Account Level: 0, Gold: 12, Gems: 0"), std::string::npos)
        << body;
    ASSERT_TRUE(TapDialogButton(*engine, "Online"));
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return engine->activeSceneName() == "Menu"; }, 15));
    fb = FacebookManager::instance;
    EXPECT_EQ(fb->user_id, account);
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 4321);
    EXPECT_EQ(GameDataManager::instance->playerData.gems, 55);
    EXPECT_EQ(StoredGold(), 4321);

    // A victory in the first world posts its time; the leaderboard query finds it.
    AppManager::selectedWorldIndex = 0;
    engine->LoadSceneNow("Game");
    AppManager::worldDurationElapsed = 98.76f;
    GameManager::instance->DoShowVictory();
    ASSERT_TRUE(PumpUntil(
        *engine,
        [&] {
            return log->Contains("submitscoretoleaderboard.php") &&
                   WebClient::Current()->inFlight() == 0;
        },
        10));
    std::string scores;
    fb->DoGetAllScores("Grand_Garden", [&](const std::string& raw) { scores = raw; });
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return !scores.empty(); }, 10));
    Json reply = Json::parse(scores, nullptr, false);
    ASSERT_TRUE(reply.is_object()) << scores;
    ASSERT_EQ(reply["data"].size(), 1u) << scores;
    EXPECT_EQ(reply["data"][0]["id"], account);
    EXPECT_NEAR(
        std::stod(reply["data"][0]["time"].is_string() ? reply["data"][0]["time"].get<std::string>()
                                                       : reply["data"][0]["time"].dump()),
        98.8, 1e-6);
    EXPECT_FALSE(log->Contains(LogLevel::Warning, "APIManager HTTP"));
}
