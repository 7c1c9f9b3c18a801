#pragma once
// The rules of the service, written once against the store: who may act on
// which account, the limits of every field, the device login of the provider.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Store.h"
#include "Tokens.h"

namespace vcs {

// Becomes the reply {"error": code, "message": message} with this status.
struct ApiError : std::runtime_error {
    ApiError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status(status), code(std::move(code)) {}
    int status;
    std::string code;
};

namespace limits {
constexpr size_t kSaveData = 1 << 20;
// A 1 MiB save grows by up to three times when form-escaped.
constexpr size_t kRequestBody = 3 * kSaveData + 64 * 1024;
constexpr size_t kUsername = 64;
constexpr size_t kDevice = 256;
constexpr size_t kAppVersion = 32;
constexpr size_t kDeviceId = 64;
constexpr size_t kSocialId = 64;
constexpr size_t kIdList = 1000;
constexpr size_t kPicture = 256 * 1024;
constexpr int kPictureSide = 1024;
constexpr size_t kProviderName = 32;
constexpr size_t kPasswordMin = 8;
constexpr size_t kPasswordMax = 256;
constexpr size_t kInviteText = 512;
constexpr size_t kShareUrl = 2048;
constexpr int kTopDefault = 50;
constexpr int kTopMax = 100;
constexpr int kFailedSignIns = 5;
constexpr int64_t kFailedWindowS = 15 * 60;
}  // namespace limits

struct CoreSettings {
    int64_t sessionSeconds = 30 * 24 * 3600;
    int64_t accessSeconds = 30 * 24 * 3600;
    int64_t deviceCodeSeconds = 600;
    int pollIntervalS = 2;
    int passwordIterations = 120000;
};

struct GameLoginForm {
    std::string facebookUserId, username, device, appVersion, saveData, accessToken, deviceId;
};
struct GameLoginReply {
    int64_t userId = 0;
    bool sameDevice = false;
    std::string saveData;
    std::string sessionToken;
};
struct DeviceStart {
    std::string deviceCode, userCode;
    int64_t expiresIn = 0;
    int interval = 0;
};
struct AccessGrant {
    std::string accessToken;
    int64_t expiresIn = 0;
};
enum class PageAction { SignIn, Create, Deny, Befriend, Picture };
struct PageForm {
    PageAction action = PageAction::SignIn;
    std::string userCode, name, password, friendName;
    Picture picture;
    std::string remoteAddr;
};

bool isKnownWorld(const std::string& world);
// Upper-cases and drops separators; "abcd efgh" reads as "ABCD-EFGH".
std::string normaliseUserCode(const std::string& text);
// The picture's type ("image/png" or "image/jpeg") from its bytes; empty when
// it is neither or larger than the size limits.
std::string pictureType(const std::string& bytes);

class Core {
public:
    using Clock = std::function<int64_t()>;  // unix milliseconds
    Core(Store& store, TokenSigner signer, CoreSettings settings = {}, Clock clock = {});

    Store& store() { return store_; }
    int64_t nowS() const { return clock_() / 1000; }

    // One place that turns a bearer text into a proven account, or a 401.
    int64_t sessionAccount(const std::string& bearer) const;
    int64_t socialUser(const std::string& bearer) const;

    GameLoginReply login(const GameLoginForm& form);
    void uploadSave(int64_t account, const std::string& facebookUserId, const std::string& saveData,
                    const std::string& deviceId);
    std::vector<int64_t> accountIds(const std::string& joinedSocialIds);
    double submitScore(int64_t account, const std::string& userId, const std::string& world,
                       const std::string& seconds);
    std::vector<Score> scores(const std::string& joinedUserIds, const std::string& world);
    std::vector<TopScore> topScores(const std::string& world, const std::string& limit);

    DeviceStart startDeviceLogin(const std::string& clientId);
    AccessGrant pollDeviceLogin(const std::string& clientId, const std::string& deviceCode);
    // What the page tells the person; throws ApiError with a readable message.
    std::string decideOnPage(const PageForm& form);

    ProviderUser providerUser(int64_t id);
    std::vector<ProviderUser> friendsOf(int64_t id) { return store_.friendsOf(id); }
    void befriend(int64_t user, const std::string& friendName);
    void setPicture(int64_t user, const std::string& bytes);
    int64_t recordInvitation(int64_t user, const std::string& message, const std::string& title,
                             const std::string& filters, const std::string& data);
    // A link posted on the user's feed; `link` and `picture` (optional) are https addresses.
    int64_t recordShare(int64_t user, const std::string& link, const std::string& title,
                        const std::string& description, const std::string& picture);
    struct SharedLink {
        int64_t id = 0;
        std::string link, title, description, picture;
        int64_t createdAt = 0;
    };
    std::vector<SharedLink> sharesOf(int64_t user);
    std::vector<AppRequest> invitationsOf(int64_t user);

    // Administration from the command line.
    int64_t addProviderUser(const std::string& name, const std::string& password);

private:
    int64_t signIn(const std::string& name, const std::string& password,
                   const std::string& remoteAddr);

    Store& store_;
    TokenSigner signer_;
    CoreSettings settings_;
    Clock clock_;
};

}  // namespace vcs
