// The provider's device login as the SDK sees each answer of the token endpoint.

#include "platform/sdk/ProviderSocialSdk.h"

#include <gtest/gtest.h>

#include "platform/engine/Services.h"
#include "platform/net/WebClient.h"
#include "support/OnlineFixture.h"

namespace {
// Runs device logins against a local TLS server whose replies each test scripts, and checks the
// outcome, the code shown and the number of polls. A login fetches a device code, polls the token
// endpoint until an answer settles it, and on success has the user's id from the profile endpoint.
// The test pumps the engine until the callback comes, while the handlers run on the server's
// threads, so the poll count is read and changed under the mutex. The replies have to be in place
// before a login starts.
struct TokenAnswer {
    int status;
    std::string body;
};
}  // namespace

class ProviderSocialSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Services::SetConfig({{"web", {{"ca_file", cert.certFile}, {"timeoutSeconds", 2}}}});
        engine.AddSystem(std::make_unique<WebClient>());
        server.http().Post("/vialcaster/social/device/code",
                           [this](const httplib::Request&, httplib::Response& res) {
                               res.set_content(codeReply, "application/json");
                           });
        server.http().Post("/vialcaster/social/device/token",
                           [this](const httplib::Request&, httplib::Response& res) {
                               std::lock_guard<std::mutex> lock(mutex);
                               // Past the end of the list the last answer repeats: with one
                               // answer, polls 0, 1 and 2 all read index 0. The list must not be
                               // empty when a poll arrives, because size() - 1 would wrap round.
                               size_t i = std::min(polls++, answers.size() - 1);
                               res.status = answers[i].status;
                               res.set_content(answers[i].body, "application/json");
                           });
        server.http().Get(
            "/vialcaster/social/me", [](const httplib::Request& req, httplib::Response& res) {
                // The id is given only for the token T1, so a user id of 42 proves the SDK sent
                // the token it was granted.
                res.set_content(
                    req.get_header_value("Authorization") == "Bearer T1" ? R"({"id":"42"})" : "{}",
                    "application/json");
            });
        server.Start();
        sdk = std::make_shared<ProviderSocialSdk>(server.host(), "vialcaster-local");
        sdk->onDeviceCode = [this](const SocialDeviceCode& c) { shown = c.userCode; };
        sdk->onDeviceCodeDone = [this] { ++takenDown; };
    }
    void TearDown() override { Services::Reset(); }

    // Logs in and waits for the answer; -1 when none came.
    int LogIn() {
        // The callback's bool turns this into 0 or 1, which keeps a refused login apart from one
        // that never answered.
        int result = -1;
        sdk->LogInWithReadPermissions({}, [&](bool ok) { result = ok; });
        PumpUntil(
            engine, [&] { return result >= 0; }, 8);
        return result;
    }
    size_t Polls() {
        std::lock_guard<std::mutex> lock(mutex);
        return polls;
    }

    // The certificate is built from the directory and the server from the certificate, so these
    // three must stay in this order: members are constructed as declared.
    TempDir dir;
    TestCertificate cert{dir, "service"};
    TlsTestServer server{cert};
    Engine engine;
    std::shared_ptr<ProviderSocialSdk> sdk;
    std::mutex mutex;
    std::vector<TokenAnswer> answers;
    size_t polls = 0;
    std::string codeReply =
        R"({"device_code":"D","user_code":"WXYZ-BCDF","verification_uri":"https://x/device",)"
        R"("expires_in":600,"interval":1})";
    std::string shown;
    int takenDown = 0;
};

TEST_F(ProviderSocialSdkTest, EachTokenAnswerEndsTheLoginAsItSays) {
    const TokenAnswer pending{400, R"({"error":"authorization_pending"})"};
    const TokenAnswer granted{200, R"({"access_token":"T1","token_type":"bearer"})"};
    // The poll count tells final answers from those worth asking again. A denial or an expired
    // code ends the login at once, while the single 500 is repeated by the server until the third
    // try gives up.
    struct Case {
        const char* what;
        std::vector<TokenAnswer> answers;
        bool loggedIn;
        size_t polls;
    } cases[] = {
        {"granted after a pending poll", {pending, granted}, true, 2},
        {"denied on the page", {pending, {400, R"({"error":"access_denied"})"}}, false, 2},
        {"the code expired", {{400, R"({"error":"expired_token"})"}}, false, 1},
        {"a broken service is tried three times", {{500, "{}"}}, false, 3},
        {"a token reply without a token", {{200, R"({"token_type":"bearer"})"}}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(mutex);
            answers = c.answers;
            polls = 0;
        }
        // All the cases share one sdk, and the first leaves it logged in, so its state is cleared
        // before the next.
        sdk->LogOut();
        shown.clear();
        takenDown = 0;
        EXPECT_EQ(LogIn(), c.loggedIn ? 1 : 0);
        EXPECT_EQ(shown, "WXYZ-BCDF");
        // The code is taken down once however the login ends, on failure as well as success.
        EXPECT_EQ(takenDown, 1);
        EXPECT_EQ(Polls(), c.polls);
        EXPECT_EQ(sdk->IsLoggedIn(), c.loggedIn);
        EXPECT_EQ(sdk->CurrentUserId(), c.loggedIn ? "42" : "");
        EXPECT_EQ(sdk->AccessToken(), c.loggedIn ? "T1" : "");
    }
}

TEST_F(ProviderSocialSdkTest, SlowDownWidensThePollInterval) {
    answers = {{400, R"({"error":"slow_down"})"},
               {200, R"({"access_token":"T1","token_type":"bearer"})"}};
    // A slow_down adds 5 s to the 1 s interval: the second poll comes no sooner than 6 s on.
    int result = -1;
    // Started by hand rather than through LogIn, to look at the poll count midway. The first wait
    // of 4 s must run out with one poll made, where an unchanged 1 s interval would have brought
    // the second. The next 5 s make 9 in all, enough for the widened 6 s.
    sdk->LogInWithReadPermissions({}, [&](bool ok) { result = ok; });
    EXPECT_FALSE(PumpUntil(
        engine, [&] { return result >= 0; }, 4));
    EXPECT_EQ(Polls(), 1u);
    EXPECT_TRUE(PumpUntil(
        engine, [&] { return result >= 0; }, 5));
    EXPECT_EQ(result, 1);
}

TEST_F(ProviderSocialSdkTest, ACodeReplyThatIsNotOneFailsWithoutShowingAnything) {
    // There is a user code to show but no device code to poll with, so the reply is refused whole.
    codeReply = R"({"user_code":"WXYZ-BCDF"})";
    EXPECT_EQ(LogIn(), 0);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(Polls(), 0u);
}

TEST_F(ProviderSocialSdkTest, CodeReplyNumbersOfOtherTypesOrOutOfRangeTakeSaneValues) {
    // Through the login: a time limit that is no number used to end the game.
    codeReply = R"({"device_code":"D","user_code":"WXYZ-BCDF","verification_uri":"https://x/d",)"
                R"("expires_in":"soon","interval":1})";
    answers = {{200, R"({"access_token":"T1"})"}};
    EXPECT_EQ(LogIn(), 1);

    // Text falls back to 600 and 5, huge numbers are cut to 3600 and 60, and too small ones are
    // raised to 1. The time limit is a whole number, so 90.7 becomes 90, while the interval keeps
    // its fraction.
    struct Case {
        const char* numbers;
        int expires;
        double interval;
    } cases[] = {
        {R"("expires_in":"soon","interval":"fast")", 600, 5},
        {R"("expires_in":1e300,"interval":1e300)", 3600, 60},
        {R"("expires_in":-5,"interval":0)", 1, 1},
        {R"("expires_in":90.7,"interval":2.5)", 90, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.numbers);
        auto r = ProviderSocialSdk::ReadDeviceCodeReply(
            std::string(R"({"device_code":"D","user_code":"U","verification_uri":"V",)") +
            c.numbers + "}");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->code.expiresInSeconds, c.expires);
        EXPECT_EQ(r->interval, c.interval);
    }
}
