#pragma once
// The only client of the game's web service: builds each script's form, sends it and hands
// the reply text to the caller on the main thread. A failed request (no reply, an error
// status) is logged and the caller is not called back. With no "web.host" set nothing is sent.
// One instance, kept across scene loads.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/net/WebClient.h"

class APIManager : public Component {
public:
    static APIManager* instance;
    using TextCallback = std::function<void(const std::string&)>;

    static constexpr const char* getBasicDataSuffix = "GetBasicData.php?";
    static constexpr const char* suffix_loginorcreateuserviafacebook =
        "loginorcreateuserviafacebook.php";
    static constexpr const char* suffix_getuseridsfromfacebookids = "getuseridsfromfacebookids.php";
    static constexpr const char* suffix_submitscoretoleaderboard = "submitscoretoleaderboard.php";
    static constexpr const char* suffix_getallscoresofuserids = "getallscoresofuserids.php";
    static constexpr const char* suffix_updateusersavedata = "updateusersavedata.php";
    static constexpr const char* suffix_gettopscores = "gettopscores.php";
    // Settings-store key of this data directory's device id.
    static constexpr const char* kDeviceIdKey = "deviceid";

    // "https://<web.host>/vialcaster/mobile_api"; empty when no host is set.
    static std::string baseURL();

    void Awake() override;
    void OnDestroy() override;

    // `onFailure` (an addition for the login flow) hears of a failed request, which the
    // callback never does, so a login cannot wait for ever.
    void DoLoginOrCreateUserViaFacebook(const std::string& targetFacebookUserID,
                                        const std::string& username, TextCallback callback,
                                        std::function<void()> onFailure = nullptr);
    void DoUpdateUserSaveData(const std::string& targetFacebookUserID, TextCallback callback);
    void DoGetUserIDsFromFacebookIDs(const std::vector<std::string>& targetFacebookUserIDs,
                                     TextCallback callback);
    void DoSubmitScoreToLeaderboard(int targetUserID, const std::string& worldName,
                                    float timeInSeconds, TextCallback callback);
    void DoGetAllScoresOfUserIDs(const std::vector<int>& targetUserIDs,
                                 const std::string& targetWorldName, TextCallback callback);
    // Everyone's fastest times for a world, fastest first: the rank filter's other list. The
    // reply is a score reply whose entries also carry `username` and `facebook_user_id`.
    void DoGetTopScores(const std::string& targetWorldName, int limit, TextCallback callback);
    void DoGetBasicData(TextCallback callback);
    void DoLoadImageURL(const std::string& url,
                        std::function<void(std::shared_ptr<const WebImage>)> callback);

    // True once a login reply brought a session; other scripts need it.
    bool hasSession() const { return !sessionToken_.empty(); }
    void DoForgetSession() { sessionToken_.clear(); }

    // Ids joined by "," with no blanks and no leading or trailing ",".
    static std::string JoinIds(const std::vector<std::string>& ids);
    // The address as logged: values of secret or bulky fields become their size.
    static std::string LogAddress(const std::string& address, const WebForm& form);
    // A random id made once per data directory, kept in the settings store.
    static std::string DeviceId();

private:
    void PostForm(const char* script, WebForm form, TextCallback callback,
                  std::function<void()> onFailure = nullptr);
    bool CanSend(const char* script) const;
    std::string sessionToken_;
};
