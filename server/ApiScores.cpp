// Doors of the leaderboard scripts.
#include "Http.h"

namespace vcs {

static const std::string kApi = "/vialcaster/mobile_api/";

void mountScores(httplib::Server& server, Core& core) {
    postDoor(server, kApi + "submitscoretoleaderboard.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 int64_t account = core.sessionAccount(bearerOf(req));
                 noteAccount(account);
                 Form f = Form::parse(req, body);
                 double fastest = core.submitScore(account, f.get("user_id"), f.get("world_name"),
                                                   f.get("fastest_world_cleartime_seconds"));
                 replyJson(res, {{"result", "ok"}, {"fastest", fastest}});
             });

    postDoor(server, kApi + "getallscoresofuserids.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 noteAccount(core.sessionAccount(bearerOf(req)));
                 Form f = Form::parse(req, body);
                 // Written as text: a json object (a map) per row cost a fifth of
                 // a millisecond for 500 friends. The time text is digits, '.',
                 // 'e' and signs, so it needs no escaping.
                 std::string out = R"({"data":[)";
                 for (const Score& s : core.scores(f.get("user_id"), f.get("world_name"))) {
                     if (out.back() != '[') out += ',';
                     out += R"({"id":)" + std::to_string(s.accountId) + R"(,"time":")" +
                            shortestDecimal(s.fastest) + "\"}";
                 }
                 res.status = 200;
                 res.set_content(out + "]}", "application/json");
             });

    // The everyone list of the rank filter: names come along since the asker
    // does not know these accounts.
    postDoor(server, kApi + "gettopscores.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 noteAccount(core.sessionAccount(bearerOf(req)));
                 Form f = Form::parse(req, body);
                 auto data = nlohmann::json::array();
                 for (const TopScore& s : core.topScores(f.get("world_name"), f.get("limit")))
                     data.push_back({{"id", s.accountId},
                                     {"time", shortestDecimal(s.fastest)},
                                     {"username", s.username},
                                     {"facebook_user_id", s.socialId}});
                 replyJson(res, {{"data", data}});
             });
}

}  // namespace vcs
