#pragma once
// The social network client: the login (and the web login it leads to), the player's profile
// and friends with their service account ids, the choice between an online and the local
// record, app events, and the login/logout button. What the player reads names the network
// in use: its display name is the setting "social.displayName".

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"
#include "platform/sdk/Analytics.h"
#include "platform/ui/Widgets.h"

struct SocialDeviceCode;

struct FacebookFriends {
    int user_id = 0;
    std::string facebook_user_id;
    std::string username;
    SpriteRef profileImage;
};

class FacebookManager : public Component {
public:
    static FacebookManager* instance;
    using TextCallback = std::function<void(const std::string&)>;

    std::string app_id;
    std::string facebook_user_id;
    std::string facebook_username;
    int user_id = 0;
    PlayerData tempDBData;
    std::vector<FacebookFriends> friends;
    std::function<void(bool)> loginCallback;
    std::function<void(bool)> appRequestCallback;
    // Kept for callers; never called.
    TextCallback getAllFriendsCallback, updateFriendsUserIDsCallback, getUserProfileCallback;

    // The name of the social network in use, as the player reads it.
    static std::string DisplayName();
    // A service account id from a reply, or 0 when it is none (another type, or beyond an int).
    static int AccountId(const Json& value);
    static constexpr const char* kMultipleDataHeader = "Multiple data found";

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool pause) override;

    bool isLoggedIn() const { return !facebook_user_id.empty() && user_id != 0; }
    bool DoCheckIsLoggedIn() const;
    void DoLogin(std::function<void(bool)> callback);
    // Remembers the callback for a login the client started at launch. If that login has
    // already finished, the callback is told at once.
    void DoAddLoginCallback(std::function<void(bool)> callback);
    void DoLogout();
    void UpdateLoginStatus();
    void DoGetSelfProfile();
    void DoGetFriendList(TextCallback callback);
    void DoUpdateFriendsUserIDs();
    void DoGetAllScores(const std::string& targetWorldName, TextCallback callback);
    FacebookFriends* DoGetFriendByUserID(int targetUserID);
    void DoGetUserPhoto(const std::string& targetUserFacebookID);
    // The same query, handing the decoded picture on; null for no picture, an error, bytes that
    // are no PNG or JPEG, or one over the limits below.
    using PhotoCallback = std::function<void(std::shared_ptr<const ImagePixels>)>;
    static constexpr size_t kMaxPhotoBytes = 256u << 10;
    static constexpr int kMaxPhotoSide = 1024;
    void DoGetUserPhoto(const std::string& targetUserFacebookID, PhotoCallback callback);
    static std::shared_ptr<const ImagePixels> PictureFromReply(bool ok, const std::string& body);
    // Asks the player to confirm (the network's request dialog), then sends the invitation.
    void DoInviteFriend(std::function<void(bool)> callback);
    static constexpr const char* kInviteMessage =
        "Try out this interesting spell-mixing action game!";
    static constexpr const char* kInviteTitle = "Vialcaster Friend Request";
    // Asks the player to confirm (the network's share dialog), then shares the link; the
    // callback hears how it ended.
    enum class ShareOutcome { Shared, Cancelled, Failed };
    void DoShareToPublicFeed(const std::string& contentURL, const std::string& title,
                             const std::string& description, const std::string& photoURL,
                             std::function<void(ShareOutcome)> callback = {});
    static constexpr const char* kShareTitle = "Vialcaster";
    // What a share links to: the setting "social.shareUrl", else the service's address.
    static std::string ShareLinkAddress();
    void OnLogin(const std::string& rawJSON);
    // The service's reply with the friends' account ids, in the order of `friends`.
    void OnGetFriendsUserIDs(const std::string& rawJSON);
    void UseOnlineData();
    void ContinueGame();

    // The analytics progression event "world<selectedWorldIndex>", for logged-in players only.
    static void DoSendWorldProgression(ProgressionStatus status);

    void LogAppEvent(const std::string& targetEventName, float value = 0,
                     const std::map<std::string, Json>& parameters = {});
    void DoLogAppEventLevelUp(int level);
    void DoLogAppEventTutorialComplete();
    void DoLogAppEventAchievementUnlocked(const std::string& targetAchievementName,
                                          const std::map<std::string, Json>& parameters);
    void DoLogAppEventSpentGameMoney(float amountSpent,
                                     const std::map<std::string, Json>& parameters);
    void DoLogAppEventSpentRealMoney(float realAmountSpent, const std::string& realCurrency,
                                     const std::map<std::string, Json>& parameters);

private:
    void OnSdkLogin(bool loggedIn);
    void Finish(bool success);
    void SendFriendIdsWhenReady();
    void ShowDeviceCode(const SocialDeviceCode& code);
    void HideDeviceCode();
    bool finished_ = false;
    bool lastResult_ = false;
    // The id request goes out once both the friend list and the web login are in, so the
    // player's own entry is first and the request carries the session.
    bool friendListArrived_ = false;
    bool webLoginArrived_ = false;
    bool deviceCodeShown_ = false;
    // Score requests made before the friends' account ids came back wait for them, or a list
    // opened just after the login would ask for accounts 0 and stay empty.
    bool friendIdsKnown_ = false;
    std::vector<std::function<void()>> afterFriendIds_;
};

// The login/logout button of the menu.
class GUI_Facebook_Loginout : public Component {
public:
    Ref<Text> text;
    bool loggedIn = false;

    void Awake() override;
    void OnEnable() override;
    void RefreshStatus();
    void DoToggleLoginout();
    void OnLogin(bool success);

private:
    void ShowLabel();
};

// The invitation button: a sent invitation shows the menu's notice.
class GUI_Menu_UnlockNotice;
class GUI_Facebook_InviteFriend : public Component {
public:
    Ref<GUI_Menu_UnlockNotice> panelNotice;

    void DoInviteFriend();
    void OnInviteFriend(bool success);
};

// The share button of the leaderboard page: shares a link to the game with the player's
// fastest times on the lists, and tells in the menu's notice whether it went out.
class GUI_Leaderboard;
class GUI_Facebook_Share : public Component {
public:
    Ref<GUI_Menu_UnlockNotice> panelNotice;
    Ref<GUI_Leaderboard> leaderboard;  // whose lists hold the player's times

    void DoShare();
    void OnShare(FacebookManager::ShareOutcome outcome);
    // "My fastest clears in Vialcaster: Grand Garden 88 s, ..." or, with no time of the
    // player's on the lists, an invitation to play.
    std::string Description() const;
};
