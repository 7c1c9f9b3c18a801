// Doors of the social provider the service hosts: the device login, its page,
// and the graph-like queries about the signed-in provider account.
#include "DevicePage.h"
#include "Http.h"

namespace vcs {

// Also the start of the addresses given out in replies, so the doors and those links move
// together.
static const std::string kSocial = "/vialcaster/social/";

// Reads the page's form in either encoding into one map, then fills PageForm from it. A field that
// was not sent comes out as an empty string, and Core decides whether that is acceptable.
static PageForm readPageForm(const httplib::Request& req) {
    PageForm f;
    std::map<std::string, std::string> fields;
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            // emplace refuses a name it already holds, so a repeated field is an error instead of
            // one value silently winning.
            if (!fields.emplace(name, part.content).second)
                throw ApiError(400, "bad_form", "A form field is sent twice.");
        }
    } else {
        Form form = Form::parse(req, req.body);
        // The picture is not in this list, so it stays empty unless the form came as multipart.
        for (const char* name : {"action", "user_code", "name", "password", "friend"})
            fields[name] = form.get(name);
    }
    // The reference stays valid while later lookups add fields, because std::map does not move its
    // elements.
    const std::string& action = fields["action"];
    static const std::map<std::string, PageAction> actions = {{"signin", PageAction::SignIn},
                                                              {"create", PageAction::Create},
                                                              {"deny", PageAction::Deny},
                                                              {"befriend", PageAction::Befriend},
                                                              {"picture", PageAction::Picture}};
    // A missing or empty action means signing in; any other unknown word is refused below.
    auto it = actions.find(action.empty() ? "signin" : action);
    if (it == actions.end()) throw ApiError(400, "bad_form", "Unknown action.");
    f.action = it->second;
    f.userCode = fields["user_code"];
    f.name = fields["name"];
    f.password = fields["password"];
    f.friendName = fields["friend"];
    f.picture.bytes = fields["picture"];
    // Core::signIn joins this address with the name to count failed attempts.
    f.remoteAddr = req.remote_addr;
    return f;
}

// The id goes out as text, so a reader that holds JSON numbers as doubles cannot round a large
// one.
static nlohmann::json person(const ProviderUser& u) {
    return {{"id", std::to_string(u.id)}, {"name", u.name}};
}

// Two kinds of door: the device page answers in HTML and catches its own errors, the rest go
// through postDoor and getDoor and reply in JSON or raw bytes. Doors about "me" take the account
// from the bearer token, not from a form field.
void mountSocial(httplib::Server& server, Core& core) {
    postDoor(server, kSocial + "device/code",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 Form f = Form::parse(req, body);
                 // No token is needed, as this call begins the login. The device_code goes back to
                 // the game for polling, while the user_code is what the person enters on the
                 // page.
                 DeviceStart d = core.startDeviceLogin(f.get("client_id"));
                 std::string page = "https://" + publicHost(req) + kSocial + "device";
                 replyJson(res, {{"device_code", d.deviceCode},
                                 {"user_code", d.userCode},
                                 {"verification_uri", page},
                                 {"verification_uri_complete", page + "?user_code=" + d.userCode},
                                 {"expires_in", d.expiresIn},
                                 {"interval", d.interval}});
             });

    // Opens with the code filled in when the address carries a usable one: "bcdf-ghjk" is shown as
    // BCDF-GHJK. A code of the wrong length, or a query that cannot be read, leaves the field
    // empty and the page still opens.
    server.Get(kSocial + "device", [](const httplib::Request& req, httplib::Response& res) {
        std::string code;
        try {
            code = normaliseUserCode(Form::fromQuery(req).get("user_code"));
        } catch (const ApiError&) {
        }
        res.set_header("Cache-Control", "no-store");
        res.set_content(devicePage(code, "", false), "text/html; charset=utf-8");
    });

    server.Post(kSocial + "device", [&core](const httplib::Request& req, httplib::Response& res) {
        // Declared outside the try so that the handlers below can put the code back into the page.
        std::string code;
        try {
            PageForm f = readPageForm(req);
            // Set before decideOnPage runs, so a wrong password does not make the person type the
            // code again.
            code = normaliseUserCode(f.userCode);
            std::string message = core.decideOnPage(f);
            res.set_content(devicePage("", message, false), "text/html; charset=utf-8");
        } catch (const ApiError& e) {
            // These messages are worded for the person and shown as they are. If the form itself
            // could not be read, code is still empty.
            res.status = e.status;
            res.set_content(devicePage(code, e.what(), true), "text/html; charset=utf-8");
        } catch (const std::exception& e) {
            // Details of an unexpected failure go to the error stream, and the page shows only a
            // general sentence.
            std::fprintf(stderr, "vialcaster-server: device page failed: %s\n", e.what());
            res.status = 500;
            res.set_content(devicePage(code, "Something went wrong; try again.", true),
                            "text/html; charset=utf-8");
        }
        // Placed after the try so that error pages carry the header too.
        res.set_header("Cache-Control", "no-store");
    });

    postDoor(server, kSocial + "device/token",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 Form f = Form::parse(req, body);
                 // Throws while the code is pending, denied or expired, so the reply below is
                 // written only for an approved login.
                 AccessGrant g = core.pollDeviceLogin(f.get("client_id"), f.get("device_code"));
                 replyJson(res, {{"access_token", g.accessToken},
                                 {"token_type", "bearer"},
                                 {"expires_in", g.expiresIn}});
             });

    getDoor(server, kSocial + "me",
            [&core](const httplib::Request& req, const std::string&, httplib::Response& res) {
                ProviderUser u = core.providerUser(core.socialUser(bearerOf(req)));
                std::string fields = Form::fromQuery(req).get("fields");
                // Without a fields parameter the reply holds id and name; the picture has to be
                // asked for.
                if (fields.empty()) fields = "id,name";
                nlohmann::json me = nlohmann::json::object();
                auto wants = [&](const std::string& f) {
                    // Commas around both sides make this a match of whole names: ",id,username,"
                    // does not contain ",name,".
                    return ("," + fields + ",").find("," + f + ",") != std::string::npos;
                };
                if (wants("id")) me["id"] = std::to_string(u.id);
                if (wants("name")) me["name"] = u.name;
                // The address is given without looking whether a picture is stored; if there is
                // none, the picture door answers 404.
                if (wants("picture"))
                    me["picture"] = {{"data",
                                      {{"url", "https://" + publicHost(req) + kSocial +
                                                   std::to_string(u.id) + "/picture"}}}};
                replyJson(res, me);
            });

    getDoor(server, kSocial + "me/friends",
            [&core](const httplib::Request& req, const std::string&, httplib::Response& res) {
                int64_t me = core.socialUser(bearerOf(req));
                auto data = nlohmann::json::array();
                for (const ProviderUser& u : core.friendsOf(me))
                    data.push_back(person(u));
                replyJson(res, {{"data", data}});
            });

    postDoor(server, kSocial + "me/friends",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 int64_t me = core.socialUser(bearerOf(req));
                 // The token's owner is one side of the friendship, and the form names the other.
                 core.befriend(me, Form::parse(req, body).get("name"));
                 replyJson(res, {{"success", true}});
             });

    postDoor(server, kSocial + "me/picture",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 // The whole body is the picture, not a form; Core tells the type from its bytes.
                 core.setPicture(core.socialUser(bearerOf(req)), body);
                 replyJson(res, {{"success", true}});
             });

    // At most 18 digits are matched, and the largest such number fits in an int64_t, so stoll
    // cannot overflow. No token is read, so the address from "me" can be loaded as a plain image.
    getDoor(server, kSocial + R"((\d{1,18})/picture)",
            [&core](const httplib::Request& req, const std::string&, httplib::Response& res) {
                auto pic = core.store().picture(std::stoll(req.matches[1].str()));
                if (!pic) throw ApiError(404, "not_found", "no picture");
                // Clients may keep a picture for 300 seconds, so a replaced one can take five
                // minutes to show.
                res.set_header("Cache-Control", "max-age=300");
                res.set_content(pic->bytes, pic->contentType.c_str());
            });

    postDoor(server, kSocial + "apprequests",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 int64_t me = core.socialUser(bearerOf(req));
                 Form f = Form::parse(req, body);
                 int64_t id = core.recordInvitation(me, f.get("message"), f.get("title"),
                                                    f.get("filters"), f.get("data"));
                 // The list of receivers is empty because an invitation is stored with its sender
                 // and no addressee.
                 replyJson(res, {{"request", std::to_string(id)}, {"to", nlohmann::json::array()}});
             });

    getDoor(server, kSocial + "me/apprequests",
            [&core](const httplib::Request& req, const std::string&, httplib::Response& res) {
                int64_t me = core.socialUser(bearerOf(req));
                auto data = nlohmann::json::array();
                // Shares from the feed live in the same store but are left out by invitationsOf.
                for (const AppRequest& r : core.invitationsOf(me))
                    data.push_back({{"id", std::to_string(r.id)},
                                    {"message", r.message},
                                    {"title", r.title},
                                    {"filters", r.filters},
                                    {"created_time", r.createdAt}});
                replyJson(res, {{"data", data}});
            });

    // A link shared on the player's own feed; the reply names the post as a feed's would.
    postDoor(server, kSocial + "me/feed",
             [&core](const httplib::Request& req, const std::string& body, httplib::Response& res) {
                 int64_t me = core.socialUser(bearerOf(req));
                 Form f = Form::parse(req, body);
                 int64_t id = core.recordShare(me, f.get("link"), f.get("name"),
                                               f.get("description"), f.get("picture"));
                 // Account and share number are joined: account 12 and share 34 give "12_34". The
                 // listing below must build the same form, or a post's id would differ between the
                 // two replies.
                 replyJson(res, {{"id", std::to_string(me) + "_" + std::to_string(id)}});
             });

    getDoor(server, kSocial + "me/feed",
            [&core](const httplib::Request& req, const std::string&, httplib::Response& res) {
                // Lists the caller's own shares only, under the field names a feed uses: the
                // stored title goes out as "name".
                int64_t me = core.socialUser(bearerOf(req));
                auto data = nlohmann::json::array();
                for (const Core::SharedLink& p : core.sharesOf(me))
                    data.push_back({{"id", std::to_string(me) + "_" + std::to_string(p.id)},
                                    {"link", p.link},
                                    {"name", p.title},
                                    {"description", p.description},
                                    {"picture", p.picture},
                                    {"created_time", p.createdAt}});
                replyJson(res, {{"data", data}});
            });
}

}  // namespace vcs
