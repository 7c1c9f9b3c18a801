#pragma once
// The game booted headless next to a local TLS test service: the config points the game at
// it, the service's certificate is the extra CA, and frames run in real time so replies can
// arrive (a headless frame alone takes no wall time).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/GameDataManager.h"
#include "online/FacebookManager.h"
#include "platform/sdk/Analytics.h"
#include "platform/sdk/ProviderSocialSdk.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiPointer.h"
#include "support/GameFixture.h"
#include "support/TlsTestServer.h"
#include "ui/GUI_MessageManager.h"

struct FrameStats {
    double longestFrameSeconds = 0;
    int frames = 0;
};

// Runs frames, sleeping 2 ms between them, until `pred` holds or `wallSeconds` pass.
inline bool PumpUntil(Engine& engine, const std::function<bool()>& pred, double wallSeconds,
                      FrameStats* stats = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(wallSeconds);
    while (Clock::now() < deadline) {
        if (pred()) return true;
        auto start = Clock::now();
        engine.RunFrames(1);
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (stats) {
            stats->longestFrameSeconds = std::max(stats->longestFrameSeconds, took);
            ++stats->frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

// Presses a widget as a finger would: down and up at the centre of where it is laid out on a
// 1080 x 1920 screen, through the pointer path. False when it is not on screen.
inline bool Tap(Engine& engine, Entity* widget) {
    const float w = 1080, h = 1920;
    auto screen = LayoutScreen(engine, w, h);
    for (const auto& canvas : screen)
        for (const auto& node : canvas.nodes) {
            if (node.entity != widget) continue;
            Vector2 centre = canvas.space.ToPixels(
                Vector2{node.rect.x + node.rect.width / 2, node.rect.y + node.rect.height / 2});
            UiPointer finger;
            finger.Down(engine, screen, centre, w, h);
            finger.Up(screen, centre);
            return true;
        }
    return false;
}

// Taps the shown dialog's button that reads `label`.
inline bool TapDialogButton(Engine& engine, const std::string& label) {
    GUI_MessageManager* dialog = GUI_MessageManager::instance;
    if (!dialog || !dialog->isShown()) return false;
    for (Button* b : dialog->panelMain->GetComponentsInChildren<Button>()) {
        Text* t = b->GetComponentInChildren<Text>();
        if (t && t->text == label) return Tap(engine, &b->entity());
    }
    return false;
}

class OnlineFixture : public GameFixture {
protected:
    // Points "web.host" at `host` with the test certificate as extra CA and short limits.
    void UseService(const std::string& host, const std::string& caFile,
                    double timeoutSeconds = 1.0) {
        Json c = Services::config();
        c["web"]["host"] = host;
        c["web"]["ca_file"] = caFile;
        c["web"]["connectTimeoutSeconds"] = timeoutSeconds;
        c["web"]["timeoutSeconds"] = timeoutSeconds;
        Services::SetConfig(c);
    }

    // Starts the game on a store holding a record with `gold` and the tutorial done, and the
    // service's provider as the social network.
    void StartWithRecord(int gold, const std::string& host, const std::string& caFile,
                         const std::string& answer = "OK") {
        StartGame("No");
        ASSERT_TRUE(Boot());
        GameDataManager::instance->playerData.goldCoins = gold;
        GameDataManager::instance->DoSavePlayerDataToLocal();
        store->SetString("istutorialcleared", "true");
        engine.reset();
        Analytics::Clear();
        StartGame(answer);
        UseService(host, caFile);
        Services::SetSocial(std::make_shared<ProviderSocialSdk>(host, "vialcaster-local"));
    }

    // Boots in real time; true when a scene other than Boot opened.
    bool BootOnline(double wallSeconds = 10) {
        engine->LoadSceneNow("Boot");
        return PumpUntil(
            *engine, [&] { return engine->activeSceneName() != "Boot"; }, wallSeconds, &frames);
    }

    int StoredGold() {
        PlayerData pd;
        std::string err;
        return ReadFromJsonText(pd, store->GetString(GameDataManager::kSaveKey, ""), err)
                   ? pd.goldCoins
                   : -1;
    }

    TempDir dir;
    TestCertificate cert{dir, "service"};
    FrameStats frames;
};

// The service's provider and web API as the game meets them, with replies a test may change.
// The device login is approved at the second poll, as if the player had typed the code.
class FakeService {
public:
    explicit FakeService(const TestCertificate& cert) : server(cert) {
        auto json = [](httplib::Response& res, int status, const std::string& body) {
            res.status = status;
            res.set_content(body, "application/json");
        };
        server.http().Post("/vialcaster/social/device/code",
                           [this, json](const httplib::Request&, httplib::Response& res) {
                               json(res, 200,
                                    R"({"device_code":"dev-1","user_code":"ABCD-EFGH",)"
                                    R"("verification_uri":"https://)" +
                                        server.host() +
                                        R"(/vialcaster/social/device",)"
                                        R"("verification_uri_complete":"https://)" +
                                        server.host() +
                                        R"(/vialcaster/social/device?user_code=ABCD-EFGH",)"
                                        R"("expires_in":600,"interval":1})");
                           });
        server.http().Post("/vialcaster/social/device/token", [this, json](const httplib::Request&,
                                                                           httplib::Response& res) {
            if (++polls < 2)
                json(res, 400, R"({"error":"authorization_pending"})");
            else
                json(res, 200, R"({"access_token":"tok-SECRET","token_type":"bearer"})");
        });
        server.http().Get("/vialcaster/social/me",
                          [json](const httplib::Request& req, httplib::Response& res) {
                              if (req.get_header_value("Authorization") != "Bearer tok-SECRET")
                                  return json(res, 401, R"({"error":"invalid_token"})");
                              json(res, 200, R"({"id":"1001","name":"Tess"})");
                          });
        server.http().Get("/vialcaster/social/me/friends",
                          [this, json](const httplib::Request&, httplib::Response& res) {
                              json(res, 200, friendsReply);
                          });
        server.http().Post(R"(/vialcaster/mobile_api/(.*))",
                           [this, json](const httplib::Request& req, httplib::Response& res) {
                               std::string script = req.matches[1];
                               if (script == "loginorcreateuserviafacebook.php") {
                                   if (onLogin) return onLogin(req, res);
                                   return json(res, 200, loginReply);
                               }
                               if (script == "getuseridsfromfacebookids.php")
                                   return json(res, 200, idsReply);
                               {
                                   std::lock_guard<std::mutex> lock(repliesMutex);
                                   auto it = scriptReplies.find(script);
                                   if (it != scriptReplies.end()) return json(res, 200, it->second);
                               }
                               json(res, 200, R"({"result":"ok"})");
                           });
        server.http().Get(R"(/vialcaster/social/(\d+)/picture)",
                          [this, json](const httplib::Request& req, httplib::Response& res) {
                              std::lock_guard<std::mutex> lock(repliesMutex);
                              auto it = pictures.find(req.matches[1]);
                              if (it == pictures.end())
                                  return json(res, 404, R"({"error":"not_found"})");
                              res.set_content(it->second, "image/png");
                          });
        server.http().Post("/vialcaster/social/apprequests",
                           [json](const httplib::Request& req, httplib::Response& res) {
                               if (req.get_header_value("Authorization") != "Bearer tok-SECRET")
                                   return json(res, 401, R"({"error":"invalid_token"})");
                               json(res, 200, R"({"request":"1","to":[]})");
                           });
        server.http().Post("/vialcaster/social/me/feed",
                           [this, json](const httplib::Request& req, httplib::Response& res) {
                               if (req.get_header_value("Authorization") != "Bearer tok-SECRET")
                                   return json(res, 401, R"({"error":"invalid_token"})");
                               if (feedStatus != 200)
                                   return json(res, feedStatus, R"({"error":"unavailable"})");
                               json(res, 200, R"({"id":"1001_5"})");
                           });
        server.Start();
    }

    TlsTestServer server;
    std::atomic<int> polls{0};
    std::string friendsReply =
        R"({"data":[{"id":"1002","name":"Uma"},{"id":"1003","name":"Vic"}]})";
    std::string loginReply =
        R"({"user_id":7,"same_device":true,"save_data":"","session_token":"sess-SECRET"})";
    std::string idsReply = R"({"user_ids":[7,8,9]})";
    std::atomic<int> feedStatus{200};  // of a share
    // Replies of other mobile_api scripts by name, and picture bytes by social id; set them
    // under the mutex once the service runs.
    std::mutex repliesMutex;
    std::map<std::string, std::string> scriptReplies;
    std::map<std::string, std::string> pictures;
    void SetScriptReply(const std::string& script, const std::string& body) {
        std::lock_guard<std::mutex> lock(repliesMutex);
        scriptReplies[script] = body;
    }
    std::function<void(const httplib::Request&, httplib::Response&)> onLogin;
};
