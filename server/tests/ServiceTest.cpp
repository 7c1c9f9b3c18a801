// The service through its HTTPS doors, on SQLite and on PostgreSQL alike.
#include <gtest/gtest.h>

#include "Support.h"

namespace vcs::test {
namespace {

// Both prefixes end in a slash, so the tests append script names as they are.
const std::string kApi = "/vialcaster/mobile_api/";
const std::string kSocial = "/vialcaster/social/";

// gtest builds a new fixture for each test, so no test sees the accounts, clock or log of another.
// The parameter names the store and ends up in freshStore. svc must stay declared before http:
// http is made from it, and members are destroyed in reverse order, so the client goes before the
// server does.
class ServiceTest : public testing::TestWithParam<std::string> {
protected:
    TestService svc{GetParam()};
    Client http = svc.client();

    // The session comes from as, but the form names socialId, so a test can make the two disagree.
    // The reply comes back unjudged; checking it is left to the caller.
    Reply upload(const TestService::Login& as, const std::string& socialId, const std::string& save,
                 const std::string& deviceId = "device-a") {
        return http.post(
            kApi + "updateusersavedata.php",
            {{"facebook_user_id", socialId}, {"save_data", save}, {"device_id", deviceId}},
            as.session);
    }
    // The id and the time are strings so that text such as "+7", "12s" or "nan" reaches the server
    // as written.
    Reply submit(const TestService::Login& as, const std::string& userId, const std::string& time,
                 const std::string& world = "Grand_Garden") {
        return http.post(
            kApi + "submitscoretoleaderboard.php",
            {{"user_id", userId}, {"world_name", world}, {"fastest_world_cleartime_seconds", time}},
            as.session);
    }
    // Reads the store directly, past HTTP, so a check sees what was kept rather than what the
    // service reports. The account must exist, as the result is dereferenced at once.
    std::string storedSave(int64_t account) { return svc.store->account(account)->saveData; }
};

// Walks one code through its whole life: pending, polled too early, approved on the page,
// exchanged for a token, spent. Time moves only where the test adds to nowMs, so each answer
// depends on the steps before it and their order matters.
TEST_P(ServiceTest, DeviceLoginGoesFromPendingToOneAccessTokenThatProvesTheAccount) {
    auto code = http.post(kSocial + "device/code", {{"client_id", "vialcaster"}}).json();
    std::string device = code["device_code"], user = code["user_code"];
    // The interval is in seconds: the 200 ms step below falls inside it, while the 2000 ms steps
    // reach it.
    EXPECT_EQ(code["interval"], 2);
    EXPECT_EQ(code["verification_uri_complete"], "https://localhost:" + std::to_string(svc.port) +
                                                     kSocial + "device?user_code=" + user);
    auto poll = [&] {
        return http.post(kSocial + "device/token",
                         {{"client_id", "vialcaster"}, {"device_code", device}});
    };
    EXPECT_EQ(poll().json()["error"], "authorization_pending");
    svc.nowMs += 200;
    EXPECT_EQ(poll().json()["error"], "slow_down");

    // The code as a person types it: lower case, without the dash.
    std::string typed = user.substr(0, 4) + user.substr(5);
    // Index 4, the dash, was skipped above, so a code shaped like ABCD-EFGH goes out as abcdefgh
    // and the page has to recognise it all the same.
    for (char& c : typed)
        c = static_cast<char>(tolower(c));
    // The create action does two things in one post: it adds the user Ada and approves the code.
    // No bearer token is sent; the code, name and password carry all the page needs.
    Reply page = http.post(
        kSocial + "device",
        {{"user_code", typed}, {"name", "Ada"}, {"password", "password1"}, {"action", "create"}});
    ASSERT_EQ(page.status, 200) << page.body;
    EXPECT_NE(page.body.find("signed in"), std::string::npos);
    // A full interval has to pass after the last poll; any sooner and slow_down would take the
    // place of the token.
    svc.nowMs += 2000;
    Reply token = poll();
    ASSERT_EQ(token.status, 200) << token.body;
    std::string access = token.json()["access_token"];
    // Waiting again makes sure the refusal comes from the spent code and not from the polling
    // rate.
    svc.nowMs += 2000;
    EXPECT_EQ(poll().json()["error"], "expired_token") << "a device code is good for one token";

    auto me = http.get(kSocial + "me?fields=id,name,picture", access).json();
    EXPECT_EQ(me["name"], "Ada");
    // The id travels as a JSON string, so the store's integer is converted first. Matching it
    // against the store ties the token to the very user the page created.
    EXPECT_EQ(me["id"], std::to_string(svc.store->providerUserByName("Ada")->id));
    EXPECT_EQ(me["picture"]["data"]["url"], "https://localhost:" + std::to_string(svc.port) +
                                                kSocial + me["id"].get<std::string>() + "/picture");
}

// All four endings answer 400, so the error word is what tells them apart. Each row breaks one
// condition that the successful flow above meets.
TEST_P(ServiceTest, DeviceCodesEndDeniedExpiredOrForTheirOwnClientOnly) {
    struct Case {
        const char* name;
        std::string action;  // what the page does with the code, "" nothing
        int64_t waitMs;
        std::string pollClient;
        std::string error;
    };
    // 601'000 ms outlasts a code and 3000 ms does not, so the first and last rows fail for their
    // own reason and not for age.
    const Case cases[] = {
        {"denied on the page", "deny", 3000, "vialcaster", "access_denied"},
        {"never entered", "", 601'000, "vialcaster", "expired_token"},
        {"approved too late", "late", 601'000, "vialcaster", "expired_token"},
        {"another client", "", 3000, "other-app", "invalid_client"},
    };
    // Each turn asks for a fresh code, because the clock is shared and the waits of earlier rows
    // would otherwise have aged it.
    for (const Case& c : cases) {
        auto code = http.post(kSocial + "device/code", {{"client_id", "vialcaster"}}).json();
        // Denying sends neither name nor password: holding the code is enough to refuse it.
        if (c.action == "deny") {
            ASSERT_EQ(http.post(kSocial + "device",
                                {{"user_code", code["user_code"]}, {"action", "deny"}})
                          .status,
                      200);
        }
        // The wait has to stand between the two page posts, so that a denial reaches a living code
        // and a late approval reaches a dead one.
        svc.nowMs += c.waitMs;
        // The page must refuse by itself, and its refusal must not revive the code: the poll after
        // it still expects expired_token.
        if (c.action == "late") {
            Reply page = http.post(kSocial + "device", {{"user_code", code["user_code"]},
                                                        {"name", "Late"},
                                                        {"password", "password1"},
                                                        {"action", "create"}});
            EXPECT_EQ(page.status, 400) << c.name;
            EXPECT_NE(page.body.find("expired"), std::string::npos) << c.name;
        }
        Reply r = http.post(kSocial + "device/token",
                            {{"client_id", c.pollClient}, {"device_code", code["device_code"]}});
        EXPECT_EQ(r.status, 400) << c.name;
        EXPECT_EQ(r.json()["error"], c.error) << c.name;
    }
}

// Five answers of 401, then a 429 although the sixth password is right: the number of failures
// outweighs the password, and it takes time to lift the block.
TEST_P(ServiceTest, SignInStopsAfterFiveWrongPasswordsEvenForTheRightOne) {
    // Added through Core, so the name already exists when the first signin arrives and a right
    // password could succeed.
    svc.core->addProviderUser("Bea", "password1");
    // Each attempt gets a code of its own, so a refusal cannot stem from a code that was used
    // before or has aged.
    auto attempt = [&](const std::string& password) {
        auto code = http.post(kSocial + "device/code", {{"client_id", "vialcaster"}}).json();
        return http.post(kSocial + "device", {{"user_code", code["user_code"]},
                                              {"name", "Bea"},
                                              {"password", password},
                                              {"action", "signin"}});
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(attempt("wrong-guess").status, 401);
    Reply locked = attempt("password1");
    EXPECT_EQ(locked.status, 429);
    EXPECT_NE(locked.body.find("Too many failed sign-ins"), std::string::npos);
    // kFailedWindowS is in seconds and nowMs in milliseconds, hence the factor. The extra second
    // puts the clock beyond the window instead of on its edge.
    svc.nowMs += (limits::kFailedWindowS + 1) * 1000;
    EXPECT_EQ(attempt("password1").status, 200);
}

// same_device tells whether the device logging in is the one that last wrote the stored save.
// Logins after the first write nothing, so only uploads can change the answer.
TEST_P(ServiceTest, SameDeviceFollowsWhoWroteTheStoredSaveLast) {
    // First login keeps the record it brings and takes nothing back.
    auto first = svc.gameLogin("Ada", "device-a", R"({"gold":1})");
    // The record just brought in is now the stored one, so device-a counts as its writer and there
    // is nothing newer to send back.
    EXPECT_EQ(first.reply["same_device"], true);
    EXPECT_EQ(first.reply["save_data"], "");
    EXPECT_EQ(storedSave(first.userId), R"({"gold":1})");

    // The rows share one account and run in order, so each expectation rests on the uploads of the
    // rows above it.
    struct Step {
        std::string uploadFrom;  // device that uploads before the login, "" none
        std::string loginFrom;
        bool sameDevice;
        std::string save;
    };
    // device-a starts as the writer, so row one is true. Row two logs in from device-b and gets
    // false, without becoming the writer. Row three uploads gold 2 from device-b first, which
    // makes it the writer, so device-a gets false in row four. The last row shows that an empty
    // device id does not count as a match, yet still receives the save.
    const Step steps[] = {
        {"", "device-a", true, R"({"gold":1})"},
        {"", "device-b", false, R"({"gold":1})"},
        {"device-b", "device-b", true, R"({"gold":2})"},
        {"", "device-a", false, R"({"gold":2})"},
        {"", "", false, R"({"gold":2})"},
    };
    for (const Step& s : steps) {
        // Uses the session of the first login, which has to stay valid through the later logins of
        // the same account.
        if (!s.uploadFrom.empty()) {
            ASSERT_EQ(upload(first, first.socialId, R"({"gold":2})", s.uploadFrom).status, 200);
        }
        // Each login offers gold 99. Finding it in a reply or in the store would mean that a login
        // had replaced the save.
        auto again = svc.gameLogin("Ada", s.loginFrom, R"({"gold":99})");
        EXPECT_EQ(again.userId, first.userId);
        EXPECT_EQ(again.reply["same_device"], s.sameDevice) << s.loginFrom;
        EXPECT_EQ(again.reply["save_data"], s.save) << s.loginFrom;
    }
    EXPECT_EQ(storedSave(first.userId), R"({"gold":2})") << "a login never overwrites a save";
}

// Mixes the identities of two users in tokens, sessions and form fields. The account must follow
// from the credential, and a form that names somebody else is refused, not redirected.
TEST_P(ServiceTest, NoFormReadsOrWritesAnotherAccount) {
    auto ada = svc.gameLogin("Ada", "device-a", R"({"owner":"ada"})");
    auto bob = svc.gameLogin("Bob", "device-b", R"({"owner":"bob"})");
    // Bob exists by now, so this signs him in again and yields a provider access token, a
    // different thing from the game session in bob.session. The rows below swap the two and expect
    // 401 both ways.
    std::string bobAccess = svc.socialLogin("Bob");
    std::string adaId = std::to_string(ada.userId);
    // Sends just the fields given, so a row can leave out the token altogether.
    auto login = [&](const std::vector<std::pair<std::string, std::string>>& form) {
        return http.post(kApi + "loginorcreateuserviafacebook.php", form);
    };
    struct Case {
        const char* name;
        Reply reply;
        int status;
    };
    // The requests go out while this table is being built, row by row from the top; the loop below
    // merely judges the stored replies. The sign in "+" + adaId is encoded as %2B, so the server
    // sees a plus and not a space. The row with Ada in the query expects 200, because the account
    // named in the body is the one that counts.
    const Case cases[] = {
        {"login as Ada with Bob's access token",
         login({{"facebook_user_id", ada.socialId}, {"access_token", bobAccess}}), 403},
        {"login as Ada without a token", login({{"facebook_user_id", ada.socialId}}), 401},
        {"login with Bob's session as the access token",
         login({{"facebook_user_id", bob.socialId}, {"access_token", bob.session}}), 401},
        {"login naming Ada twice",
         http.postRaw(kApi + "loginorcreateuserviafacebook.php",
                      "facebook_user_id=" + bob.socialId + "&facebook_user_id=" + ada.socialId +
                          "&access_token=" + bobAccess,
                      "application/x-www-form-urlencoded"),
         400},
        {"upload naming Ada", upload(bob, ada.socialId, R"({"owner":"bob"})"), 403},
        {"upload without a session",
         http.post(kApi + "updateusersavedata.php",
                   {{"facebook_user_id", ada.socialId}, {"save_data", "{}"}}),
         401},
        {"upload with an access token as the session",
         http.post(kApi + "updateusersavedata.php",
                   {{"facebook_user_id", bob.socialId}, {"save_data", "{}"}}, bobAccess),
         401},
        {"upload naming Ada in the query, Bob in the body",
         http.post(kApi + "updateusersavedata.php?facebook_user_id=" + ada.socialId,
                   {{"facebook_user_id", bob.socialId}, {"save_data", R"({"owner":"bob"})"}},
                   bob.session),
         200},
        {"upload naming Ada as JSON",
         http.postRaw(kApi + "updateusersavedata.php",
                      R"({"facebook_user_id":")" + ada.socialId + R"(","save_data":"{}"})",
                      "application/json", bob.session),
         400},
        {"score for Ada", submit(bob, adaId, "10"), 403},
        {"score for Ada with a sign", submit(bob, "+" + adaId, "10"), 400},
        {"score for Ada and Bob", submit(bob, adaId + "," + std::to_string(bob.userId), "10"), 400},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body;
        // A save inside a JSON reply has its quotes escaped, so Ada's would appear as
        // {\"owner\":\"ada\"}. The text searched for is ada\" with that backslash, which her
        // social id or name alone would not produce.
        EXPECT_EQ(c.reply.body.find("ada\\\""), std::string::npos) << c.name << " shows Ada's save";
    }
    // Had the query parameter won in the accepted upload, Ada's save would now read owner bob.
    // Bob's looks unchanged because he sent the same text he had logged in with.
    EXPECT_EQ(storedSave(ada.userId), R"({"owner":"ada"})");
    EXPECT_EQ(storedSave(bob.userId), R"({"owner":"bob"})");
    // Covers the row with both ids as well: a list that includes the caller's own id must not get
    // a score through for the other one.
    EXPECT_TRUE(svc.store->scores({ada.userId}, "Grand_Garden").empty());
}

// Each row spoils one thing in an otherwise usable request and expects a definite status and error
// word, so a change in the order of the server's checks can show up here as a different answer.
TEST_P(ServiceTest, EveryScriptAnswersBadFormsWithItsOwn4xx) {
    auto ada = svc.gameLogin("Ada");
    std::string access = svc.socialLogin("Ada");
    std::string id = std::to_string(ada.userId);
    std::string longIds;
    // The comma goes before each id but the first, giving "1,2,3" and so on to 1001. A trailing
    // comma could get the list refused for its shape instead of its length.
    for (int i = 1; i <= 1001; ++i)
        longIds += (i > 1 ? "," : "") + std::to_string(i);
    // Starts from a complete form and replaces the value of one field, so the refusal can be
    // pinned on that field. A name that matches no field would leave the form valid.
    auto loginWith = [&](const std::string& field, const std::string& value) {
        std::vector<std::pair<std::string, std::string>> form = {{"facebook_user_id", ada.socialId},
                                                                 {"username", "Ada"},
                                                                 {"device", "Linux"},
                                                                 {"app_version", "1"},
                                                                 {"save_data", ""},
                                                                 {"access_token", access},
                                                                 {"device_id", "d"}};
        for (auto& [k, v] : form)
            if (k == field) v = value;
        return http.post(kApi + "loginorcreateuserviafacebook.php", form);
    };
    struct Case {
        const char* name;
        Reply reply;
        int status;
        std::string error;
    };
    // As in the table above, the requests are sent during initialisation. The oversized save is
    // kSaveData - 1 letters plus two quotes, so kSaveData + 1 bytes: still valid JSON, and one
    // byte too long. The oversized body is 4 << 20 bytes, 4 MiB, and is turned down as too_large
    // instead of bad_form.
    const Case cases[] = {
        {"unknown script", http.post(kApi + "deleteeverything.php", {}), 404, "unknown_script"},
        {"login: no social id", loginWith("facebook_user_id", ""), 400, "bad_form"},
        {"login: username of 65 bytes", loginWith("username", std::string(65, 'a')), 400,
         "bad_form"},
        {"login: username not UTF-8", loginWith("username", "\xff\xfe"), 400, "bad_form"},
        {"login: device of 257 bytes", loginWith("device", std::string(257, 'a')), 400, "bad_form"},
        {"login: app_version of 33 bytes", loginWith("app_version", std::string(33, '1')), 400,
         "bad_form"},
        {"login: device_id of 65 bytes", loginWith("device_id", std::string(65, 'd')), 400,
         "bad_form"},
        {"login: save not JSON", loginWith("save_data", "{gold:"), 400, "bad_form"},
        {"login: altered access token", loginWith("access_token", access + "0"), 401,
         "invalid_token"},
        {"upload: empty save", upload(ada, ada.socialId, ""), 400, "bad_form"},
        {"upload: save not JSON", upload(ada, ada.socialId, "not json"), 400, "bad_form"},
        {"upload: save over 1 MiB",
         upload(ada, ada.socialId, "\"" + std::string(limits::kSaveData - 1, 'x') + "\""), 413,
         "too_large"},
        {"upload: body over the request limit",
         http.postRaw(kApi + "updateusersavedata.php", std::string(4 << 20, 'x'),
                      "application/x-www-form-urlencoded", ada.session),
         413, "too_large"},
        {"upload: broken escape",
         http.postRaw(kApi + "updateusersavedata.php", "save_data=%zz",
                      "application/x-www-form-urlencoded", ada.session),
         400, "bad_form"},
        {"ids: 1001 ids",
         http.post(kApi + "getuseridsfromfacebookids.php", {{"facebook_user_id", longIds}},
                   ada.session),
         400, "bad_form"},
        {"ids: no session",
         http.post(kApi + "getuseridsfromfacebookids.php", {{"facebook_user_id", "1"}}), 401,
         "missing_token"},
        {"score: unknown world", submit(ada, id, "10", "Moon_Base"), 400, "bad_form"},
        {"score: zero", submit(ada, id, "0"), 400, "bad_form"},
        {"score: negative", submit(ada, id, "-3"), 400, "bad_form"},
        {"score: not a number", submit(ada, id, "nan"), 400, "bad_form"},
        {"score: infinite", submit(ada, id, "inf"), 400, "bad_form"},
        {"score: ten million seconds", submit(ada, id, "1e7"), 400, "bad_form"},
        {"score: trailing text", submit(ada, id, "12s"), 400, "bad_form"},
        {"score: no session",
         http.post(kApi + "submitscoretoleaderboard.php",
                   {{"user_id", id},
                    {"world_name", "Grand_Garden"},
                    {"fastest_world_cleartime_seconds", "10"}}),
         401, "missing_token"},
        {"scores: unknown world",
         http.post(kApi + "getallscoresofuserids.php", {{"user_id", id}, {"world_name", "x"}},
                   ada.session),
         400, "bad_form"},
        {"scores: an id that is not a number",
         http.post(kApi + "getallscoresofuserids.php",
                   {{"user_id", "1,abc"}, {"world_name", "Grand_Garden"}}, ada.session),
         400, "bad_form"},
        {"scores: 1001 ids",
         http.post(kApi + "getallscoresofuserids.php",
                   {{"user_id", longIds}, {"world_name", "Grand_Garden"}}, ada.session),
         400, "bad_form"},
        {"top: limit over 100",
         http.post(kApi + "gettopscores.php", {{"world_name", "Grand_Garden"}, {"limit", "101"}},
                   ada.session),
         400, "bad_form"},
        {"device code: no client", http.post(kSocial + "device/code", {{"client_id", ""}}), 400,
         "bad_form"},
        {"me: session token instead of access", http.get(kSocial + "me", ada.session), 401,
         "invalid_token"},
        {"friends: unknown name", http.post(kSocial + "me/friends", {{"name", "Nobody"}}, access),
         404, "not_found"},
        {"friends: oneself", http.post(kSocial + "me/friends", {{"name", "Ada"}}, access), 400,
         "bad_form"},
        {"invitation: no message", http.post(kSocial + "apprequests", {}, access), 400, "bad_form"},
        {"invitation: no token", http.post(kSocial + "apprequests", {{"message", "hi"}}), 401,
         "missing_token"},
    };
    for (const Case& c : cases) {
        // Replies can be long, so the failure text is cut to 200 bytes.
        EXPECT_EQ(c.reply.status, c.status) << c.name << ": " << c.reply.body.substr(0, 200);
        // If the body is not JSON, json() gives null, and indexing that yields null again. The
        // comparison then fails for this row and the loop goes on to the next.
        EXPECT_EQ(c.reply.json()["error"], c.error) << c.name;
        EXPECT_TRUE(c.reply.json()["message"].is_string()) << c.name;
    }
    // Ada's save was empty before the table ran, so an upload accepted by mistake would have left
    // its text here.
    EXPECT_EQ(storedSave(ada.userId), "") << "nothing refused was written";
}

// The accepting side of the limit, where the table above holds the refusing side one byte further
// on.
TEST_P(ServiceTest, ASaveOfExactly1MiBIsKeptWhole) {
    auto ada = svc.gameLogin("Ada");
    // Two quotes and kSaveData - 2 letters make exactly kSaveData bytes and form a valid JSON
    // string.
    std::string save = "\"" + std::string(limits::kSaveData - 2, 'x') + "\"";
    Reply r = upload(ada, ada.socialId, save);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(storedSave(ada.userId), save);
    // Reads the save back through a login reply too, so a cut anywhere on the way out would show
    // as well.
    auto again = svc.gameLogin("Ada", "device-a");
    EXPECT_EQ(again.reply["save_data"], save);
}

// Three players in one world, two of them with the same time, show that a slower score changes
// nothing and that a tie goes to whoever reached the time first.
TEST_P(ServiceTest, ScoresKeepTheFastestAndRankTiesByWhoSetThemFirst) {
    auto ada = svc.gameLogin("Ada");
    auto bob = svc.gameLogin("Bob");
    auto cyd = svc.gameLogin("Cyd");
    // Returns the best time the service holds after the submission, not the one just sent: 120.5
    // after 95.3 still gives 95.3. A refused score has no number there, and get<double> would
    // throw.
    auto fastest = [](const Reply& r) { return r.json()["fastest"].get<double>(); };
    EXPECT_EQ(fastest(submit(ada, std::to_string(ada.userId), "95.3")), 95.3);
    EXPECT_EQ(fastest(submit(ada, std::to_string(ada.userId), "120.5")), 95.3);
    // The clock has to move between the submissions; with equal times of entry the tie between Ada
    // and Cyd at 95.3 would have no first.
    svc.nowMs += 10;
    EXPECT_EQ(fastest(submit(bob, std::to_string(bob.userId), "88")), 88);
    svc.nowMs += 10;
    EXPECT_EQ(fastest(submit(cyd, std::to_string(cyd.userId), "95.3")), 95.3);
    // The best time of all, but in another world. If worlds were mixed, Cyd would lead the
    // Grand_Garden lists below.
    submit(cyd, std::to_string(cyd.userId), "7", "Kindled_Kitchen");

    // Five ids go out: Cyd first although last in rank, one that belongs to nobody, and Ada twice.
    // Three rows must come back.
    std::string ids = std::to_string(cyd.userId) + ",99999," + std::to_string(ada.userId) + "," +
                      std::to_string(bob.userId) + "," + std::to_string(ada.userId);
    auto data = http.post(kApi + "getallscoresofuserids.php",
                          {{"user_id", ids}, {"world_name", "Grand_Garden"}}, ada.session)
                    .json()["data"];
    ASSERT_EQ(data.size(), 3u) << data.dump();
    // The rows follow rank, not the order of the ids sent. Times come back as the shortest text,
    // "88" and not "88.0", although submitting answers with a number.
    EXPECT_EQ(data[0], (nlohmann::json{{"id", bob.userId}, {"time", "88"}}));
    EXPECT_EQ(data[1], (nlohmann::json{{"id", ada.userId}, {"time", "95.3"}}));
    EXPECT_EQ(data[2], (nlohmann::json{{"id", cyd.userId}, {"time", "95.3"}}));

    auto top = http.post(kApi + "gettopscores.php",
                         {{"world_name", "Grand_Garden"}, {"limit", "2"}}, ada.session)
                   .json()["data"];
    // With a limit of two the tie decides who is cut: Ada stays at 95.3 and Cyd drops out.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0]["username"], "Bob");
    EXPECT_EQ(top[0]["facebook_user_id"], bob.socialId);
    EXPECT_EQ(top[1]["id"], ada.userId);
    // An empty id list is a valid question with an empty answer, not a bad form.
    auto empty = http.post(kApi + "getallscoresofuserids.php",
                           {{"user_id", ""}, {"world_name", "Grand_Garden"}}, ada.session);
    EXPECT_EQ(empty.json()["data"], nlohmann::json::array());
}

// The reply holds bare numbers without the social ids, so position is the one link between
// question and answer.
TEST_P(ServiceTest, AccountIdsComeBackOnePerSocialIdInTheOrderSent) {
    auto ada = svc.gameLogin("Ada");
    auto bob = svc.gameLogin("Bob");
    auto ids = [&](const std::string& joined) {
        return http
            .post(kApi + "getuseridsfromfacebookids.php", {{"facebook_user_id", joined}},
                  ada.session)
            .json()["user_ids"];
    };
    // The unknown id keeps its place as 0. Leaving it out would shift Ada's id to the wrong
    // position.
    EXPECT_EQ(ids(bob.socialId + ",unknown," + ada.socialId),
              (nlohmann::json{bob.userId, 0, ada.userId}));
    EXPECT_EQ(ids(""), nlohmann::json::array());
    // The text is a quote, two braces and a backslash. It has no comma, so it counts as one
    // unknown id and gives a single 0.
    EXPECT_EQ(ids("\"}{\\"), (nlohmann::json{0})) << "quotes and braces are only text";
}

// Ada makes every request here; Bob makes none and must still end up with a friend.
TEST_P(ServiceTest, FriendsAreMutualAndListedByTheProvider) {
    std::string ada = svc.socialLogin("Ada");
    std::string bob = svc.socialLogin("Bob");
    // The token is not needed, but the login creates Cyd, and befriending an unknown name answers
    // 404.
    svc.socialLogin("Cyd");
    ASSERT_EQ(http.post(kSocial + "me/friends", {{"name", "Bob"}}, ada).status, 200);
    // Sent a second time on purpose: repeating it succeeds and must not list Bob twice.
    ASSERT_EQ(http.post(kSocial + "me/friends", {{"name", "Bob"}}, ada).status, 200);
    ASSERT_EQ(http.post(kSocial + "me/friends", {{"name", "Cyd"}}, ada).status, 200);
    // Compared as whole vectors below, so the order of the list counts along with its members.
    auto names = [&](const std::string& token) {
        std::vector<std::string> out;
        auto list = http.get(kSocial + "me/friends", token).json();
        for (auto& f : list["data"])
            out.push_back(f["name"]);
        return out;
    };
    EXPECT_EQ(names(ada), (std::vector<std::string>{"Bob", "Cyd"}));
    EXPECT_EQ(names(bob), (std::vector<std::string>{"Ada"}));
}

// Builds just the start of a PNG: the 8-byte signature, the IHDR length and type, width, height
// and five more header bytes, 29 bytes in all plus pad. There is no checksum and no pixel data, so
// the service can judge it by its header and size alone.
std::string png(uint32_t w, uint32_t h, size_t pad = 0) {
    std::string b = "\x89PNG\r\n\x1a\n";
    // The length 8 is spelled out because the text starts with zero bytes, and a plain C string
    // would end at the first one.
    b += std::string("\0\0\0\x0dIHDR", 8);
    // PNG stores numbers with the highest byte first, so 1025 becomes 00 00 04 01. The shift s has
    // to be signed, or s >= 0 would hold forever.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b += static_cast<char>((v >> s) & 0xff);
    b += std::string(5 + pad, '\0');
    return b;
}

// Checks the kind, width and size limits one at a time, then that the accepted bytes come back as
// they were sent.
TEST_P(ServiceTest, PicturesAreKeptWithinTheirLimitsAndServedAsImages) {
    std::string ada = svc.socialLogin("Ada");
    std::string id = http.get(kSocial + "me", ada).json()["id"];
    EXPECT_EQ(http.get(kSocial + id + "/picture").status, 404);
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // The 1025-wide picture is only 29 bytes long, so width alone can refuse it. The large one has
    // allowed dimensions and exceeds kPicture by 29 bytes. The valid one stands last, so what is
    // read back below is its result.
    const Case cases[] = {
        {"not an image", "GIF89a....", 400},
        {"wider than 1024", png(1025, 10), 400},
        {"larger than 256 KiB", png(64, 64, limits::kPicture), 413},
        {"a small PNG", png(64, 64, 100), 200},
    };
    // Each body claims to be image/png, even the GIF text, so the service has to look at the bytes
    // and not at the header.
    for (const Case& c : cases)
        EXPECT_EQ(http.postRaw(kSocial + "me/picture", c.bytes, "image/png", ada).status, c.status)
            << c.name;
    // Fetched without a token, as a picture address is meant to be usable by itself.
    Reply pic = http.get(kSocial + id + "/picture");
    EXPECT_EQ(pic.status, 200);
    EXPECT_EQ(pic.contentType, "image/png");
    EXPECT_EQ(pic.body, png(64, 64, 100));
}

// Here the password in the form is the sole proof of identity, since postMultipart sends no bearer
// token.
TEST_P(ServiceTest, ThePageAddsFriendsAndPicturesOnlyWithTheRightPassword) {
    svc.core->addProviderUser("Ada", "password1");
    svc.core->addProviderUser("Bob", "password1");
    // Sends the same name and friend for both actions, and adds the file part only when there is a
    // picture.
    auto page = [&](const std::string& action, const std::string& password,
                    const std::string& picture = "") {
        // Each part is name, content, file name and content type. The empty file name marks a
        // plain field, in contrast to the picture with me.png.
        httplib::MultipartFormDataItems items = {{"action", action, "", ""},
                                                 {"name", "Ada", "", ""},
                                                 {"password", password, "", ""},
                                                 {"friend", "Bob", "", ""}};
        if (!picture.empty()) items.push_back({"picture", picture, "me.png", "image/png"});
        return http.postMultipart(kSocial + "device", items);
    };
    EXPECT_EQ(page("befriend", "wrong-guess").status, 401);
    EXPECT_EQ(page("picture", "wrong-guess", png(32, 32)).status, 401);
    // Checked before the right password is used, while a friendship could only stem from the
    // refused request.
    EXPECT_TRUE(svc.store->friendsOf(svc.store->providerUserByName("Ada")->id).empty());

    Reply befriended = page("befriend", "password1");
    EXPECT_EQ(befriended.status, 200);
    EXPECT_NE(befriended.body.find("Ada and Bob are friends now."), std::string::npos);
    // The right password does not lift the checks on the picture itself.
    EXPECT_EQ(page("picture", "password1", "not a picture").status, 400);
    EXPECT_EQ(page("picture", "password1", png(32, 32)).status, 200);
    int64_t ada = svc.store->providerUserByName("Ada")->id;
    // at throws on an empty list, so a missing friendship fails the test instead of reading past
    // the end.
    EXPECT_EQ(svc.store->friendsOf(ada).at(0).name, "Bob");
    EXPECT_EQ(http.get(kSocial + std::to_string(ada) + "/picture").body, png(32, 32));
}

TEST_P(ServiceTest, InvitationsAreRecordedForTheirSender) {
    std::string ada = svc.socialLogin("Ada");
    Reply sent = http.post(kSocial + "apprequests",
                           {{"message", "Try out this interesting spell-mixing action game!"},
                            {"title", "Vialcaster Friend Request"},
                            {"filters", "app_non_users"}},
                           ada);
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto list = http.get(kSocial + "me/apprequests", ada).json()["data"];
    ASSERT_EQ(list.size(), 1u);
    // The id handed to the sender has to be the one the list shows, or an invitation could not be
    // traced back to its request.
    EXPECT_EQ(list[0]["id"], sent.json()["request"]);
    EXPECT_EQ(list[0]["filters"], "app_non_users");
    // Bob is created by this login and has sent nothing, so anything in his list would be Ada's.
    EXPECT_EQ(http.get(kSocial + "me/apprequests", svc.socialLogin("Bob")).json()["data"].size(),
              0u);
}

// Posts and invitations are sent in different ways and must not turn up in each other's lists or
// in another user's.
TEST_P(ServiceTest, SharedLinksAreRecordedOnTheirSendersFeedApartFromInvitations) {
    std::string ada = svc.socialLogin("Ada");
    const std::string link = "https://play.example/vialcaster";
    Reply shared = http.post(kSocial + "me/feed",
                             {{"link", link},
                              {"name", "Vialcaster"},
                              {"description", "My fastest clears: Grand Garden 88 s"},
                              {"picture", ""}},
                             ada);
    ASSERT_EQ(shared.status, 200) << shared.body;
    auto feed = http.get(kSocial + "me/feed", ada).json()["data"];
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0]["id"], shared.json()["id"]);
    EXPECT_EQ(feed[0]["link"], link);
    EXPECT_EQ(feed[0]["description"], "My fastest clears: Grand Garden 88 s");
    EXPECT_EQ(http.get(kSocial + "me/apprequests", ada).json()["data"].size(), 0u);
    EXPECT_EQ(http.get(kSocial + "me/feed", svc.socialLogin("Bob")).json()["data"].size(), 0u);

    // Unlike the earlier tables this one holds forms, so each request is sent inside the loop. An
    // empty bearer sends no Authorization header at all.
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::pair<std::string, std::string>> form;
        std::string bearer;
        int status;
    } refused[] = {
        {"no link", "me/feed", {{"name", "x"}}, ada, 400},
        {"not https", "me/feed", {{"link", "http://play.example/"}}, ada, 400},
        {"a script address", "me/feed", {{"link", "javascript:alert(1)"}}, ada, 400},
        {"a picture that is no address",
         "me/feed",
         {{"link", link}, {"picture", "file:///x"}},
         ada,
         400},
        {"no token", "me/feed", {{"link", link}}, "", 401},
        {"an invitation posing as a post",
         "apprequests",
         {{"message", "hi"}, {"filters", "#feed"}},
         ada,
         400},
    };
    for (const Case& c : refused) {
        // Adds the row's name to a failure within this turn of the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(http.post(kSocial + c.script, c.form, c.bearer).status, c.status);
    }
    // Still the one post from above, so none of the refused forms left a trace.
    EXPECT_EQ(http.get(kSocial + "me/feed", ada).json()["data"].size(), 1u);
}

TEST_P(ServiceTest, TheAccessLogHoldsOneLinePerRequestAndNoSecrets) {
    auto ada = svc.gameLogin("Ada", "device-a", R"({"secretGold":12345})");
    // Has to be the last request, because the checks below expect its line at the end of the log.
    upload(ada, ada.socialId, R"({"secretGold":777})");
    std::string log = svc.accessLog();
    for (const std::string& secret :
         {ada.session, std::string("password1"), std::string("secretGold")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    size_t lines = 0;
    // find leaves at on a newline and ++at steps past it; without that step the same newline would
    // be found forever.
    for (size_t at = 0; (at = log.find('\n', at)) != std::string::npos; ++at)
        ++lines;
    // The log ends in a newline, so the search starts one character before it. For "a\nb\n" it
    // starts at 2, finds the newline at 1 and takes "b\n". With a single line rfind gives npos,
    // and npos + 1 wraps to 0, the start of the log.
    std::string last = log.substr(log.rfind('\n', log.size() - 2) + 1);
    auto entry = nlohmann::json::parse(last);
    EXPECT_EQ(entry["path"], kApi + "updateusersavedata.php");
    EXPECT_EQ(entry["status"], 200);
    EXPECT_EQ(entry["account"], ada.userId);
    EXPECT_GE(lines, 6u) << "device code, page, token, me, login, upload";
}

// Runs each test once per store. The lambda puts the parameter into the test's name, where gtest
// allows only letters, digits and underscores. freshStore takes any name other than "postgres" as
// SQLite, so a misspelt one would go unnoticed.
INSTANTIATE_TEST_SUITE_P(Stores, ServiceTest, testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace vcs::test
