#pragma once
// The social network client: login state and the login the boot offers.

#include <functional>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"

struct FacebookFriends {
    int user_id = 0;
    std::string facebook_user_id;
    std::string username;
    SpriteRef profileImage;
};

class FacebookManager : public Component {
public:
    static FacebookManager* instance;

    std::string app_id;
    std::string facebook_user_id;
    std::string facebook_username;
    int user_id = 0;
    PlayerData tempDBData;
    std::vector<FacebookFriends> friends;
    std::function<void(bool)> loginCallback;
    std::function<void(bool)> appRequestCallback;

    void Awake() override;
    void OnDestroy() override;

    bool isLoggedIn() const { return !facebook_user_id.empty() && user_id != 0; }
    bool DoCheckIsLoggedIn() const;
    void DoLogin(std::function<void(bool)> callback);
    // Remembers the callback for a login the client started at launch. If that login has
    // already finished, the callback is told at once.
    void DoAddLoginCallback(std::function<void(bool)> callback);
    void DoLogout();
    void UpdateLoginStatus();

private:
    void OnSdkLogin(bool loggedIn);
    void Finish(bool success);
    bool finished_ = false;
    bool lastResult_ = false;
};
