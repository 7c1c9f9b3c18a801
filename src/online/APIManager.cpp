#include "online/APIManager.h"

#include <random>

#include "core/GameDataManager.h"
#include "platform/engine/Services.h"
#include "platform/engine/Strings.h"
#include "platform/sdk/SocialSdk.h"

APIManager* APIManager::instance = nullptr;

namespace {
// Values that must never reach a log: proofs of login and whole save records.
bool LoggedBySize(const std::string& field) {
    return field == "access_token" || field == "save_data" || field == "device_id";
}

std::string Host() {
    Json h = Services::Setting("web.host", "");
    return h.is_string() ? h.get<std::string>() : std::string();
}
}  // namespace

std::string APIManager::baseURL() {
    std::string host = Host();
    return host.empty() ? std::string() : "https://" + host + "/vialcaster/mobile_api";
}

void APIManager::Awake() {
    if (instance && instance != this) {
        Destroy(&entity());
        return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&entity());
}

void APIManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

std::string APIManager::JoinIds(const std::vector<std::string>& ids) {
    std::string out;
    for (const auto& id : ids) {
        if (id.empty()) continue;
        if (!out.empty()) out += ',';
        out += id;
    }
    // An id that itself starts or ends with "," must not leave one at either end.
    while (!out.empty() && out.front() == ',')
        out.erase(out.begin());
    while (!out.empty() && out.back() == ',')
        out.pop_back();
    return out;
}

std::string APIManager::LogAddress(const std::string& address, const WebForm& form) {
    std::string out = address + "?";
    for (const auto& [name, value] : form) {
        out += "&" + name + "=";
        out += LoggedBySize(name) ? "<" + std::to_string(value.size()) + " bytes>" : value;
    }
    return out;
}

std::string APIManager::DeviceId() {
    ISettingsStore& store = Services::store();
    if (store.HasKey(kDeviceIdKey)) {
        std::string id = store.GetString(kDeviceIdKey);
        if (!id.empty()) return id;
    }
    // Not the game's seeded generator: play must not depend on whether a device id exists.
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 8; ++i) {
        uint32_t r = rd();
        for (int k = 0; k < 4; ++k, r >>= 8) {
            id += hex[(r >> 4) & 15];
            id += hex[r & 15];
        }
    }
    store.SetString(kDeviceIdKey, id);
    return id;
}

bool APIManager::CanSend(const char* script) const {
    if (!baseURL().empty() && WebClient::Current()) return true;
    Log::Warning(entity().name + " no web service is set (web.host); " + script + " not sent");
    return false;
}

void APIManager::PostForm(const char* script, WebForm form, TextCallback callback,
                          std::function<void()> onFailure) {
    if (!CanSend(script)) {
        if (onFailure) onFailure();
        return;
    }
    std::string address = baseURL() + "/" + script;
    Log::Info(entity().name + " Loading URL: " + LogAddress(address, form));
    WebRequest r;
    r.url = address;
    r.post = true;
    r.form = std::move(form);
    if (!sessionToken_.empty()) r.headers = {"Authorization: Bearer " + sessionToken_};
    Ref<APIManager> self = this;
    WebClient::Current()->Send(std::move(r), [self, callback, onFailure](const WebReply& reply) {
        // The request belongs to the manager: once it is gone nobody is told.
        if (!self) return;
        if (!reply.ok()) {
            Log::Warning(self->entity().name + " " + reply.error);
            if (onFailure) onFailure();
            return;
        }
        if (callback) callback(reply.body);
    });
}

void APIManager::DoLoginOrCreateUserViaFacebook(const std::string& targetFacebookUserID,
                                                const std::string& username, TextCallback callback,
                                                std::function<void()> onFailure) {
    if (targetFacebookUserID.empty()) {
        Log::Info("targetFacebookUserID is null");
        if (onFailure) onFailure();
        return;
    }
    std::string save = GameDataManager::instance ? GameDataManager::instance->DoGetLocalPlayerData()
                                                 : std::string();
    WebForm form = {{"facebook_user_id", targetFacebookUserID},
                    {"username", username},
                    {"device", DeviceOperatingSystem()},
                    {"app_version", VIALCASTER_VERSION},
                    {"save_data", save},
                    {"access_token", Services::social().AccessToken()},
                    {"device_id", DeviceId()}};
    sessionToken_.clear();
    Ref<APIManager> self = this;
    PostForm(
        suffix_loginorcreateuserviafacebook, std::move(form),
        [self, callback](const std::string& body) {
            Json j = Json::parse(body, nullptr, false);
            if (self && j.is_object() && j.contains("session_token") &&
                j["session_token"].is_string())
                self->sessionToken_ = j["session_token"].get<std::string>();
            if (callback) callback(body);
        },
        std::move(onFailure));
}

void APIManager::DoUpdateUserSaveData(const std::string& targetFacebookUserID,
                                      TextCallback callback) {
    if (targetFacebookUserID.empty()) {
        Log::Info("targetFacebookUserID is null");
        return;
    }
    std::string save = GameDataManager::instance ? GameDataManager::instance->DoGetLocalPlayerData()
                                                 : std::string();
    PostForm(suffix_updateusersavedata,
             {{"facebook_user_id", targetFacebookUserID},
              {"save_data", save},
              {"device_id", DeviceId()}},
             std::move(callback));
}

void APIManager::DoGetUserIDsFromFacebookIDs(const std::vector<std::string>& ids,
                                             TextCallback callback) {
    PostForm(suffix_getuseridsfromfacebookids, {{"facebook_user_id", JoinIds(ids)}},
             std::move(callback));
}

void APIManager::DoSubmitScoreToLeaderboard(int targetUserID, const std::string& worldName,
                                            float timeInSeconds, TextCallback callback) {
    PostForm(suffix_submitscoretoleaderboard,
             {{"user_id", std::to_string(targetUserID)},
              {"world_name", worldName},
              {"fastest_world_cleartime_seconds", ShortestText(timeInSeconds)}},
             std::move(callback));
}

void APIManager::DoGetAllScoresOfUserIDs(const std::vector<int>& ids,
                                         const std::string& targetWorldName,
                                         TextCallback callback) {
    std::vector<std::string> text;
    for (int id : ids)
        text.push_back(std::to_string(id));
    PostForm(suffix_getallscoresofuserids,
             {{"user_id", JoinIds(text)}, {"world_name", targetWorldName}}, std::move(callback));
}

void APIManager::DoGetTopScores(const std::string& targetWorldName, int limit,
                                TextCallback callback) {
    PostForm(suffix_gettopscores,
             {{"world_name", targetWorldName}, {"limit", std::to_string(limit)}},
             std::move(callback));
}

void APIManager::DoGetBasicData(TextCallback callback) {
    if (!CanSend(getBasicDataSuffix)) return;
    std::string address = baseURL() + "/" + getBasicDataSuffix;
    Log::Info(entity().name + " Loading URL: " + address);
    WebRequest r;
    r.url = address;
    Ref<APIManager> self = this;
    // This one answers even after a failure, with whatever body came.
    WebClient::Current()->Send(std::move(r), [self, callback](const WebReply& reply) {
        if (self && callback) callback(reply.body);
    });
}

void APIManager::DoLoadImageURL(const std::string& url,
                                std::function<void(std::shared_ptr<const WebImage>)> callback) {
    WebClient* web = WebClient::Current();
    if (!web) return;
    Log::Info(entity().name + " loading image URL: " + url);
    WebRequest r;
    r.url = url;
    r.image = true;
    Ref<APIManager> self = this;
    web->Send(std::move(r), [self, url, callback](const WebReply& reply) {
        if (!self) return;
        if (!reply.ok()) {
            Log::Warning(self->entity().name + " LoadImageIntoTexture2d error: " + reply.error);
            return;
        }
        if (callback) callback(reply.image);
        Log::Info(self->entity().name + " LOADED image URL: " + url);
    });
}

VC_REGISTER_COMPONENT(APIManager) {
    return ComponentDef<APIManager>("APIManager");
}
