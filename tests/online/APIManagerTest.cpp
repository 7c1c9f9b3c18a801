// The web API client against a local TLS service: what each script receives, in what order,
// the guards that send nothing, what the log may show, and the session it carries.

#include "online/APIManager.h"

#include <gtest/gtest.h>

#include "core/GameDataManager.h"
#include "platform/sdk/SocialSdk.h"
#include "support/OnlineFixture.h"

namespace {
// Undoes form encoding byte by byte: "A+B%26" becomes "A B&". A letter such as Ö arrives as two
// escapes and is put together again from its two bytes.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's own step moves past the percent sign.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The form as the service decodes it: names and values in the order sent.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& body) {
    // Splits at & and = before unescaping, so an escaped & or = inside a value cannot break a
    // field in two. An empty body gives no fields, and a name without = gets an empty value.
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= body.size() && !body.empty()) {
        size_t amp = body.find('&', start);
        // With no further & the length is npos, which takes the rest of the body.
        std::string part = body.substr(start, amp == std::string::npos ? amp : amp - start);
        size_t eq = part.find('=');
        out.emplace_back(Unescape(part.substr(0, eq)),
                         eq == std::string::npos ? "" : Unescape(part.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

const char* kApi = "/vialcaster/mobile_api/";
}  // namespace

class APIManagerTest : public OnlineFixture {
protected:
    // The routes are registered before the server starts, and the client is pointed at it
    // afterwards, along with the certificate file. The handler reads loginReply when a request
    // comes in, not when the route is set up.
    void SetUp() override {
        StartGame("No");
        ASSERT_TRUE(Boot());
        server = std::make_unique<TlsTestServer>(cert);
        server->http().Post(R"(/vialcaster/mobile_api/(.*))",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                if (req.path.ends_with("loginorcreateuserviafacebook.php"))
                                    res.set_content(loginReply, "application/json");
                                else
                                    res.set_content(R"({"result":"ok"})", "application/json");
                            });
        server->Start();
        UseService(server->host(), cert.certFile);
        api = APIManager::instance;
        ASSERT_NE(api, nullptr);
    }

    // Runs frames until the service has seen `count` requests and every reply is handled.
    bool WaitForRequests(size_t count) {
        // Both conditions matter: the service may have counted a request whose reply the client
        // has yet to handle. The count covers the whole test, so callers add to the number already
        // received.
        return PumpUntil(
            *engine,
            [&] {
                return server->received().size() >= count && WebClient::Current()->inFlight() == 0;
            },
            5);
    }

    std::unique_ptr<TlsTestServer> server;
    APIManager* api = nullptr;
    // The token is a conspicuous word so that the log can be searched for it.
    std::string loginReply =
        R"({"user_id":7,"same_device":true,"save_data":"","session_token":"sess-SECRET-1"})";
};

TEST_F(APIManagerTest, EachScriptReceivesItsFieldsInOrder) {
    // Taken once, before the first request; the save upload and the login must both send exactly
    // this text.
    std::string record = GameDataManager::instance->DoGetLocalPlayerData();
    std::string device = APIManager::DeviceId();
    using Form = std::vector<std::pair<std::string, std::string>>;
    // One call and what must arrive: the script's name and its fields. The form is a list of
    // pairs, not a map, so order, repeats and extra fields count in the comparison.
    struct Case {
        const char* what;
        std::function<void()> send;
        std::string script;
        Form form;
    } cases[] = {
        {"three friend ids",
         [&] {
             api->DoGetUserIDsFromFacebookIDs({"A", "B", "C"}, nullptr);
         },
         "getuseridsfromfacebookids.php",
         {{"facebook_user_id", "A,B,C"}}},
        {"no friend ids",
         [&] { api->DoGetUserIDsFromFacebookIDs({}, nullptr); },
         "getuseridsfromfacebookids.php",
         {{"facebook_user_id", ""}}},
        {"an empty id at the front",
         [&] {
             // The empty id goes together with its comma: the field must read "B", not ",B". An
             // empty list, by contrast, still sends the request with an empty field.
             api->DoGetUserIDsFromFacebookIDs({"", "B"}, nullptr);
         },
         "getuseridsfromfacebookids.php",
         {{"facebook_user_id", "B"}}},
        {"scores of two accounts",
         [&] {
             api->DoGetAllScoresOfUserIDs({12, 7}, "Grand_Garden", nullptr);
         },
         "getallscoresofuserids.php",
         {{"user_id", "12,7"}, {"world_name", "Grand_Garden"}}},
        {"a clear time",
         [&] { api->DoSubmitScoreToLeaderboard(42, "Kindled_Kitchen", 123.5f, nullptr); },
         "submitscoretoleaderboard.php",
         {{"user_id", "42"},
          {"world_name", "Kindled_Kitchen"},
          {"fastest_world_cleartime_seconds", "123.5"}}},
        {"a save upload",
         [&] { api->DoUpdateUserSaveData("fb-9", nullptr); },
         "updateusersavedata.php",
         {{"facebook_user_id", "fb-9"}, {"save_data", record}, {"device_id", device}}},
        {"a login with a name that needs escaping",
         [&] { api->DoLoginOrCreateUserViaFacebook("fb-9", "Ana & Bo=Ö", nullptr); },
         "loginorcreateuserviafacebook.php",
         {{"facebook_user_id", "fb-9"},
          {"username", "Ana & Bo=Ö"},
          {"device", DeviceOperatingSystem()},
          {"app_version", VIALCASTER_VERSION},
          {"save_data", record},
          {"access_token", ""},
          {"device_id", device}}},
    };
    for (const auto& c : cases) {
        // Earlier cases have left their requests on the server, so the wait is for one more than
        // there were.
        size_t before = server->received().size();
        c.send();
        ASSERT_TRUE(WaitForRequests(before + 1)) << c.what;
        ReceivedRequest got = server->received().back();
        EXPECT_EQ(got.method, "POST") << c.what;
        EXPECT_EQ(got.path, std::string(kApi) + c.script) << c.what;
        EXPECT_EQ(DecodeForm(got.body), c.form) << c.what;
    }
}

TEST_F(APIManagerTest, AnEmptySocialIdSendsNothing) {
    struct Case {
        const char* what;
        std::function<void()> send;
    } cases[] = {
        {"login", [&] { api->DoLoginOrCreateUserViaFacebook("", "Ana", nullptr); }},
        {"upload", [&] { api->DoUpdateUserSaveData("", nullptr); }},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the message found must come from this call.
        log->Clear();
        c.send();
        EXPECT_TRUE(log->Contains("targetFacebookUserID is null")) << c.what;
        EXPECT_EQ(WebClient::Current()->inFlight(), 0u) << c.what;
    }
    // Nothing is due to arrive, so there is no reply to wait for; a few frames give a stray
    // request the chance to show up.
    engine->RunFrames(5);
    EXPECT_TRUE(server->received().empty());
}

TEST_F(APIManagerTest, TheSessionOfTheLoginGoesWithLaterRequestsAndNoSecretIsLogged) {
    bool told = false;
    api->DoLoginOrCreateUserViaFacebook("fb-9", "Ana", [&](const std::string&) { told = true; });
    ASSERT_TRUE(WaitForRequests(1));
    EXPECT_TRUE(told);
    EXPECT_TRUE(api->hasSession());
    // The login itself goes out without a token, because the session comes with its reply. The
    // next request must carry it as a Bearer header.
    EXPECT_EQ(server->received()[0].authorization, "");
    api->DoUpdateUserSaveData("fb-9", nullptr);
    ASSERT_TRUE(WaitForRequests(2));
    EXPECT_EQ(server->received()[1].authorization, "Bearer sess-SECRET-1");

    std::string record = GameDataManager::instance->DoGetLocalPlayerData();
    bool sawAddress = false;
    // Checks the whole log for the token and the save record. The logged address still names the
    // fields, but gives the record's size in bytes in place of its text.
    for (const auto& line : log->lines()) {
        EXPECT_EQ(line.text.find("sess-SECRET-1"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(record), std::string::npos) << line.text;
        if (line.text.find("APIManager Loading URL: https://" + server->host() + kApi +
                           "updateusersavedata.php?&facebook_user_id=fb-9&save_data=<" +
                           std::to_string(record.size()) + " bytes>") != std::string::npos)
            sawAddress = true;
    }
    EXPECT_TRUE(sawAddress);
}

TEST_F(APIManagerTest, WithoutAServiceNothingIsSent) {
    // Takes back the address SetUp gave. The server keeps running, so its empty list shows that
    // the client sent nothing there.
    UseService("", "");
    bool told = false, failed = false;
    // The failure callback must run even though no request leaves; the score call after it has no
    // callback at all and must cope with that.
    api->DoLoginOrCreateUserViaFacebook(
        "fb-9", "Ana", [&](const std::string&) { told = true; }, [&] { failed = true; });
    api->DoSubmitScoreToLeaderboard(3, "Grand_Garden", 10, nullptr);
    engine->RunFrames(5);
    EXPECT_FALSE(told);
    EXPECT_TRUE(failed);
    EXPECT_EQ(WebClient::Current()->inFlight(), 0u);
    EXPECT_TRUE(server->received().empty());
}

TEST_F(APIManagerTest, BasicDataAnswersEvenAfterAFailureAndImagesFailQuietly) {
    // One address serves both halves of the test: the basic data call hands over the body despite
    // the 500, while the image load reports a warning and leaves its callback uncalled.
    server->http().Get("/vialcaster/mobile_api/GetBasicData.php",
                       [](const httplib::Request&, httplib::Response& res) {
                           res.status = 500;
                           res.set_content("down for repairs", "text/plain");
                       });
    std::string basic;
    api->DoGetBasicData([&](const std::string& body) { basic = body; });
    bool imageTold = false;
    api->DoLoadImageURL("https://" + server->host() + "/vialcaster/mobile_api/GetBasicData.php",
                        [&](std::shared_ptr<const WebImage>) { imageTold = true; });
    // Waits for both requests to finish, since imageTold proves nothing while the image load is
    // still under way.
    ASSERT_TRUE(PumpUntil(
        *engine, [&] { return WebClient::Current()->inFlight() == 0 && !basic.empty(); }, 5));
    EXPECT_EQ(basic, "down for repairs");
    EXPECT_FALSE(imageTold);
    EXPECT_TRUE(
        log->Contains(LogLevel::Warning, "APIManager LoadImageIntoTexture2d error: HTTP 500"));
}
