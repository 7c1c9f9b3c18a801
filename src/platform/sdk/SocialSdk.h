#pragma once
// The social network SDK as the game uses it. The local stand-in answers from settings:
//   "social": {"loggedIn": false, "loginAnswer": "cancelled" | "failed"}
// and replies asynchronously on the main thread, as the real SDK does.

#include <functional>
#include <string>
#include <vector>

#include "platform/json/Json.h"

class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() const = 0;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual void ActivateApp() = 0;
    virtual bool IsLoggedIn() const = 0;
    // Calls back with whether a login now exists (false: cancelled or failed).
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(bool loggedIn)> callback) = 0;
    virtual void LogOut() = 0;
    virtual std::string CurrentUserId() const = 0;
    virtual int loginAttempts() const = 0;
};

class LocalSocialSdk : public ISocialSdk {
public:
    explicit LocalSocialSdk(const Json& settings);
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete) override;
    void ActivateApp() override {}
    bool IsLoggedIn() const override { return loggedIn_; }
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(bool)> callback) override;
    void LogOut() override { loggedIn_ = false; }
    std::string CurrentUserId() const override { return loggedIn_ ? userId_ : std::string(); }
    int loginAttempts() const override { return attempts_; }

private:
    bool initialized_ = false;
    bool loggedIn_ = false;
    std::string loginAnswer_ = "cancelled";
    std::string userId_;
    int attempts_ = 0;
};
