/*
 * Signs the player in through the social SDK and then at the web service, and settles which save
 * record the game goes on with; it also handles friends, photos, invitations, sharing and app
 * events. A login runs from UpdateLoginStatus to DoGetSelfProfile, which starts the friend list
 * query and the web login side by side; when both have replied, the friends' account ids are
 * fetched. Finish reports the login result and keeps it for a callback added later. Reply handlers
 * that touch the manager hold a Ref and test it first. The button components at the end work
 * through the manager's instance.
 */
#include "online/FacebookManager.h"

#include <algorithm>
#include <climits>

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "online/APIManager.h"
#include "online/GUI_Leaderboard.h"
#include "platform/engine/Services.h"
#include "platform/fx/Effects.h"
#include "platform/net/WebClient.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/SocialSdk.h"
#include "run/GUI_Unlock.h"
#include "ui/GUI_MessageManager.h"

FacebookManager* FacebookManager::instance = nullptr;

namespace {
// Parsing without exceptions turns malformed text into a value that is no object, so bad text, an
// array or a bare number all come back as {}, and callers can look up keys without a check of
// their own.
Json ParseObject(const std::string& body) {
    Json j = Json::parse(body, nullptr, false);
    return j.is_object() ? j : Json::object();
}

// Ids may come as text or as a number: "42" and 42 both give "42". A missing key, null, a boolean
// or a fraction gives an empty string.
std::string Member(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    return {};
}

std::string DeviceCodeHeader() {
    return FacebookManager::DisplayName() + " sign-in";
}
}  // namespace

// Turns a JSON value into an account id, with 0 standing for no account. 2147483647 passes, while
// 2147483648, -5, 0, the text "12" and null all give 0, so the cast to int cannot overflow.
int FacebookManager::AccountId(const Json& v) {
    if (!v.is_number_integer()) return 0;
    // An unsigned id beyond the signed range reads as negative here, so it is refused too.
    long long id = v.get<long long>();
    return id > 0 && id <= INT_MAX ? static_cast<int>(id) : 0;
}

// An empty or non-text setting falls back to the built-in name, so dialog titles and button labels
// are not left without a network name.
std::string FacebookManager::DisplayName() {
    Json n = Services::Setting("social.displayName", "Vialcaster ID");
    return n.is_string() && !n.get<std::string>().empty() ? n.get<std::string>()
                                                          : std::string("Vialcaster ID");
}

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
    // The SDK keeps these handlers beyond this call, so they hold a Ref that tests false once the
    // component is gone.
    Ref<FacebookManager> self = this;
    sdk.onDeviceCode = [self](const SocialDeviceCode& code) {
        if (self) self->ShowDeviceCode(code);
    };
    sdk.onDeviceCodeDone = [self] {
        if (self) self->HideDeviceCode();
    };
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        sdk.Init([] { Services::social().ActivateApp(); });
    // Checked at once for a session the SDK already has, then every second from one second on,
    // until UpdateLoginStatus finds a login and cancels the repetition by this name.
    UpdateLoginStatus();
    InvokeRepeating([this] { UpdateLoginStatus(); }, 1, 1, "UpdateLoginStatus");
}

void FacebookManager::OnDestroy() {
    // A duplicate must not clear the handlers, which belong to the instance that stays.
    if (instance != this) return;
    instance = nullptr;
    ISocialSdk& sdk = Services::social();
    sdk.onDeviceCode = nullptr;
    sdk.onDeviceCodeDone = nullptr;
}

void FacebookManager::OnApplicationPause(bool pause) {
    if (pause) return;
    ISocialSdk& sdk = Services::social();
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        sdk.Init([] { Services::social().ActivateApp(); });
}

bool FacebookManager::DoCheckIsLoggedIn() const {
    return Services::social().IsLoggedIn();
}

void FacebookManager::UpdateLoginStatus() {
    ISocialSdk& sdk = Services::social();
    if (sdk.IsLoggedIn()) {
        facebook_user_id = sdk.CurrentUserId();
        // Everything known from an earlier login is dropped, since account ids are matched to
        // friends by position and a leftover entry would shift them.
        friends.clear();
        friendListArrived_ = webLoginArrived_ = friendIdsKnown_ = false;
        // Without this the poll would start the profile query and the web login again every
        // second.
        CancelInvoke("UpdateLoginStatus");
        // The friend list follows the profile reply, so the player's entry comes first.
        DoGetSelfProfile();
        return;
    }
    facebook_user_id.clear();
}

// Holds one callback at a time, replacing the one before. finished_ goes back to false, so a
// callback added during this attempt is not given the previous result.
void FacebookManager::DoLogin(std::function<void(bool)> callback) {
    loginCallback = std::move(callback);
    finished_ = false;
    Ref<FacebookManager> self = this;
    Services::social().LogInWithReadPermissions({"public_profile", "user_friends"},
                                                [self](bool ok) {
                                                    if (self) self->OnSdkLogin(ok);
                                                });
}

void FacebookManager::OnSdkLogin(bool loggedIn) {
    if (loggedIn) {
        UpdateLoginStatus();
        return;
    }
    Log::Info("User cancelled login");
    Finish(false);
}

// The result is kept as well as reported, because the poll can complete a login before anyone has
// set a callback.
void FacebookManager::Finish(bool success) {
    finished_ = true;
    lastResult_ = success;
    if (loginCallback) loginCallback(success);
}

// Takes over from the earlier callback. If a login has already ended, its result is handed to Post
// rather than reported from inside this call; the copies keep that report valid even if
// loginCallback changes meanwhile.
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
    if (APIManager::instance) APIManager::instance->DoForgetSession();
}

void FacebookManager::DoGetSelfProfile() {
    Ref<FacebookManager> self = this;
    Services::social().GraphGet(
        "me", {{"fields", "id,name,picture"}}, [self](bool ok, const std::string& body) {
            if (!self) return;
            if (!ok) {
                // Nothing to log in with: the game goes on with the local record.
                Log::Warning(self->entity().name + " the profile query failed");
                self->Finish(false);
                return;
            }
            Json j = ParseObject(body);
            self->facebook_user_id = Member(j, "id");
            self->facebook_username = Member(j, "name");
            // Entry 0 is the player, added before the friend query goes out, so the player's own
            // account id is looked up and scored together with the friends' ids.
            self->friends.push_back({0, self->facebook_user_id, self->facebook_username, {}});
            self->DoGetFriendList(self->getAllFriendsCallback);
            APIManager* api = APIManager::instance;
            if (!api) {
                Log::Warning(self->entity().name + " no web API client; the login stops here");
                self->Finish(false);
                return;
            }
            api->DoLoginOrCreateUserViaFacebook(
                self->facebook_user_id, self->facebook_username,
                [self](const std::string& raw) {
                    if (self) self->OnLogin(raw);
                },
                [self] {
                    if (self) self->Finish(false);
                });
        });
}

// Takes the account id from the web reply, then decides between the two save records. On the same
// device the online one is read straight into the live record. On another device with a stored
// save the player chooses. With no stored save the local one stays.
void FacebookManager::OnLogin(const std::string& rawJSON) {
    Json j = Json::parse(rawJSON, nullptr, false);
    // A reply that is no account would later offer an empty record as "online" data.
    if (!j.is_object() || AccountId(j.value("user_id", Json())) <= 0) {
        Log::Warning(entity().name +
                     " the login reply carries no account; keeping the local record");
        Finish(false);
        return;
    }
    user_id = AccountId(j["user_id"]);
    Analytics::SetCustomId(std::to_string(user_id));
    Analytics::Initialize();
    auto same = j.find("same_device");
    bool sameDevice = same != j.end() && same->is_boolean() && same->get<bool>();
    std::string saveData = Member(j, "save_data");
    Log::Info(std::string("sameDevice = ") + (sameDevice ? "True" : "False"));
    // Set only after the account check; the id lookup needs the web session that comes with the
    // login.
    webLoginArrived_ = true;
    SendFriendIdsWhenReady();
    GameDataManager* gdm = GameDataManager::instance;
    std::string err;
    if (sameDevice || saveData.empty() || !gdm) {
        if (!saveData.empty() && gdm) {
            if (ReadFromJsonText(gdm->playerData, saveData, err))
                gdm->playerData.RelinkDefinitions(gdm->equipmentData.get(),
                                                  gdm->passivebuffsData.get());
            else
                Log::Warning(entity().name + " the online record is unreadable (" + err +
                             "); keeping the local record");
        }
        // True also when the online record could not be read: it tells of the login, not of the
        // save.
        Finish(true);
        return;
    }
    // Read into a separate copy, so the live record is untouched until the player picks the online
    // one.
    tempDBData = PlayerData();
    if (!ReadFromJsonText(tempDBData, saveData, err)) {
        Log::Warning(entity().name + " the online record is unreadable (" + err +
                     "); keeping the local record");
        ContinueGame();
        return;
    }
    // A freshly read record is linked to the game's equipment and passive-buff definitions before
    // use; UseOnlineData later copies it without doing so again.
    tempDBData.RelinkDefinitions(gdm->equipmentData.get(), gdm->passivebuffsData.get());
    const PlayerData& cur = gdm->playerData;
    std::string body = "Online Data\n Account Level: " + std::to_string(tempDBData.accountLevel) +
                       ", Gold: " + std::to_string(tempDBData.goldCoins) +
                       ", Gems: " + std::to_string(tempDBData.gems) +
                       "\nCurrent Data\n Account Level: " + std::to_string(cur.accountLevel) +
                       ", Gold: " + std::to_string(cur.goldCoins) +
                       ", Gems: " + std::to_string(cur.gems) +
                       "\n\nWarning! Data overwritten cannot be recovered!";
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog) {
        Log::Warning(entity().name +
                     " no message dialog to choose a record; keeping the local one");
        ContinueGame();
        return;
    }
    Ref<FacebookManager> self = this;
    // Finish waits for the answer: either button ends in ContinueGame, which saves and reports
    // success, so the login callback hears nothing while the dialog is open.
    dialog->DoActivate(
        kMultipleDataHeader, body,
        [self] {
            if (self) self->UseOnlineData();
        },
        [self] {
            if (self) self->ContinueGame();
        },
        "Online", "Current");
}

void FacebookManager::UseOnlineData() {
    if (GameDataManager* gdm = GameDataManager::instance) gdm->playerData = tempDBData;
    ContinueGame();
}

// Shared end of the two-record path: whichever record is live now is saved locally before the
// login callback runs.
void FacebookManager::ContinueGame() {
    if (GameDataManager* gdm = GameDataManager::instance) gdm->DoSavePlayerDataToLocal();
    Finish(true);
}

void FacebookManager::DoGetFriendList(TextCallback callback) {
    getAllFriendsCallback = std::move(callback);
    Ref<FacebookManager> self = this;
    Services::social().GraphGet("me/friends", {}, [self](bool ok, const std::string& body) {
        if (!self) return;
        if (ok) {
            Json j = ParseObject(body);
            if (j.contains("data") && j["data"].is_array())
                for (const Json& f : j["data"])
                    if (f.is_object())
                        self->friends.push_back({0, Member(f, "id"), Member(f, "name"), {}});
        }
        // Set on failure too: the lookup then goes ahead with the player's own entry alone, and
        // score requests waiting for ids are not held back by a missing friend list.
        self->friendListArrived_ = true;
        self->SendFriendIdsWhenReady();
    });
}

// Called from both replies; the first one finds the other flag still false and does nothing, the
// second starts the lookup. That makes the order of arrival irrelevant.
void FacebookManager::SendFriendIdsWhenReady() {
    if (friendListArrived_ && webLoginArrived_) DoUpdateFriendsUserIDs();
}

void FacebookManager::DoUpdateFriendsUserIDs() {
    APIManager* api = APIManager::instance;
    if (!api) return;
    std::vector<std::string> ids;
    // The reply is matched to friends by index alone, so the list must not be reordered between
    // this request and its answer.
    for (const auto& f : friends)
        ids.push_back(f.facebook_user_id);
    Ref<FacebookManager> self = this;
    api->DoGetUserIDsFromFacebookIDs(ids, [self](const std::string& raw) {
        if (self) self->OnGetFriendsUserIDs(raw);
    });
}

void FacebookManager::OnGetFriendsUserIDs(const std::string& raw) {
    Json j = ParseObject(raw);
    if (!j.contains("user_ids") || !j["user_ids"].is_array()) return;
    const Json& a = j["user_ids"];
    // With friends [player, A, B] and "user_ids" [7, null, 9], the player gets 7, A keeps 0 and B
    // gets 9. A shorter reply leaves the tail as it was, and a longer one is cut at
    // friends.size().
    for (size_t i = 0; i < a.size() && i < friends.size(); ++i)
        if (int id = AccountId(a[i]); id > 0) friends[i].user_id = id;
    // Set before the waiting calls run, or DoGetAllScores would put each of them back in the
    // queue.
    friendIdsKnown_ = true;
    // Moved out first, so a call that queues something new does not change the list being walked.
    auto waiting = std::move(afterFriendIds_);
    afterFriendIds_.clear();
    for (auto& fn : waiting)
        fn();
}

// A request made between login and the friend lookup is parked and repeated by
// OnGetFriendsUserIDs, since before that the entries still hold no account ids. Without a login it
// goes straight on with whatever friends holds.
void FacebookManager::DoGetAllScores(const std::string& targetWorldName, TextCallback callback) {
    if (DoCheckIsLoggedIn() && !friendIdsKnown_) {
        afterFriendIds_.push_back(
            [this, targetWorldName, callback] { DoGetAllScores(targetWorldName, callback); });
        return;
    }
    std::vector<int> ids;
    for (const auto& f : friends)
        ids.push_back(f.user_id);
    if (APIManager::instance)
        APIManager::instance->DoGetAllScoresOfUserIDs(ids, targetWorldName, std::move(callback));
}

// Returns a pointer into friends, so it should be used at once: a new login clears the list and
// leaves the pointer dangling. An unknown id is logged and gives null.
FacebookFriends* FacebookManager::DoGetFriendByUserID(int targetUserID) {
    for (auto& f : friends)
        if (f.user_id == targetUserID) return &f;
    Log::Warning(entity().name + " targetUserID not found = " + std::to_string(targetUserID));
    return nullptr;
}

void FacebookManager::DoGetUserPhoto(const std::string& targetUserFacebookID) {
    Services::social().GraphGet(
        targetUserFacebookID + "/picture", {}, [](bool ok, const std::string& body) {
            // Picture bytes are no text for a log line.
            Log::Info("OnGetUserPhoto = " +
                      (ok ? std::to_string(body.size()) + " bytes" : std::string("error")));
        });
}

// The callback gets null for a failed query or an unusable picture, so it has to test before
// drawing.
void FacebookManager::DoGetUserPhoto(const std::string& targetUserFacebookID,
                                     PhotoCallback callback) {
    Services::social().GraphGet(targetUserFacebookID + "/picture", {},
                                [callback](bool ok, const std::string& body) {
                                    auto px = PictureFromReply(ok, body);
                                    if (callback) callback(std::move(px));
                                });
}

std::shared_ptr<const ImagePixels> FacebookManager::PictureFromReply(bool ok,
                                                                     const std::string& body) {
    std::shared_ptr<const WebImage> img;
    // The byte count is checked before decoding, so an oversized reply costs no decoding work;
    // kMaxPhotoSide is handed on as the decoder's own limit.
    if (ok && body.size() <= kMaxPhotoBytes) img = DecodeImage(body, kMaxPhotoSide);
    Log::Info("OnGetUserPhoto = " +
              (img ? std::to_string(img->width) + "x" + std::to_string(img->height)
                   : std::string(ok ? "not a picture within the limits" : "error")));
    if (!img) return nullptr;
    auto px = std::make_shared<ImagePixels>();
    px->width = img->width;
    px->height = img->height;
    px->rgba = img->rgba;
    return px;
}

// Both ways out, the dialog's Cancel and the SDK's reply, go through tell, which reads
// appRequestCallback only then; a newer invitation therefore replaces the callback of one still
// open.
void FacebookManager::DoInviteFriend(std::function<void(bool)> callback) {
    appRequestCallback = std::move(callback);
    Ref<FacebookManager> self = this;
    auto tell = [self](bool ok) {
        if (self && self->appRequestCallback) self->appRequestCallback(ok);
    };
    auto send = [tell] {
        Services::social().AppRequest(kInviteMessage, kInviteTitle, "app_non_users", "",
                                      [tell](bool ok, const std::string& error) {
                                          if (!ok) Log::Warning("AppRequest error: " + error);
                                          tell(ok);
                                      });
    };
    // The network's own request dialog: the player may still cancel here.
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog) return send();
    dialog->DoActivate(
        "Invite friends",
        std::string("Send \"") + kInviteMessage + "\" to your friends on " + DisplayName() +
            " who do not play yet?",
        send, [tell] { tell(false); }, "Send", "Cancel");
}

// Reports three outcomes rather than a yes or no, because the share button stays silent on a
// cancel but shows a notice for a failure. The lambdas copy what they need, as they can run after
// this call's reference arguments are gone.
void FacebookManager::DoShareToPublicFeed(const std::string& contentURL, const std::string& title,
                                          const std::string& description,
                                          const std::string& photoURL,
                                          std::function<void(ShareOutcome)> callback) {
    auto tell = [callback](ShareOutcome outcome) {
        if (callback) callback(outcome);
    };
    auto send = [=] {
        Services::social().ShareLink(
            contentURL, title, description, photoURL,
            [tell](bool ok, const std::string& error, const std::string& postId) {
                if (!ok)
                    Log::Info("ShareLink Error: " + error);
                else if (postId.empty())
                    Log::Info("ShareLink success!");
                else
                    Log::Info(postId);
                tell(ok ? ShareOutcome::Shared : ShareOutcome::Failed);
            });
    };
    // The network's own share dialog: the player sees what goes out and may still cancel.
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog) return send();
    dialog->DoActivate(
        "Share on " + DisplayName(), description + "\n" + contentURL, send,
        [tell] {
            Log::Info("ShareLink Error: cancelled");
            tell(ShareOutcome::Cancelled);
        },
        "Share", "Cancel");
}

// Tries social.shareUrl first, then builds the game's page from web.host; with neither set the
// result is empty, and DoShare passes that on as the link.
std::string FacebookManager::ShareLinkAddress() {
    Json url = Services::Setting("social.shareUrl", "");
    if (url.is_string() && !url.get<std::string>().empty()) return url.get<std::string>();
    Json host = Services::Setting("web.host", "");
    return host.is_string() && !host.get<std::string>().empty()
               ? "https://" + host.get<std::string>() + "/vialcaster/"
               : std::string();
}

void FacebookManager::ShowDeviceCode(const SocialDeviceCode& code) {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog) {
        Log::Warning(entity().name + " no message dialog to show the sign-in code " +
                     code.userCode + " for " + code.verificationUri);
        return;
    }
    deviceCodeShown_ = true;
    std::string page =
        code.verificationUriComplete.empty() ? code.verificationUri : code.verificationUriComplete;
    Ref<FacebookManager> self = this;
    dialog->DoActivate(
        DeviceCodeHeader(),
        "On any device, open\n" + code.verificationUri + "\nand enter the code\n" + code.userCode,
        [self, page, code] {
            OpenUrl::Open(page);
            // The dialog closes after this answer; it shows again until the login ends.
            if (self)
                self->engine().Post([self, code] {
                    // If the login ended meanwhile, HideDeviceCode has cleared the flag and the
                    // dialog stays closed.
                    if (self && self->deviceCodeShown_) self->ShowDeviceCode(code);
                });
        },
        [self] {
            if (!self) return;
            // Cleared first, so a done notice raised by CancelLogin makes HideDeviceCode return at
            // once, with no second close of a dialog the player has already answered.
            self->deviceCodeShown_ = false;
            Services::social().CancelLogin();
        },
        "Open page", "Cancel");
}

void FacebookManager::HideDeviceCode() {
    if (!deviceCodeShown_) return;
    deviceCodeShown_ = false;
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    // The dialog is shared with other messages, so it is closed only while it still carries the
    // sign-in header; otherwise a different question would vanish unanswered.
    if (dialog && dialog->isShown() && dialog->header && dialog->header->text == DeviceCodeHeader())
        dialog->DoDeactivate();
}

void FacebookManager::LogAppEvent(const std::string& targetEventName, float value,
                                  const std::map<std::string, Json>& parameters) {
    ISocialSdk& sdk = Services::social();
    if (!sdk.IsLoggedIn()) return;
    Log::Info(entity().name + "LogAppEvent = " + targetEventName);
    sdk.LogAppEvent(targetEventName, value, Json(parameters));
}

// A selectedWorldIndex of 3 is sent as "world3"; without an instance or a login nothing is sent.
void FacebookManager::DoSendWorldProgression(ProgressionStatus status) {
    if (!instance || !instance->isLoggedIn()) return;
    Analytics::AddProgressionEvent(status,
                                   "world" + std::to_string(AppManager::selectedWorldIndex));
}

void FacebookManager::DoLogAppEventLevelUp(int level) {
    LogAppEvent("fb_mobile_level_achieved", static_cast<float>(level));
}

void FacebookManager::DoLogAppEventTutorialComplete() {
    LogAppEvent("fb_mobile_tutorial_completion");
}

void FacebookManager::DoLogAppEventAchievementUnlocked(const std::string&,
                                                       const std::map<std::string, Json>& p) {
    LogAppEvent("fb_mobile_achievement_unlocked", 0, p);
}

void FacebookManager::DoLogAppEventSpentGameMoney(float amountSpent,
                                                  const std::map<std::string, Json>& p) {
    LogAppEvent("fb_mobile_spent_credits", amountSpent, p);
}

// Goes to the SDK directly instead of through LogAppEvent, so a purchase is reported without a
// login too. realCurrency overwrites any "fb_currency" already in p.
void FacebookManager::DoLogAppEventSpentRealMoney(float realAmountSpent,
                                                  const std::string& realCurrency,
                                                  const std::map<std::string, Json>& p) {
    Json params(p);
    params["fb_currency"] = realCurrency;
    Services::social().LogAppEvent("fb_mobile_purchase", realAmountSpent, params);
}

// ---- the login button -------------------------------------------------------------------------

void GUI_Facebook_Loginout::Awake() {
    if (!text) text = GetComponentInChildren<Text>();
}

void GUI_Facebook_Loginout::OnEnable() {
    RefreshStatus();
}

void GUI_Facebook_Loginout::RefreshStatus() {
    loggedIn = FacebookManager::instance && FacebookManager::instance->DoCheckIsLoggedIn();
    ShowLabel();
}

void GUI_Facebook_Loginout::ShowLabel() {
    if (text) text->text = (loggedIn ? "Logout " : "Login ") + FacebookManager::DisplayName();
}

// The button's own flag decides, so a press does what the label says. Logout changes the label at
// once; a login changes it only when FacebookManager reports its result.
void GUI_Facebook_Loginout::DoToggleLoginout() {
    FacebookManager* fb = FacebookManager::instance;
    if (!fb) return;
    if (loggedIn) {
        fb->DoLogout();
        OnLogin(false);
        return;
    }
    Ref<GUI_Facebook_Loginout> self = this;
    fb->DoLogin([self](bool ok) {
        if (self) self->OnLogin(ok);
    });
}

void GUI_Facebook_Loginout::OnLogin(bool success) {
    loggedIn = success;
    ShowLabel();
}

// ---- the invitation button --------------------------------------------------------------------

void GUI_Facebook_InviteFriend::DoInviteFriend() {
    FacebookManager* fb = FacebookManager::instance;
    if (!fb) return;
    Ref<GUI_Facebook_InviteFriend> self = this;
    fb->DoInviteFriend([self](bool ok) {
        if (self) self->OnInviteFriend(ok);
    });
}

void GUI_Facebook_InviteFriend::OnInviteFriend(bool success) {
    // A cancel and a failed request look the same here, and neither brings a notice.
    if (!success) return;
    // The notice lives in the menu scene, outside the page's own template.
    if (!panelNotice) panelNotice = engine().FindObjectOfType<GUI_Menu_UnlockNotice>(true);
    if (panelNotice)
        panelNotice->DoActivate("Invite Sent", "Your game invitation has been sent successfully!");
}

// ---- the share button -------------------------------------------------------------------------

void GUI_Facebook_Share::DoShare() {
    FacebookManager* fb = FacebookManager::instance;
    if (!fb) return;
    Ref<GUI_Facebook_Share> self = this;
    fb->DoShareToPublicFeed(FacebookManager::ShareLinkAddress(), FacebookManager::kShareTitle,
                            Description(), "", [self](FacebookManager::ShareOutcome outcome) {
                                if (self) self->OnShare(outcome);
                            });
}

void GUI_Facebook_Share::OnShare(FacebookManager::ShareOutcome outcome) {
    using Outcome = FacebookManager::ShareOutcome;
    if (outcome == Outcome::Cancelled) return;
    if (!panelNotice) panelNotice = engine().FindObjectOfType<GUI_Menu_UnlockNotice>(true);
    if (!panelNotice) return;
    const std::string network = FacebookManager::DisplayName();
    if (outcome == Outcome::Shared)
        panelNotice->DoActivate("Link Shared", "Your post is on " + network + " for your friends.");
    else
        panelNotice->DoActivate("Share Failed",
                                "Nothing was posted on " + network + ". Please try again later.");
}

std::string GUI_Facebook_Share::Description() const {
    FacebookManager* fb = FacebookManager::instance;
    std::string times;
    // A player without an id is left out, or rows with an empty facebookUserID would match.
    if (fb && leaderboard && !fb->facebook_user_id.empty())
        for (const auto& world : leaderboard->worlds) {
            if (!world) continue;
            for (const auto& row : world->rankingObjects) {
                if (!row || row->facebookUserID != fb->facebook_user_id || !row->textTime) continue;
                std::string name = EnumName(world->worldName);
                std::replace(name.begin(), name.end(), '_', ' ');
                times += (times.empty() ? "" : ", ") + name + " " + row->textTime->text + " s";
                // One matching row is enough, so a repeated entry cannot list the same world
                // twice.
                break;
            }
        }
    if (times.empty())
        return "Mix two elements into one spell and clear the rooms. Come and play Vialcaster!";
    return "My fastest clears in Vialcaster: " + times + ". Can you beat them?";
}

VC_REGISTER_COMPONENT(GUI_Facebook_Share) {
    using T = GUI_Facebook_Share;
    return ComponentDef<T>("GUI_Facebook_Share")
        .Field("panelNotice", &T::panelNotice)
        .Field("leaderboard", &T::leaderboard)
        .Op("DoShare", &T::DoShare);
}

VC_REGISTER_COMPONENT(GUI_Facebook_InviteFriend) {
    using T = GUI_Facebook_InviteFriend;
    return ComponentDef<T>("GUI_Facebook_InviteFriend")
        .Field("panelNotice", &T::panelNotice)
        .Op("DoInviteFriend", &T::DoInviteFriend);
}

VC_REGISTER_COMPONENT(FacebookManager) {
    return ComponentDef<FacebookManager>("FacebookManager")
        .Field("app_id", &FacebookManager::app_id);
}

VC_REGISTER_COMPONENT(GUI_Facebook_Loginout) {
    using T = GUI_Facebook_Loginout;
    return ComponentDef<T>("GUI_Facebook_Loginout")
        .Field("text", &T::text)
        .Op("RefreshStatus", &T::RefreshStatus)
        .Op("DoToggleLoginout", &T::DoToggleLoginout);
}
