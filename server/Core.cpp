/*
 * Holds the rules between the HTTP doors and the Store: input is checked here, the caller is known
 * by a signed token, and refusals leave as ApiError with a status and a short code. A device login
 * runs through three calls: startDeviceLogin stores a pending code, decideOnPage approves or
 * denies it, and pollDeviceLogin spends it for an access token. Core::login then trades that token
 * for a session token, which game calls prove through sessionAccount. Invitations and feed shares
 * use the same stored records, told apart by kFeedMark.
 */
#include "Core.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string_view>

#include "Crypto.h"

namespace vcs {
namespace {

// Links shared on a feed are kept with the invitations, marked as posts on the sender's own
// feed rather than requests to anybody.
constexpr const char* kFeedMark = "#feed";

// Marked noreturn, so a function may end in this call without returning a value.
[[noreturn]] void badForm(const std::string& message) {
    throw ApiError(400, "bad_form", message);
}

// Takes the length of each character from its first byte, then wants every following byte to start
// with the bits 10. Empty text is valid.
bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4
        // is 14, so three. A stray continuation byte such as 0x80 matches nothing and gives 0.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Also refuses a character cut off at the end, which keeps the loop below inside the text.
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        // Line breaks are refused along with the other control characters; a tab may stay.
        if (len == 1 && c < 0x20 && c != '\t') return false;  // control characters
        i += len;
    }
    return true;
}

// The limit counts bytes, not characters, and is tested first so that an overlong value is not
// scanned.
void checkText(const std::string& field, const std::string& value, size_t max) {
    if (value.size() > max) badForm(field + " is longer than " + std::to_string(max) + " bytes");
    if (!validUtf8(value)) badForm(field + " is not UTF-8 text");
}

// Empty parts are skipped, so ",7,,9" gives "7" and "9", and empty text gives an empty list.
// Repeated ids are kept.
std::vector<std::string> splitList(const std::string& joined, const std::string& field) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t comma = joined.find(',', start);
        if (comma == std::string::npos) comma = joined.size();
        if (comma > start) out.push_back(joined.substr(start, comma - start));
        // Tested inside the loop, so an oversized list is dropped as soon as it passes the limit.
        if (out.size() > limits::kIdList)
            badForm(field + " holds more than " + std::to_string(limits::kIdList) + " ids");
        start = comma + 1;
    }
    return out;
}

// The whole text must be a positive number: "7x", "+7", "-7" and "0" are all refused. out may have
// been written even when the result is false ("7x" leaves 7), so callers must look at the result
// first.
bool parseId(std::string_view text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0;
}

// Milliseconds since the epoch, the unit a clock passed to Core must keep as well.
int64_t systemMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void checkWorld(const std::string& world) {
    if (!isKnownWorld(world)) badForm("world_name is not a known world");
}

// Twenty letters, the number that c % 20 in startDeviceLogin counts on; change both together.
constexpr const char* kCodeLetters = "BCDFGHJKLMNPQRSTVWXZ";

}  // namespace

// The match is exact, case included. GetBasicData.php lists the same two names, so a new world has
// to be added there too.
bool isKnownWorld(const std::string& world) {
    return world == "Grand_Garden" || world == "Kindled_Kitchen";
}

// Brings a typed code to the stored form: dashes and spaces go, small letters become capitals, and
// "bcdf ghjk" turns into "BCDF-GHJK". Anything but eight characters gives an empty string, which
// callers treat as no code. Characters outside kCodeLetters pass here and simply match no stored
// code.
std::string normaliseUserCode(const std::string& text) {
    std::string letters;
    for (char c : text) {
        if (c == '-' || c == ' ') continue;
        letters += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (letters.size() > 8) return {};
    }
    if (letters.size() != 8) return {};
    return letters.substr(0, 4) + "-" + letters.substr(4);
}

// Names the type from the bytes themselves, not from what the sender claims; an empty result means
// refused.
std::string pictureType(const std::string& b) {
    if (b.size() > limits::kPicture) return {};
    // char may be signed, so without the cast 0xFF would compare as -1 and the shifts below would
    // go wrong.
    auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    // The 24 bytes are the 8-byte signature, a chunk length, the word IHDR, and four bytes each
    // for width and height, so u(16) to u(23) stay within the text.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
        b.compare(12, 4, "IHDR") == 0) {
        // The sizes are stored high byte first: 00 00 04 00 reads as 4 << 8, which is 1024.
        uint32_t w = (u(16) << 24) | (u(17) << 16) | (u(18) << 8) | u(19);
        uint32_t h = (u(20) << 24) | (u(21) << 16) | (u(22) << 8) | u(23);
        bool sized = w > 0 && h > 0 && w <= limits::kPictureSide && h <= limits::kPictureSide;
        return sized ? "image/png" : "";
    }
    if (b.size() >= 4 && u(0) == 0xFF && u(1) == 0xD8 && u(2) == 0xFF) return "image/jpeg";
    return {};
}

// An empty clock falls back to systemMs. A clock that is passed in replaces it for expiry, polling
// and score times alike.
Core::Core(Store& store, TokenSigner signer, CoreSettings settings, Clock clock)
    : store_(store),
      signer_(std::move(signer)),
      settings_(settings),
      clock_(clock ? std::move(clock) : Clock(systemMs)) {}

// A missing token and a bad one both answer 401 but with different codes. The kind given to verify
// keeps session tokens apart from social access tokens.
int64_t Core::sessionAccount(const std::string& bearer) const {
    if (bearer.empty()) throw ApiError(401, "missing_token", "a session token is required");
    auto id = signer_.verify(TokenKind::Session, bearer, nowS());
    if (!id) throw ApiError(401, "invalid_token", "the session token is invalid or expired");
    return *id;
}

// The counterpart for provider accounts: the id returned is the provider's, not the game
// account's.
int64_t Core::socialUser(const std::string& bearer) const {
    if (bearer.empty()) throw ApiError(401, "missing_token", "an access token is required");
    auto id = signer_.verify(TokenKind::SocialAccess, bearer, nowS());
    if (!id) throw ApiError(401, "invalid_token", "the access token is invalid or expired");
    return *id;
}

// All checks, the token included, come before store_.login, so a refused login changes nothing in
// the store.
GameLoginReply Core::login(const GameLoginForm& f) {
    if (f.facebookUserId.empty()) badForm("facebook_user_id is required");
    checkText("facebook_user_id", f.facebookUserId, limits::kSocialId);
    checkText("username", f.username, limits::kUsername);
    checkText("device", f.device, limits::kDevice);
    checkText("app_version", f.appVersion, limits::kAppVersion);
    checkText("device_id", f.deviceId, limits::kDeviceId);
    // The size is tested before the parse, so an oversized text is not read as JSON.
    if (f.saveData.size() > limits::kSaveData)
        throw ApiError(413, "too_large", "save_data is larger than 1 MiB");
    // A login may come without a save, unlike uploadSave, where an empty one is refused.
    if (!f.saveData.empty() && !nlohmann::json::accept(f.saveData))
        badForm("save_data is not JSON text");
    int64_t socialId = socialUser(f.accessToken);
    // Compared as text, so the form must hold the id as to_string writes it: "007" does not pass
    // for 7.
    if (std::to_string(socialId) != f.facebookUserId)
        throw ApiError(403, "wrong_account", "the access token belongs to another social account");

    AccountState prior = store_.login(
        {f.facebookUserId, f.username, f.device, f.appVersion, f.saveData, f.deviceId});
    // With no stored save there is nothing to choose between, so sameDevice is true. With one, an
    // empty device_id counts as another device.
    GameLoginReply reply;
    reply.userId = prior.id;
    // Another device wrote the stored save last: the player chooses which to keep.
    reply.sameDevice = !prior.hasSave || (!f.deviceId.empty() && prior.saveDeviceId == f.deviceId);
    reply.saveData = prior.saveData;
    reply.sessionToken =
        signer_.issue(TokenKind::Session, prior.id, nowS() + settings_.sessionSeconds);
    return reply;
}

void Core::uploadSave(int64_t account, const std::string& facebookUserId,
                      const std::string& saveData, const std::string& deviceId) {
    if (saveData.size() > limits::kSaveData)
        throw ApiError(413, "too_large", "save_data is larger than 1 MiB");
    checkText("device_id", deviceId, limits::kDeviceId);
    if (saveData.empty()) badForm("save_data is required");
    if (!nlohmann::json::accept(saveData)) badForm("save_data is not JSON text");
    // A false result has two causes. The account is looked up only then, to tell a session whose
    // account is gone (401) from a social id that does not belong to it (403).
    if (store_.writeSave(account, facebookUserId, saveData, deviceId)) return;
    if (!store_.account(account))
        throw ApiError(401, "invalid_token", "the session's account no longer exists");
    throw ApiError(403, "wrong_account", "facebook_user_id is not the session's account");
}

// Social ids are handled as text here, so they are checked for length and encoding but not parsed
// as numbers.
std::vector<int64_t> Core::accountIds(const std::string& joined) {
    auto ids = splitList(joined, "facebook_user_id");
    for (const auto& id : ids)
        checkText("facebook_user_id", id, limits::kSocialId);
    return store_.accountIds(ids);
}

double Core::submitScore(int64_t account, const std::string& userId, const std::string& world,
                         const std::string& seconds) {
    int64_t target = 0;
    if (!parseId(userId, target)) badForm("user_id is not an account id");
    // user_id is redundant beside the session, but the two must agree, so a score can be entered
    // only for the caller's own account.
    if (target != account)
        throw ApiError(403, "wrong_account", "user_id is not the session's account");
    checkWorld(world);
    double t = 0;
    // from_chars ignores the locale, so the decimal point is a dot everywhere. It also accepts
    // "inf" and "nan", hence the isfinite test, and the end test refuses trailing text such as
    // "12.5s".
    auto [end, ec] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), t);
    if (ec != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(t) ||
        t <= 0 || t >= 1e7)
        badForm("fastest_world_cleartime_seconds must be a time in seconds");
    // The clock gives milliseconds, so the store receives this time in microseconds.
    return store_.submitScore(account, world, t, clock_() * 1000);
}

// The world is checked even when the list is empty; an empty list then returns without asking the
// store.
std::vector<Score> Core::scores(const std::string& joined, const std::string& world) {
    checkWorld(world);
    std::vector<int64_t> ids;
    for (const auto& text : splitList(joined, "user_id")) {
        int64_t id = 0;
        if (!parseId(text, id)) badForm("user_id holds something that is not an account id");
        ids.push_back(id);
    }
    if (ids.empty()) return {};
    // In key order the lookups walk the index forwards; a repeated id counts once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return store_.scores(ids, world);
}

std::vector<TopScore> Core::topScores(const std::string& world, const std::string& limit) {
    checkWorld(world);
    int64_t n = limits::kTopDefault;
    // parseId already refuses zero and negative numbers, so only the upper bound is left to test.
    // An empty limit keeps the default.
    if (!limit.empty() && (!parseId(limit, n) || n > limits::kTopMax))
        badForm("limit must be between 1 and " + std::to_string(limits::kTopMax));
    return store_.topScores(world, static_cast<int>(n));
}

DeviceStart Core::startDeviceLogin(const std::string& clientId) {
    if (clientId.empty()) badForm("client_id is required");
    checkText("client_id", clientId, limits::kSocialId);
    // 32 random bytes become 64 hex characters. The store gets only their hash, so the plain code
    // exists just in the reply, and pollDeviceLogin hashes what it is sent to find the record.
    std::string deviceCode = toHex(randomBytes(32));
    for (int attempt = 0;; ++attempt) {
        // One random byte makes one letter. The loop variable is unsigned so that the remainder
        // stays within 0 to 19: byte 45 gives 5, the letter H.
        std::string raw = randomBytes(8), letters;
        for (unsigned char c : raw)
            letters += kCodeLetters[c % 20];
        std::string userCode = normaliseUserCode(letters);
        // A user code already in the store is drawn again, at most five times, so the loop is sure
        // to end.
        if (store_.deviceCodeByUserCode(userCode) && attempt < 5) continue;
        store_.createDeviceCode({sha256Hex(deviceCode), userCode, clientId,
                                 nowS() + settings_.deviceCodeSeconds, 0, DeviceCodeState::Pending,
                                 0});
        return {deviceCode, userCode, settings_.deviceCodeSeconds, settings_.pollIntervalS};
    }
}

// The game calls this repeatedly until it gets a token or a final refusal. Expiry and client are
// checked before the state, so a poll from another client does not use the code up.
AccessGrant Core::pollDeviceLogin(const std::string& clientId, const std::string& deviceCode) {
    if (deviceCode.empty() || clientId.empty()) badForm("client_id and device_code are required");
    std::string hash = sha256Hex(deviceCode);
    int64_t nowMs = clock_();
    // lastPollMs in the returned record has to be the time of the poll before this one, or the
    // slow_down test below would compare the time with itself.
    auto code = store_.pollDeviceCode(hash, nowMs);
    // expiresAt is in seconds and the clock in milliseconds. A code is already expired in the
    // second that equals expiresAt.
    if (!code || code->expiresAt <= nowMs / 1000) {
        throw ApiError(400, "expired_token", "the device code is unknown or has expired");
    }
    if (code->clientId != clientId)
        throw ApiError(400, "invalid_client", "the device code was made for another client");
    switch (code->state) {
        case DeviceCodeState::Denied:
            // The denial ends this login, so its code is consumed before the answer goes out.
            store_.consumeDeviceCode(hash);
            throw ApiError(400, "access_denied", "the person denied the login");
        // Half the interval in milliseconds is seconds times 500: an interval of 5 s allows polls
        // from 2500 ms apart. A lastPollMs of 0 means no earlier poll, so the first is not called
        // too fast.
        case DeviceCodeState::Pending:
            // Polls closer than half the interval are a client ignoring it.
            if (code->lastPollMs > 0 && nowMs - code->lastPollMs < settings_.pollIntervalS * 500)
                throw ApiError(400, "slow_down", "poll less often");
            throw ApiError(400, "authorization_pending", "waiting for the code to be entered");
        case DeviceCodeState::Approved:
            break;
    }
    // The result decides who gets the token: if two polls both saw Approved, the one that fails to
    // consume the code is refused.
    if (!store_.consumeDeviceCode(hash))
        throw ApiError(400, "expired_token", "the device code is unknown or has expired");
    return {signer_.issue(TokenKind::SocialAccess, code->userId, nowS() + settings_.accessSeconds),
            settings_.accessSeconds};
}

// Failures are counted for a name and address together, and the count is read before any hashing,
// so a blocked pair is refused even with the right password.
int64_t Core::signIn(const std::string& name, const std::string& password,
                     const std::string& remoteAddr) {
    std::string key = name + "|" + remoteAddr;
    int64_t now = nowS();
    if (store_.failedLogins(key, now - limits::kFailedWindowS, now, false) >=
        limits::kFailedSignIns)
        throw ApiError(429, "too_many_attempts",
                       "Too many failed sign-ins. Try again in 15 minutes.");
    auto user = store_.providerUserByName(name);
    // An unknown name costs the same hashing, so timing does not tell names apart.
    bool ok =
        user ? checkPassword(password, {user->salt, user->hash, user->iterations})
             : (checkPassword(password, hashPassword("", settings_.passwordIterations)), false);
    if (!ok) {
        // The last argument is true here to record the failure; the call above passes false and
        // only reads the count.
        store_.failedLogins(key, now - limits::kFailedWindowS, now, true);
        throw ApiError(401, "wrong_password", "That name and password do not match.");
    }
    // A success wipes the count, so earlier slips do not add up with later ones.
    store_.clearFailedLogins(key);
    return user->id;
}

// Carries out the page's action and returns the sentence to show; a refusal is thrown. Deny,
// Create and SignIn settle a device code, while Befriend and Picture need none and sign the person
// in for that one request.
std::string Core::decideOnPage(const PageForm& f) {
    checkText("name", f.name, limits::kProviderName);
    if (f.password.size() > limits::kPasswordMax) badForm("The password is too long.");
    // Returns the code in its stored form once it is known, still pending and not expired.
    auto needCode = [&]() {
        std::string code = normaliseUserCode(f.userCode);
        if (code.empty()) throw ApiError(400, "bad_code", "Enter the code the game shows.");
        auto d = store_.deviceCodeByUserCode(code);
        if (!d || d->state != DeviceCodeState::Pending || d->expiresAt <= nowS())
            throw ApiError(400, "bad_code", "That code is unknown or has expired.");
        return code;
    };
    // The store can still refuse after needCode passed, for instance when another request settled
    // the code in between.
    auto decide = [&](const std::string& code, DeviceCodeState st, int64_t user) {
        if (!store_.decideDeviceCode(code, st, user, nowS()))
            throw ApiError(400, "bad_code", "That code is unknown or has expired.");
    };
    switch (f.action) {
        case PageAction::Deny: {
            decide(needCode(), DeviceCodeState::Denied, 0);
            return "The login was denied. You can close this page.";
        }
        case PageAction::Create: {
            // Checked before the account is made, so a mistyped code does not leave an account
            // behind.
            std::string code = needCode();
            int64_t id = addProviderUser(f.name, f.password);
            decide(code, DeviceCodeState::Approved, id);
            return "Account " + f.name + " created and signed in. Go back to the game.";
        }
        case PageAction::SignIn: {
            std::string code = needCode();
            // signIn is an argument, so it runs before decide: a wrong password throws first and
            // the code stays pending for another try.
            decide(code, DeviceCodeState::Approved, signIn(f.name, f.password, f.remoteAddr));
            return "Signed in as " + f.name + ". Go back to the game.";
        }
        case PageAction::Befriend: {
            int64_t id = signIn(f.name, f.password, f.remoteAddr);
            befriend(id, f.friendName);
            return f.name + " and " + f.friendName + " are friends now.";
        }
        case PageAction::Picture: {
            int64_t id = signIn(f.name, f.password, f.remoteAddr);
            setPicture(id, f.picture.bytes);
            return "The picture of " + f.name + " is saved.";
        }
    }
    badForm("unknown action");
}

ProviderUser Core::providerUser(int64_t id) {
    auto u = store_.providerUser(id);
    // A token can outlast its account, so even an id taken from a valid token may end here.
    if (!u) throw ApiError(404, "not_found", "no such account");
    return *u;
}

// The friend is given by name and stored by id; user must already be proved by a token or a
// password.
void Core::befriend(int64_t user, const std::string& friendName) {
    checkText("name", friendName, limits::kProviderName);
    auto other = store_.providerUserByName(friendName);
    if (!other) throw ApiError(404, "not_found", "There is no account named " + friendName + ".");
    if (other->id == user) badForm("An account cannot befriend itself.");
    store_.befriend(user, other->id);
}

void Core::setPicture(int64_t user, const std::string& bytes) {
    // pictureType refuses oversized data too, but testing here first gives the person the right
    // reason, 413 instead of a bad picture.
    if (bytes.size() > limits::kPicture)
        throw ApiError(413, "too_large", "The picture is larger than 256 KiB.");
    std::string type = pictureType(bytes);
    if (type.empty())
        throw ApiError(400, "bad_picture",
                       "The picture must be a PNG or JPEG of at most 1024x1024 pixels.");
    // The detected type is stored beside the bytes, and the picture door sends it as the content
    // type.
    store_.setPicture(user, {type, bytes});
}

int64_t Core::recordInvitation(int64_t user, const std::string& message, const std::string& title,
                               const std::string& filters, const std::string& data) {
    checkText("message", message, limits::kInviteText);
    checkText("title", title, limits::kInviteText);
    checkText("filters", filters, limits::kInviteText);
    checkText("data", data, limits::kInviteText);
    if (message.empty()) badForm("message is required");
    // An invitation carrying the mark would be listed by sharesOf as a shared link.
    if (filters == kFeedMark) badForm("filters may not be " + std::string(kFeedMark));
    return store_.recordAppRequest({0, user, message, title, filters, data, nowS()});
}

int64_t Core::recordShare(int64_t user, const std::string& link, const std::string& title,
                          const std::string& description, const std::string& picture) {
    // Link and picture pass the same checks; the pairs hold pointers, so the texts are not copied.
    for (auto [field, value] : {std::pair{"link", &link}, std::pair{"picture", &picture}}) {
        checkText(field, *value, limits::kShareUrl);
        if (!value->empty() && (value->rfind("https://", 0) != 0 || value->size() == 8 ||
                                value->find_first_of(" \t\r\n<>\"") != std::string::npos))
            badForm(std::string(field) + " must be an https address");
    }
    if (link.empty()) badForm("link is required");
    checkText("name", title, limits::kInviteText);
    checkText("description", description, limits::kInviteText);
    // A share is packed into an invitation record: description as message, the mark as filters,
    // and both addresses as JSON in data. sharesOf unpacks it and must use the same keys.
    nlohmann::json where = {{"link", link}, {"picture", picture}};
    return store_.recordAppRequest({0, user, description, title, kFeedMark, where.dump(), nowS()});
}

std::vector<Core::SharedLink> Core::sharesOf(int64_t user) {
    std::vector<SharedLink> out;
    for (const AppRequest& r : store_.appRequestsFrom(user)) {
        if (r.filters != kFeedMark) continue;
        // With exceptions turned off, bad text gives a discarded value that is not an object, so
        // text() returns empty strings and the share is still listed.
        auto where = nlohmann::json::parse(r.data, nullptr, false);
        auto text = [&](const char* k) {
            return where.is_object() && where.value(k, nlohmann::json()).is_string()
                       ? where[k].get<std::string>()
                       : std::string();
        };
        out.push_back({r.id, text("link"), r.title, r.message, text("picture"), r.createdAt});
    }
    return out;
}

// The other half of sharesOf: the same records without the marked ones.
std::vector<AppRequest> Core::invitationsOf(int64_t user) {
    std::vector<AppRequest> out = store_.appRequestsFrom(user);
    std::erase_if(out, [](const AppRequest& r) { return r.filters == kFeedMark; });
    return out;
}

int64_t Core::addProviderUser(const std::string& name, const std::string& password) {
    checkText("name", name, limits::kProviderName);
    // The bar is refused because signIn joins name and address with it; the others have a meaning
    // in HTML, and names are put into the page's messages.
    if (name.empty() || name.find_first_of("<>&\"'|") != std::string::npos)
        badForm("A name needs 1 to 32 letters, digits or spaces.");
    if (password.size() < limits::kPasswordMin || password.size() > limits::kPasswordMax)
        badForm("A password needs at least 8 characters.");
    PasswordHash h = hashPassword(password, settings_.passwordIterations);
    // The iteration count is stored with the hash, so accounts keep working when the setting
    // changes later. An empty result means the name is taken.
    auto id = store_.createProviderUser(name, h.salt, h.hash, h.iterations);
    if (!id) throw ApiError(409, "name_taken", "The name " + name + " is taken.");
    return *id;
}

}  // namespace vcs
