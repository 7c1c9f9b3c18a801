// Doors of the accounts and saves scripts: read the form, prove the session,
// call the core, write the reply.
#include "Http.h"

namespace vcs {

// The paths below append the script name with its .php ending, which is part of the address
// clients call.
static const std::string kApi = "/vialcaster/mobile_api/";

// The handlers hold core by reference, so it must outlive the server.
void mountAccounts(httplib::Server& server, Core& core) {
    postDoor(server, kApi + "loginorcreateuserviafacebook.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 // No session is asked for here, since this door hands one out; core.login checks
                 // access_token instead. The values fill the login form by position, so their
                 // order matters.
                 Form f = Form::parse(req, body);
                 GameLoginReply r =
                     core.login({f.get("facebook_user_id"), f.get("username"), f.get("device"),
                                 f.get("app_version"), f.get("save_data"), f.get("access_token"),
                                 f.get("device_id")});
                 noteAccount(r.userId);
                 replyJson(res, {{"user_id", r.userId},
                                 {"same_device", r.sameDevice},
                                 {"save_data", r.saveData},
                                 {"session_token", r.sessionToken}});
             });

    postDoor(server, kApi + "updateusersavedata.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 // The session is proved before the form is parsed, so a bad token is refused
                 // whatever the body holds.
                 int64_t account = core.sessionAccount(bearerOf(req));
                 noteAccount(account);
                 Form f = Form::parse(req, body);
                 // A refused save leaves by exception, so "ok" is written only after the store
                 // took it.
                 core.uploadSave(account, f.get("facebook_user_id"), f.get("save_data"),
                                 f.get("device_id"));
                 replyJson(res, {{"result", "ok"}});
             });

    postDoor(server, kApi + "getuseridsfromfacebookids.php",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 // The account is only noted; the ids to look up come from the form.
                 noteAccount(core.sessionAccount(bearerOf(req)));
                 Form f = Form::parse(req, body);
                 replyJson(res, {{"user_ids", core.accountIds(f.get("facebook_user_id"))}});
             });

    // Needs neither session nor core. The world names must agree with isKnownWorld.
    getDoor(server, kApi + "GetBasicData.php",
            [](const httplib::Request&, const std::string&, httplib::Response& res) {
                replyJson(res, {{"service", "vialcaster-server"},
                                {"version", VIALCASTER_SERVER_VERSION},
                                {"worlds", {"Grand_Garden", "Kindled_Kitchen"}}});
            });
}

}  // namespace vcs
