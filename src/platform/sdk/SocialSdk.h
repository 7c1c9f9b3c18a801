#pragma once
// The social network SDK as the game uses it. Two implementations:
// - the local stand-in, answering from settings
//     "social": {"loggedIn": false, "loginAnswer": "cancelled" | "failed", "userId": "...",
//                "userName": "..."}
//   (invitations and shares are refused: nobody else is known locally);
//   (a login is answered "cancelled" or "failed"; with no service there is nobody to log in to);
// - the service's own provider (ProviderSocialSdk.h), a device login against the web service.
// Both reply asynchronously on the main thread, as a real SDK does.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/Json.h"

using SocialParams = std::vector<std::pair<std::string, std::string>>;

// What the player must do to finish a device login: open the address, enter the code.
struct SocialDeviceCode {
    std::string userCode;
    std::string verificationUri;
    std::string verificationUriComplete;  // the address with the code filled in
    int expiresInSeconds = 0;
};

struct SocialAppEvent {
    std::string name;
    float value = 0;
    Json parameters;
};

class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual void ActivateApp() { ++activations_; }
    virtual bool IsLoggedIn() const = 0;
    // Calls back with whether a login now exists (false: cancelled or failed).
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(bool loggedIn)> callback) = 0;
    // Gives up a login in progress; its callback is told false.
    virtual void CancelLogin() {}
    virtual void LogOut() = 0;
    virtual std::string CurrentUserId() const = 0;
    // Proof of the login for the game's own service; empty while logged out.
    virtual std::string AccessToken() const { return {}; }
    // A graph query ("me", "me/friends"); `ok` false on any failure, the body as received.
    virtual void GraphGet(const std::string& path, const SocialParams& params,
                          std::function<void(bool ok, const std::string& body)> callback) = 0;
    // The provider keeps no event feed of its own; events are kept here for the game to show.
    virtual void LogAppEvent(const std::string& name, float value, const Json& parameters) {
        appEvents_.push_back({name, value, parameters});
    }
    virtual int loginAttempts() const = 0;
    // An invitation (an app request) to people who do not play yet: `ok` false on any failure.
    virtual void AppRequest(const std::string& message, const std::string& title,
                            const std::string& filters, const std::string& data,
                            std::function<void(bool ok, const std::string& error)> callback) = 0;
    // Shares a link on the player's public feed; `postId` may be empty on success.
    virtual void ShareLink(
        const std::string& contentUrl, const std::string& title, const std::string& description,
        const std::string& photoUrl,
        std::function<void(bool ok, const std::string& error, const std::string& postId)>
            callback) = 0;

    // Set by the game to show a device login's code to the player, and to take it down.
    std::function<void(const SocialDeviceCode&)> onDeviceCode;
    std::function<void()> onDeviceCodeDone;

    int activations() const { return activations_; }
    const std::vector<SocialAppEvent>& appEvents() const { return appEvents_; }

private:
    int activations_ = 0;
    std::vector<SocialAppEvent> appEvents_;
};

class LocalSocialSdk : public ISocialSdk {
public:
    explicit LocalSocialSdk(const Json& settings);
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override;
    bool IsLoggedIn() const override { return loggedIn_; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(bool)> callback) override;
    void LogOut() override { loggedIn_ = false; }
    std::string CurrentUserId() const override { return loggedIn_ ? userId_ : std::string(); }
    void GraphGet(const std::string& path, const SocialParams& params,
                  std::function<void(bool, const std::string&)> callback) override;
    int loginAttempts() const override { return attempts_; }
    void AppRequest(const std::string& message, const std::string& title,
                    const std::string& filters, const std::string& data,
                    std::function<void(bool, const std::string&)> callback) override;
    void ShareLink(
        const std::string& contentUrl, const std::string& title, const std::string& description,
        const std::string& photoUrl,
        std::function<void(bool, const std::string&, const std::string&)> callback) override;

private:
    bool initialized_ = false;
    bool loggedIn_ = false;
    std::string loginAnswer_ = "cancelled";
    std::string userId_;
    std::string userName_;
    int attempts_ = 0;
};
