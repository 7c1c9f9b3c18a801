#pragma once
// The one storage interface of the service. The rules live in Core; a store
// only keeps and finds rows, each call atomic on its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vcs {

struct LoginInput {
    std::string socialId;
    std::string username;
    std::string device;
    std::string appVersion;
    std::string saveData;  // kept as the first save when the account holds none
    std::string deviceId;
};

struct AccountState {
    int64_t id = 0;
    std::string socialId;
    bool hasSave = false;
    std::string saveData;
    std::string saveDeviceId;
};

struct Score {
    int64_t accountId = 0;
    double fastest = 0;
};

struct TopScore {
    int64_t accountId = 0;
    double fastest = 0;
    std::string username;
    std::string socialId;
};

struct ProviderUser {
    int64_t id = 0;
    std::string name;
    std::string salt, hash;
    int iterations = 0;
};

enum class DeviceCodeState { Pending, Approved, Denied };

struct DeviceCode {
    std::string deviceCodeHash;  // the device code itself is never stored
    std::string userCode;
    std::string clientId;
    int64_t expiresAt = 0;
    int64_t lastPollMs = 0;
    DeviceCodeState state = DeviceCodeState::Pending;
    int64_t userId = 0;
};

struct Picture {
    std::string contentType;
    std::string bytes;
};

struct AppRequest {
    int64_t id = 0;
    int64_t fromUser = 0;
    std::string message, title, filters, data;
    int64_t createdAt = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // Finds or creates the account of `socialId`, updates its profile fields and
    // returns the save state as it was before this call.
    virtual AccountState login(const LoginInput& in) = 0;
    virtual std::optional<AccountState> account(int64_t id) = 0;
    // Writes only when the account's social id is `socialId`; false otherwise.
    virtual bool writeSave(int64_t accountId, const std::string& socialId,
                           const std::string& saveData, const std::string& deviceId) = 0;
    // One id per social id sent, in order; 0 for an unknown one.
    virtual std::vector<int64_t> accountIds(const std::vector<std::string>& socialIds) = 0;

    // Keeps the fastest time per account and world; returns the fastest after the call.
    virtual double submitScore(int64_t accountId, const std::string& world, double seconds,
                               int64_t nowUs) = 0;
    // Fastest first; equal times in the order they were set.
    virtual std::vector<Score> scores(const std::vector<int64_t>& accountIds,
                                      const std::string& world) = 0;
    virtual std::vector<TopScore> topScores(const std::string& world, int limit) = 0;

    // nullopt when the name is taken.
    virtual std::optional<int64_t> createProviderUser(const std::string& name,
                                                      const std::string& salt,
                                                      const std::string& hash, int iterations) = 0;
    virtual std::optional<ProviderUser> providerUserByName(const std::string& name) = 0;
    virtual std::optional<ProviderUser> providerUser(int64_t id) = 0;
    virtual void befriend(int64_t a, int64_t b) = 0;
    virtual std::vector<ProviderUser> friendsOf(int64_t id) = 0;

    virtual void createDeviceCode(const DeviceCode& code) = 0;
    virtual std::optional<DeviceCode> deviceCodeByUserCode(const std::string& userCode) = 0;
    // Returns the code as it was and records this poll's time.
    virtual std::optional<DeviceCode> pollDeviceCode(const std::string& deviceCodeHash,
                                                     int64_t nowMs) = 0;
    // Approves or denies a pending, unexpired code; false when it is not one.
    virtual bool decideDeviceCode(const std::string& userCode, DeviceCodeState state,
                                  int64_t userId, int64_t now) = 0;
    // Removes the code (and long-expired ones); true only for the one call that
    // removed it, so two polls racing never both get a token.
    virtual bool consumeDeviceCode(const std::string& deviceCodeHash) = 0;

    // Failed sign-ins of `key` since `since`, after recording one at `now` when `record`.
    virtual int failedLogins(const std::string& key, int64_t since, int64_t now, bool record) = 0;
    virtual void clearFailedLogins(const std::string& key) = 0;

    virtual void setPicture(int64_t userId, const Picture& picture) = 0;
    virtual std::optional<Picture> picture(int64_t userId) = 0;
    virtual int64_t recordAppRequest(const AppRequest& request) = 0;
    virtual std::vector<AppRequest> appRequestsFrom(int64_t userId) = 0;
};

// "postgresql://..." opens PostgreSQL; anything else is a SQLite file path.
std::unique_ptr<Store> openStore(const std::string& target);
std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& url);

}  // namespace vcs
