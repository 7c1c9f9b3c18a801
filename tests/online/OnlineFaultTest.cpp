// A login against a service that fails in each way a real one can: the boot still opens the
// menu in time, nothing waits on the network, the failed reply reaches no callback, and the
// local record stays as it was, in memory and in the store.

#include <gtest/gtest.h>

#include "online/APIManager.h"
#include "support/OnlineFixture.h"

class OnlineFaultTest : public OnlineFixture {};

// Each row boots against its own service with 777 gold on record, then breaks that service in one
// way. Every row has the same outcome: the menu opens, nobody is logged in and the gold is still
// 777. The rows differ in the logged text and in whether the request got as far as the login
// handler.
TEST_F(OnlineFaultTest, AFailingServiceLeavesTheLocalRecordAndNeverHoldsAFrame) {
    // The service goes on showing the certificate from cert. The row that sets useStrangerCa hands
    // the game this other file instead, so the connection breaks down before any request is sent.
    TestCertificate stranger(dir, "stranger");
    struct Case {
        const char* what;
        std::function<void(FakeService&)> fault;
        bool useStrangerCa = false;
        bool stopService = false;
        const char* logged;  // a fragment of the failure's log line
        bool reachesLogin = true;
    } cases[] = {
        {"the service refuses connections", nullptr, false, true, "social login did not finish",
         false},
        {"status 500 to the login",
         [](FakeService& s) {
             s.onLogin = [](const httplib::Request&, httplib::Response& res) {
                 res.status = 500;
                 res.set_content(R"({"error":"internal","message":"boom"})", "application/json");
             };
         },
         false, false, "APIManager HTTP 500"},
        {"the login stalls past the time limit",
         [](FakeService& s) {
             s.onLogin = [&s](const httplib::Request&, httplib::Response& res) {
                 // Four seconds outlasts the one-second limit on a request, so the game gives up
                 // while the handler is still busy.
                 s.server.Stall(4);
                 res.set_content("{}", "application/json");
             };
         },
         false, false, "APIManager Operation timed out"},
        {"the login reply is not JSON",
         [](FakeService& s) {
             s.onLogin = [](const httplib::Request&, httplib::Response& res) {
                 res.set_content("<html>maintenance</html>", "text/html");
             };
         },
         false, false, "the login reply carries no account"},
        {"the service shows a certificate nobody vouches for", nullptr, true, false,
         "social login did not finish", false},
        {"the login names an account beyond the ids there are",
         [](FakeService& s) {
             // 2^32 + 5 read as an int would be account 5, somebody else's.
             s.onLogin = [](const httplib::Request&, httplib::Response& res) {
                 res.set_content(R"({"user_id":4294967301,"same_device":true})",
                                 "application/json");
             };
         },
         false, false, "the login reply carries no account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeService service(cert);
        if (c.fault) c.fault(service);
        StartWithRecord(777, service.server.host(),
                        c.useStrangerCa ? stranger.certFile : cert.certFile);
        // The address is handed over while the service is up and the server stops afterwards, so
        // the boot aims at a real address where nothing answers.
        if (c.stopService) service.server.Stop();
        // Frames and log lines from the setup are dropped here, so the checks below measure the
        // boot alone.
        frames = {};
        log->Clear();

        // A failure here ends the whole test, so the remaining rows do not run.
        ASSERT_TRUE(BootOnline(10)) << "the boot never left the boot scene";
        EXPECT_EQ(engine->activeSceneName(), "Menu");
        EXPECT_FALSE(FacebookManager::instance->isLoggedIn());
        EXPECT_EQ(FacebookManager::instance->user_id, 0);
        EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 777);
        EXPECT_EQ(StoredGold(), 777);
        EXPECT_TRUE(log->Contains(LogLevel::Warning, c.logged));
        // A frame that waited on the service would last as long as its time limit (1 s).
        EXPECT_LT(frames.longestFrameSeconds, 0.25);
        // With no frames recorded, the longest frame would trivially pass the limit above, so
        // enough of them must have run.
        EXPECT_GT(frames.frames, 10);
        if (!c.stopService) {
            // Exactly one arrival is expected where the fault lies in the reply, so a silent retry
            // would fail here too. A stopped service is not asked for its count.
            EXPECT_EQ(
                service.server.ArrivedAt("/vialcaster/mobile_api/loginorcreateuserviafacebook.php"),
                c.reachesLogin ? 1u : 0u);
        }
        // The engine is destroyed while the row's service still exists, and the next row starts
        // from cleared services.
        engine.reset();
        Services::Reset();
    }
}

// The reply carries a usable user_id, so the login itself succeeds. Its other members have
// unexpected types, and the 1 gold inside save_data must not replace the 777 held locally.
TEST_F(OnlineFaultTest, LoginReplyMembersOfOtherTypesAreReadAsMissing) {
    FakeService service(cert);
    service.onLogin = [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"user_id":5,"same_device":"yes","save_data":{"goldCoins":1}})",
                        "application/json");
    };
    StartWithRecord(777, service.server.host(), cert.certFile, "OK");
    ASSERT_TRUE(BootOnline());
    // Reaching the menu does not mean the login is over, so the engine is pumped until the reply
    // has been handled.
    ASSERT_TRUE(PumpUntil(
        *engine, [] { return FacebookManager::instance->isLoggedIn(); }, 8));
    EXPECT_EQ(FacebookManager::instance->user_id, 5);
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 777);
    EXPECT_EQ(StoredGold(), 777);
}

TEST_F(OnlineFaultTest, AFailedRequestNeverReachesItsCallback) {
    FakeService service(cert);
    service.onLogin = [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("{}", "application/json");
    };
    StartGame("No");
    ASSERT_TRUE(Boot());
    // The service is set once the boot is over, and the request is then made directly, so its two
    // callbacks can be counted.
    UseService(service.server.host(), cert.certFile);
    int told = 0, failed = 0;
    APIManager::instance->DoLoginOrCreateUserViaFacebook(
        "1001", "Tess", [&](const std::string&) { ++told; }, [&] { ++failed; });
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return failed > 0; }, 5));
    // Ten more frames give a late success call or a second failure call the chance to show up in
    // the counts.
    engine->RunFrames(10);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(APIManager::instance->hasSession());
}
