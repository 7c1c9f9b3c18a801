/*
 * Logs a player in through a device code and sends graph requests with the resulting access token.
 * A login asks for a code, hands it to onDeviceCode, then polls for a token through PollLater,
 * WaitForPoll and RequestToken; FetchOwnId reads the user id, and Finish ends the login on success
 * and failure alike. One Login object travels through all these callbacks, and its `done` flag
 * makes late replies harmless. The callbacks of Init and of the login steps hold the SDK weakly,
 * so the object must be owned by a shared_ptr: otherwise weak_from_this() is empty and they do
 * nothing.
 */
#include "platform/sdk/ProviderSocialSdk.h"

#include <algorithm>
#include <chrono>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/net/WebClient.h"

// State of one login attempt. Pending callbacks share ownership of it, so a replaced or cancelled
// attempt stays valid until its last callback has seen `done` and returned.
struct ProviderSocialSdk::Login {
    std::function<void(bool)> callback;
    std::string deviceCode;
    double interval = 5;
    double deadline = 0;  // wall-clock seconds, as the provider counts
    double nextPoll = 0;
    int failuresInARow = 0;
    bool done = false;
};

namespace {
// The provider paces polls by the wall clock; a headless game's clock may run faster.
double Now() {
    // A steady clock is not moved by changes to the system time. Its values only mean something
    // compared with each other, as with `deadline` and `nextPoll`.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Json ParseObject(const std::string& body) {
    // With exceptions turned off, bad JSON gives a discarded value, which is no object. That case
    // and arrays or plain values become an empty object, so the readers below just find their
    // members missing.
    Json j = Json::parse(body, nullptr, false);
    return j.is_object() ? j : Json::object();
}

std::string Text(const Json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number member within [lo, hi]; `fallback` when it is missing or no number.
double Number(const Json& j, const char* key, double fallback, double lo, double hi) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    return std::clamp(it->get<double>(), lo, hi);
}

void Send(WebRequest r, WebClient::Callback cb) {
    WebClient* web = WebClient::Current();
    if (!web) {
        // Without a web client the caller still gets a failed reply through the engine, so its
        // normal error path runs.
        WebReply reply;
        reply.error = "no web client";
        if (Engine* e = Engine::Current()) e->Post([cb, reply] { cb(reply); });
        return;
    }
    web->Send(std::move(r), std::move(cb));
}

// An answer given in a later frame, as the network's would be.
void Later(const std::function<void()>& tell) {
    if (Engine* e = Engine::Current())
        e->Post(tell);
    else
        tell();
}
}  // namespace

ProviderSocialSdk::ProviderSocialSdk(std::string host, std::string clientId)
    : host_(std::move(host)), clientId_(std::move(clientId)) {}

void ProviderSocialSdk::Init(std::function<void()> onInitComplete) {
    std::weak_ptr<ProviderSocialSdk> weak = weak_from_this();
    auto done = [weak, onInitComplete] {
        auto self = weak.lock();
        if (!self) return;
        // Set only when the posted answer runs, so with an engine IsInitialized() is still false
        // when Init returns.
        self->initialized_ = true;
        if (onInitComplete) onInitComplete();
    };
    Later(done);
}

void ProviderSocialSdk::LogInWithReadPermissions(const std::vector<std::string>&,
                                                 std::function<void(bool)> callback) {
    // Counts each call, including logins that are later replaced or fail. The permissions argument
    // is ignored.
    ++attempts_;
    // The old login's callback hears false before the new login is stored, so at most one login is
    // current.
    if (login_) Finish(login_, false, "a new login replaces it");
    auto login = std::make_shared<Login>();
    login->callback = std::move(callback);
    login_ = login;
    WebRequest r;
    r.url = baseUrl() + "device/code";
    r.post = true;
    r.form = {{"client_id", clientId_}};
    std::weak_ptr<ProviderSocialSdk> weak = weak_from_this();
    Send(std::move(r), [weak, login](const WebReply& reply) {
        auto self = weak.lock();
        if (!self || login->done) return;
        if (!reply.ok()) return self->Finish(login, false, reply.error);
        auto read = ReadDeviceCodeReply(reply.body);
        if (!read) return self->Finish(login, false, "the device code reply is not as expected");
        login->deviceCode = read->deviceCode;
        login->interval = read->interval;
        // The reply gives a lifetime, not a moment: a code good for 600 s that arrives at clock
        // value 1000 expires at 1600.
        login->deadline = Now() + read->code.expiresInSeconds;
        // The handler may cancel the login right here; the check posted by PollLater then sees
        // `done` and stops.
        if (self->onDeviceCode) self->onDeviceCode(read->code);
        self->PollLater(login);
    });
}

// An hour is far beyond any code's life; a longer one would only keep a dead login polling.
std::optional<ProviderSocialSdk::DeviceCodeReply> ProviderSocialSdk::ReadDeviceCodeReply(
    const std::string& body) {
    Json j = ParseObject(body);
    DeviceCodeReply r;
    r.code.userCode = Text(j, "user_code");
    r.code.verificationUri = Text(j, "verification_uri");
    r.code.verificationUriComplete = Text(j, "verification_uri_complete");
    r.deviceCode = Text(j, "device_code");
    // These three are needed to go on: the player needs the code and the page, and the polls need
    // the device code. The complete address is optional and may stay empty.
    if (r.code.userCode.empty() || r.code.verificationUri.empty() || r.deviceCode.empty())
        return std::nullopt;
    // A missing lifetime counts as 600 s, and 86400 is cut to 3600.
    r.code.expiresInSeconds = static_cast<int>(Number(j, "expires_in", 600, 1, 3600));
    // The lower bound of one second keeps an interval of 0 from causing a request at every check.
    r.interval = Number(j, "interval", 5, 1, 60);
    return r;
}

ProviderSocialSdk::TokenReply ProviderSocialSdk::ReadTokenReply(bool ok, long status,
                                                                const std::string& body) {
    Json j = ParseObject(body);
    TokenReply r;
    // A successful reply without a token is final: it counts as Refused, not as something to poll
    // again.
    if (ok) {
        r.token = Text(j, "access_token");
        r.kind = r.token.empty() ? TokenReply::Kind::Refused : TokenReply::Kind::Token;
        if (r.token.empty()) r.error = "no access token in the reply";
        return r;
    }
    // Only status 400 with an error code is taken as the provider's decision. Anything else keeps
    // the default kind, Retry: a 503, a time-out, or a 400 whose body has no readable error.
    std::string error = Text(j, "error");
    if (status == 400 && error == "authorization_pending")
        r.kind = TokenReply::Kind::Pending;
    else if (status == 400 && error == "slow_down")
        r.kind = TokenReply::Kind::SlowDown;
    else if (status == 400 && !error.empty())
        r.kind = TokenReply::Kind::Refused;
    r.error = error;
    return r;
}

std::string ProviderSocialSdk::ReadOwnId(const std::string& body) {
    return Text(ParseObject(body), "id");
}

void ProviderSocialSdk::PollLater(std::shared_ptr<Login> login) {
    // Measured from the handling of the last reply, not from its request, so a slow reply does not
    // shorten the pause.
    login->nextPoll = Now() + login->interval;
    WaitForPoll(login);
}

void ProviderSocialSdk::WaitForPoll(std::shared_ptr<Login> login) {
    std::weak_ptr<ProviderSocialSdk> weak = weak_from_this();
    // Looks at the clock about every 0.05 s of engine time and posts itself again until
    // `nextPoll`. Posting once with the whole interval would poll too early when the engine's
    // clock runs faster than real time.
    auto check = [weak, login] {
        auto self = weak.lock();
        if (!self || login->done) return;
        if (Now() >= login->nextPoll)
            self->RequestToken(login);
        else
            self->WaitForPoll(login);
    };
    if (Engine* e = Engine::Current()) e->Post(check, 0.05f);
}

void ProviderSocialSdk::RequestToken(std::shared_ptr<Login> login) {
    // Checked only before a request is sent, so a token that answers a poll sent just in time is
    // still accepted.
    if (Now() > login->deadline) return Finish(login, false, "the code expired");
    WebRequest r;
    r.url = baseUrl() + "device/token";
    r.post = true;
    r.form = {{"client_id", clientId_}, {"device_code", login->deviceCode}};
    std::weak_ptr<ProviderSocialSdk> weak = weak_from_this();
    Send(std::move(r), [weak, login](const WebReply& reply) {
        auto self = weak.lock();
        if (!self || login->done) return;
        TokenReply answer = ReadTokenReply(reply.ok(), reply.status, reply.body);
        switch (answer.kind) {
            case TokenReply::Kind::Token:
                return self->FetchOwnId(login, answer.token);
            case TokenReply::Kind::Pending:
            case TokenReply::Kind::SlowDown:
                // Both answers show that the service works, so only failures without such an
                // answer between them add up.
                login->failuresInARow = 0;
                // The longer interval stays for the rest of this login: 5 s becomes 10, then 15
                // after a second such answer.
                if (answer.kind == TokenReply::Kind::SlowDown) login->interval += 5;
                return self->PollLater(login);
            case TokenReply::Kind::Refused:
                return self->Finish(login, false, answer.error);
            case TokenReply::Kind::Retry:
                break;
        }
        // The service is unreachable or broken: a few tries, then the login fails.
        if (++login->failuresInARow >= kMaxPollFailures)
            return self->Finish(login, false, reply.error);
        // With a limit of 3, the first and second failure in a row come here and wait another
        // interval; the third has ended the login above.
        self->PollLater(login);
    });
}

void ProviderSocialSdk::FetchOwnId(std::shared_ptr<Login> login, std::string token) {
    WebRequest r;
    r.url = baseUrl() + "me?fields=id";
    r.headers = {"Authorization: Bearer " + token};
    std::weak_ptr<ProviderSocialSdk> weak = weak_from_this();
    Send(std::move(r), [weak, login, token](const WebReply& reply) {
        auto self = weak.lock();
        if (!self || login->done) return;
        std::string id = reply.ok() ? ReadOwnId(reply.body) : std::string();
        if (id.empty())
            return self->Finish(login, false, reply.ok() ? "no id in the profile" : reply.error);
        // Token and id are stored together, and before Finish. IsLoggedIn() thus never turns true
        // without a user id, and the login callback can already use both.
        self->accessToken_ = token;
        self->userId_ = id;
        self->Finish(login, true, "");
    });
}

// By value: the caller may pass `login_`, which this resets.
void ProviderSocialSdk::Finish(std::shared_ptr<Login> login, bool ok, const std::string& why) {
    // Keeps the callback to one call per login. The flag is set before any handler runs, so a
    // handler that cancels or a reply that comes late finds the login closed.
    if (login->done) return;
    login->done = true;
    if (login_ == login) login_.reset();
    if (!ok) Log::Warning("social login did not finish: " + why);
    // Runs at every end of a login, even when it failed before a code was shown.
    if (onDeviceCodeDone) onDeviceCodeDone();
    if (login->callback) login->callback(ok);
}

void ProviderSocialSdk::CancelLogin() {
    if (login_) Finish(login_, false, "cancelled by the player");
}

void ProviderSocialSdk::LogOut() {
    accessToken_.clear();
    userId_.clear();
}

void ProviderSocialSdk::GraphGet(const std::string& path, const SocialParams& params,
                                 std::function<void(bool, const std::string&)> callback) {
    WebRequest r;
    r.url = baseUrl() + path;
    // The first parameter follows '?' and later ones '&', as in "?fields=id&limit=5". Without
    // parameters the address stays as it is.
    char sep = '?';
    for (const auto& [k, v] : params) {
        r.url += sep + WebClient::Escape(k) + "=" + WebClient::Escape(v);
        sep = '&';
    }
    // A query without a login is still sent, just without the header.
    if (!accessToken_.empty()) r.headers = {"Authorization: Bearer " + accessToken_};
    // The handler holds only the caller's callback, so it does not need this SDK to be alive. On
    // failure the callback gets the reply's body, not its error text.
    Send(std::move(r), [callback](const WebReply& reply) {
        if (!reply.ok()) Log::Warning("social graph query failed: " + reply.error);
        if (callback) callback(reply.ok(), reply.body);
    });
}

void ProviderSocialSdk::AppRequest(const std::string& message, const std::string& title,
                                   const std::string& filters, const std::string& data,
                                   std::function<void(bool, const std::string&)> callback) {
    // Refused without a request. Later() keeps the callback from running inside this call while an
    // engine exists.
    if (accessToken_.empty()) {
        Later([callback] {
            if (callback) callback(false, "not logged in");
        });
        return;
    }
    WebRequest r;
    r.url = baseUrl() + "apprequests";
    r.post = true;
    r.form = {{"message", message}, {"title", title}, {"filters", filters}, {"data", data}};
    r.headers = {"Authorization: Bearer " + accessToken_};
    Send(std::move(r), [callback](const WebReply& reply) {
        if (callback) callback(reply.ok(), reply.error);
    });
}

void ProviderSocialSdk::ShareLink(
    const std::string& contentUrl, const std::string& title, const std::string& description,
    const std::string& photoUrl,
    std::function<void(bool, const std::string&, const std::string&)> callback) {
    if (accessToken_.empty()) {
        Later([callback] {
            if (callback) callback(false, "not logged in", "");
        });
        return;
    }
    WebRequest r;
    r.url = baseUrl() + "me/feed";
    r.post = true;
    r.form = {
        {"link", contentUrl}, {"name", title}, {"description", description}, {"picture", photoUrl}};
    r.headers = {"Authorization: Bearer " + accessToken_};
    Send(std::move(r), [callback](const WebReply& reply) {
        if (!callback) return;
        if (!reply.ok()) return callback(false, reply.error, "");
        Json j = Json::parse(reply.body, nullptr, false);
        // A successful reply without a readable id still counts as shared; the callback then gets
        // an empty id.
        callback(true, "", j.is_object() ? Text(j, "id") : std::string());
    });
}
