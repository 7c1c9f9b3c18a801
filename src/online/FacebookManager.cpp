#include "online/FacebookManager.h"

#include "platform/engine/Services.h"
#include "platform/sdk/SocialSdk.h"

FacebookManager* FacebookManager::instance = nullptr;

void FacebookManager::Awake() {
    if (instance && instance != this) {
        Destroy(&entity());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&entity());
    tempDBData = PlayerData();
    if (app_id.empty()) app_id = Services::Setting("social.appId", "").get<std::string>();
    ISocialSdk& sdk = Services::social();
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        sdk.Init([] { Services::social().ActivateApp(); });
    UpdateLoginStatus();
    InvokeRepeating([this] { UpdateLoginStatus(); }, 1, 1, "UpdateLoginStatus");
}

void FacebookManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool FacebookManager::DoCheckIsLoggedIn() const {
    return Services::social().IsLoggedIn();
}

void FacebookManager::UpdateLoginStatus() {
    ISocialSdk& sdk = Services::social();
    if (sdk.IsLoggedIn()) {
        facebook_user_id = sdk.CurrentUserId();
        friends.clear();
        CancelInvoke("UpdateLoginStatus");
        // The profile query and the web login continue from here once the online client
        // exists; the local social network never reports a login.
        return;
    }
    facebook_user_id.clear();
}

void FacebookManager::DoLogin(std::function<void(bool)> callback) {
    loginCallback = std::move(callback);
    finished_ = false;
    Services::social().LogInWithReadPermissions({"public_profile", "user_friends"},
                                                [this](bool ok) { OnSdkLogin(ok); });
}

void FacebookManager::OnSdkLogin(bool loggedIn) {
    if (loggedIn) {
        UpdateLoginStatus();
        return;
    }
    Log::Info("User cancelled login");
    Finish(false);
}

void FacebookManager::Finish(bool success) {
    finished_ = true;
    lastResult_ = success;
    if (loginCallback) loginCallback(success);
}

void FacebookManager::DoAddLoginCallback(std::function<void(bool)> callback) {
    loginCallback = std::move(callback);
    if (finished_ && loginCallback) {
        auto cb = loginCallback;
        bool r = lastResult_;
        engine().Post([cb, r] { cb(r); });
    }
}

void FacebookManager::DoLogout() {
    Services::social().LogOut();
}

VC_REGISTER_COMPONENT(FacebookManager) {
    return ComponentDef<FacebookManager>("FacebookManager")
        .Field("app_id", &FacebookManager::app_id);
}
