#pragma once
// The social network of the game's own service: a device login (the player opens the
// service's page on any device, enters the code the game shows and signs in there) and graph
// queries with the access token it gives. Settings: "web.host" (host[:port]) and
// "social.appId" (the client id). The access token lives in memory only, never on disk.

#include <memory>
#include <optional>

#include "platform/sdk/SocialSdk.h"

class ProviderSocialSdk : public ISocialSdk,
                          public std::enable_shared_from_this<ProviderSocialSdk> {
public:
    ProviderSocialSdk(std::string host, std::string clientId);

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override;
    bool IsLoggedIn() const override { return !accessToken_.empty(); }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(bool)> callback) override;
    void CancelLogin() override;
    void LogOut() override;
    std::string CurrentUserId() const override { return userId_; }
    std::string AccessToken() const override { return accessToken_; }
    void GraphGet(const std::string& path, const SocialParams& params,
                  std::function<void(bool, const std::string&)> callback) override;
    int loginAttempts() const override { return attempts_; }
    // POST social/apprequests with the access token.
    void AppRequest(const std::string& message, const std::string& title,
                    const std::string& filters, const std::string& data,
                    std::function<void(bool, const std::string&)> callback) override;
    // POST social/me/feed with the access token: the provider keeps the link on the player's
    // feed and answers with the post's id.
    void ShareLink(
        const std::string& contentUrl, const std::string& title, const std::string& description,
        const std::string& photoUrl,
        std::function<void(bool, const std::string&, const std::string&)> callback) override;

    // What the provider's replies say, read from any bytes: a member of the wrong type counts as
    // missing, and numbers are kept to sane ranges.
    struct DeviceCodeReply {
        SocialDeviceCode code;
        std::string deviceCode;
        double interval = 5;
    };
    static std::optional<DeviceCodeReply> ReadDeviceCodeReply(const std::string& body);
    struct TokenReply {
        enum class Kind { Token, Pending, SlowDown, Refused, Retry } kind = Kind::Retry;
        std::string token;
        std::string error;  // the provider's error code for Refused
    };
    static TokenReply ReadTokenReply(bool ok, long status, const std::string& body);
    static std::string ReadOwnId(const std::string& body);

    std::string baseUrl() const { return "https://" + host_ + "/vialcaster/social/"; }
    // Polls the service gives up after this many failures in a row (refused, time-outs).
    static constexpr int kMaxPollFailures = 3;

private:
    struct Login;
    void RequestToken(std::shared_ptr<Login> login);
    void PollLater(std::shared_ptr<Login> login);
    void WaitForPoll(std::shared_ptr<Login> login);
    void FetchOwnId(std::shared_ptr<Login> login, std::string token);
    void Finish(std::shared_ptr<Login> login, bool ok, const std::string& why);

    std::string host_;
    std::string clientId_;
    bool initialized_ = false;
    std::string accessToken_;
    std::string userId_;
    int attempts_ = 0;
    std::shared_ptr<Login> login_;  // the one in progress
};
