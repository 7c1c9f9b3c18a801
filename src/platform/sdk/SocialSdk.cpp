/*
 * Answers social network requests from settings, with no network traffic. Each request settles its
 * outcome locally and hands the callback to Later, which queues it on the engine. The login flag
 * drives the replies: the settings give its first value, LogOut clears it, and logging in reports
 * it without changing it.
 */
#include "platform/sdk/SocialSdk.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace {
// Runs on the main thread in a later frame, like a real SDK reply.
void Later(std::function<void()> fn) {
    // With no current engine the reply runs at once, inside the request itself, so a caller must
    // be ready for its callback before the request returns.
    if (Engine* e = Engine::Current())
        e->Post(std::move(fn), 0.1f);
    else
        fn();
}
}  // namespace

LocalSocialSdk::LocalSocialSdk(const Json& s) {
    // Settings that are not an object leave the member defaults: logged out, with empty user id
    // and name.
    if (s.is_object()) {
        loggedIn_ = s.value("loggedIn", false);
        loginAnswer_ = s.value("loginAnswer", std::string("cancelled"));
        userId_ = s.value("userId", std::string("local-user"));
        userName_ = s.value("userName", std::string("Local Player"));
    }
    if (loginAnswer_ != "cancelled" && loginAnswer_ != "failed") {
        Log::Warning("social.loginAnswer '" + loginAnswer_ +
                     "' is not supported by the local social network; using \"cancelled\"");
        loginAnswer_ = "cancelled";
    }
}

void LocalSocialSdk::Init(std::function<void()> onInitComplete) {
    Later([this, onInitComplete] {
        // Set before the callback, so code run from it already sees IsInitialized() as true. The
        // queued reply holds a bare this, so the object must outlive it.
        initialized_ = true;
        if (onInitComplete) onInitComplete();
    });
}

void LocalSocialSdk::LogInWithReadPermissions(const std::vector<std::string>&,
                                              std::function<void(bool)> callback) {
    ++attempts_;
    Later([this, callback] {
        // Read when the reply runs, so a LogOut made in between is reported as false.
        if (callback) callback(loggedIn_);
    });
}

void LocalSocialSdk::GraphGet(const std::string& path, const SocialParams&,
                              std::function<void(bool, const std::string&)> callback) {
    // Nobody else is known locally: the profile is the settings' user, with no friends.
    Json reply;
    // Taken at the time of the request, unlike the login reply: a LogOut before the callback does
    // not alter this answer.
    bool ok = loggedIn_;
    if (path == "me")
        reply = {{"id", userId_}, {"name", userName_}};
    else if (path == "me/friends")
        reply = {{"data", Json::array()}};
    else
        ok = false;
    // A failure carries an empty body. Logged in, "me/friends" gives {"data":[]}, while an
    // unlisted path fails even then.
    std::string body = ok ? reply.dump() : std::string();
    Later([callback, ok, body] {
        if (callback) callback(ok, body);
    });
}

void LocalSocialSdk::AppRequest(const std::string&, const std::string&, const std::string&,
                                const std::string&,
                                std::function<void(bool, const std::string&)> callback) {
    Later([callback] {
        if (callback) callback(false, "nobody to invite on the local social network");
    });
}

void LocalSocialSdk::ShareLink(
    const std::string&, const std::string&, const std::string&, const std::string&,
    std::function<void(bool, const std::string&, const std::string&)> callback) {
    Later([callback] {
        if (callback) callback(false, "no public feed on the local social network", "");
    });
}
