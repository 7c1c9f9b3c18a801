// Replies from the web, as the game meets them: the social provider's login and graph replies,
// the service's login, friend-id and score replies, and profile pictures. The first byte picks
// the reply, the rest is its body. One headless game is booted to the menu for all inputs.

#include <memory>

#include "FuzzSupport.h"
#include "app/GameApp.h"
#include "app/HeadlessAnswerer.h"
#include "online/FacebookManager.h"
#include "online/GUI_Leaderboard.h"
#include "platform/engine/Api.h"
#include "platform/engine/Services.h"
#include "platform/sdk/ProviderSocialSdk.h"
#include "platform/sdk/SocialSdk.h"
#include "platform/store/SettingsStore.h"

namespace {

// Logged in as "self"; every graph query is answered at once with the input.
class FuzzSocialSdk : public LocalSocialSdk {
public:
    // The base is given an empty JSON object; the overrides below supply the answers the fuzz
    // target needs.
    FuzzSocialSdk() : LocalSocialSdk(Json::object()) {}
    std::string body;
    bool ok = true;
    bool IsInitialized() const override { return true; }
    bool IsLoggedIn() const override { return true; }
    void LogInWithReadPermissions(const std::vector<std::string>&,
                                  std::function<void(bool)> callback) override {
        // Login is granted inside the call itself, so the caller's continuation runs before
        // LogInWithReadPermissions returns.
        if (callback) callback(true);
    }
    std::string CurrentUserId() const override { return "self"; }
    void GraphGet(const std::string&, const SocialParams&,
                  std::function<void(bool, const std::string&)> callback) override {
        // The path and parameters are ignored, so one body answers whatever is asked: a text
        // shaped like a profile can also arrive where a friend list is expected.
        if (callback) callback(ok, body);
    }
};

// Kept for the whole process, so state left by one input is still there for the next. The two raw
// pointers refer to objects the booted game holds; they do not own them.
struct Game {
    std::shared_ptr<FuzzSocialSdk> social = std::make_shared<FuzzSocialSdk>();
    std::unique_ptr<Engine> engine;
    FacebookManager* facebook = nullptr;
    GUI_Leaderboard_World* world = nullptr;

    // Store and social client are installed before the engine exists, so that the Boot scene
    // already finds them. A step that fails aborts, because no input could be judged without the
    // menu.
    Game() {
        std::string error;
        std::shared_ptr<ISettingsStore> store = MakeMemorySettingsStore();
        store->SetString("istutorialcleared", "true");
        Services::SetStore(store);
        Services::SetSocial(social);
        fuzz::Require(GameApp::LoadConfig(std::nullopt, error), "config", error);
        engine = std::make_unique<Engine>();
        GameApp::InstallSystems(*engine, true);
        engine->AddSystem(std::make_unique<HeadlessAnswerer>("No"));
        fuzz::Require(GameApp::InstallBuildList(*engine, error), "build list", error);
        engine->LoadSceneNow("Boot");
        // The wait can also end at its bound of 30, so the scene name is tested once more below.
        engine->RunUntil([&] { return engine->activeSceneName() == "Menu"; }, 30);
        fuzz::Require(engine->activeSceneName() == "Menu", "boots to the menu");
        facebook = FacebookManager::instance;
        world = engine->FindObjectOfType<GUI_Leaderboard_World>(true);
        fuzz::Require(facebook && world, "the menu has the social client and a leaderboard");
    }

    // The player and two friends with known accounts, as after a login.
    void KnownFriends() {
        // Assigned afresh before each input that uses the game, since the handlers may change the
        // list and the login case clears it.
        facebook->friends = {{1, "self", "Me", {}}, {7, "f7", "Uma", {}}, {9, "f9", "Vic", {}}};
    }
};

// Built on the first call, so inputs that go only to ProviderReply do not boot the engine.
Game& TheGame() {
    static Game game;
    return game;
}

// The pick passed in is the input's first byte divided by 6. Its remainder by 3 chooses the reader
// and the quotient chooses the status: byte 24 gives pick 4, so the token reader (4 % 3 = 1) with
// status 400 (4 / 3 = 1).
void ProviderReply(uint8_t pick, const std::string& body) {
    using Kind = ProviderSocialSdk::TokenReply::Kind;
    switch (pick % 3) {
        case 0:
            // A body that cannot be read may give no result; the promises are checked only on a
            // result that is returned.
            if (auto r = ProviderSocialSdk::ReadDeviceCodeReply(body)) {
                fuzz::Require(!r->deviceCode.empty() && !r->code.userCode.empty(), "a code");
                fuzz::Require(
                    r->code.expiresInSeconds >= 1 && r->interval >= 1 && r->interval <= 60,
                    "timings in range");
            }
            break;
        case 1: {
            static const long kStatus[] = {200, 400, 401, 500};
            long status = kStatus[(pick / 3) % 4];
            auto r = ProviderSocialSdk::ReadTokenReply(status == 200, status, body);
            // An implication written with "or": if the kind is Token, the token must not be empty.
            fuzz::Require(r.kind != Kind::Token || !r.token.empty(), "a token only when given");
            fuzz::Require(status == 200 || r.kind != Kind::Token, "no token from an error");
            break;
        }
        // There is no promise to check on the id; the reader only has to get through the body.
        default:
            (void)ProviderSocialSdk::ReadOwnId(body);
    }
}

}  // namespace

// The remainder of the first byte by 6 picks the handler, and the quotient picks a variant within
// it. Byte 9 gives case 3 with quotient 1, so the board is filled as the everyone list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    const std::string body = fuzz::Text(data + 1, size - 1);
    if (pick % 6 == 0) {
        ProviderReply(pick / 6, body);
        return 0;
    }
    Game& game = TheGame();
    game.KnownFriends();
    switch (pick % 6) {
        case 1: {
            // The id from earlier inputs is still set, so a refused reply may leave it as it was;
            // a changed id must be positive.
            int before = game.facebook->user_id;
            game.facebook->OnLogin(body);
            fuzz::Require(game.facebook->user_id == before || game.facebook->user_id > 0,
                          "an account id or none");
            break;
        }
        case 2:
            game.facebook->OnGetFriendsUserIDs(body);
            for (const auto& f : game.facebook->friends)
                fuzz::Require(f.user_id > 0, "friends keep real account ids");
            break;
        case 3: {
            game.world->everyone = (pick / 6) % 2 == 1;
            game.world->OnGetAllScores(body);
            // Ranked 1..n down the list, fastest first.
            std::vector<GUI_RankingEntry*> byPlace(game.world->rankingObjects.size());
            for (auto& row : game.world->rankingObjects) {
                fuzz::Require(row && row->textRanking, "a row with its rank");
                // The cast turns a negative index into a huge one, which the range check below
                // refuses. As many rows as places, with no place taken twice, leave no null in
                // byPlace for the next loop.
                size_t place = static_cast<size_t>(row->transform().GetSiblingIndex());
                fuzz::Require(place < byPlace.size() && !byPlace[place], "one row per place");
                byPlace[place] = row.get();
                fuzz::Require(row->textRanking->text == std::to_string(place + 1), "its rank");
            }
            for (size_t i = 1; i < byPlace.size(); ++i)
                fuzz::Require(byPlace[i - 1]->clearTime <= byPlace[i]->clearTime, "fastest first");
            // The board outlives this input, so it is cleared once the checks have read its rows.
            game.world->DoClearData();
            break;
        }
        case 4: {
            // One quotient in four plays a failed download: byte 4 passes false, byte 10 passes
            // true.
            auto px = FacebookManager::PictureFromReply((pick / 6) % 4 != 0, body);
            if (px) {
                fuzz::Require(px->width > 0 && px->height > 0 &&
                                  px->width <= FacebookManager::kMaxPhotoSide &&
                                  px->height <= FacebookManager::kMaxPhotoSide,
                              "a picture within the limits");
                // The cast comes first so the product is computed in size_t. Four bytes a pixel: a
                // 2x3 picture needs 24.
                fuzz::Require(px->rgba.size() == size_t(px->width) * px->height * 4,
                              "all its pixels");
            }
            break;
        }
        default:
            // The profile and friend list replies, through the login that asks for them.
            game.social->ok = (pick / 6) % 4 != 0;
            // Body and ok must be set before UpdateLoginStatus, because the fake client answers
            // within the call.
            game.social->body = body;
            game.facebook->friends.clear();
            game.facebook->UpdateLoginStatus();
            break;
    }
    // Work that a handler put off to the next frame runs now, so a crash there is recorded against
    // the input that caused it.
    game.engine->RunFrames(1);
    return 0;
}
