// The menu's leaderboard page as a player meets it: opened by its tab, ranked from the
// service's reply, refetched while empty, switched to everyone, inviting, and pictures.

#include "online/GUI_Leaderboard.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>

#include "online/FacebookManager.h"
#include "platform/net/WebClient.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenSpace.h"
#include "run/GUI_Unlock.h"
#include "support/OnlineFixture.h"
#include "support/WindowGame.h"

namespace {
// Friends' times are asked for by user id; everyone's come from the other address. Requests are
// counted per address, which tells the two modes apart.
const char* kScores = "/vialcaster/mobile_api/getallscoresofuserids.php";
const char* kTop = "/vialcaster/mobile_api/gettopscores.php";
const char* kPage = "Canvas/Hub/Pages/Ranks/Leaderboard";

// The texts of a row as the page shows them. The time stays a string, so "50", "50.0" and "50.00"
// differ here although they rank as equal. The defaulted comparison lets whole lists be compared.
struct Row {
    std::string rank, name, time;
    bool operator==(const Row&) const = default;
};
// Lets a failed comparison print readable rows. It has to be in Row's namespace for the test
// framework to find it.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.rank << " " << r.name << " " << r.time << "}";
}

// Returns the bytes of a PNG file of the given size, or an empty string if it cannot be written.
// Plain pictures have 200 in every byte, alpha included. Noise hardly compresses, which makes a
// large file, and the fixed seed gives the same one in each run.
std::string Png(int w, int h, const TempDir& dir, bool noise = false) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 200);
    std::mt19937 rng(5);
    if (noise)
        for (auto& b : px)
            b = static_cast<uint8_t>(rng());
    // Later calls overwrite the same file, so its bytes are read back before returning.
    std::string path = dir.path() + "/pic.png", err;
    if (!WritePng(path, px, w, h, err)) return {};
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
}  // namespace

class LeaderboardTest : public OnlineFixture {
protected:
    // Boots logged in (the offer accepted, the code approved) with friends Uma and Vic mapped.
    void StartLoggedIn() {
        service = std::make_unique<FakeService>(cert);
        StartWithRecord(777, service->server.host(), cert.certFile, "OK");
        ASSERT_TRUE(BootOnline());
        ASSERT_EQ(engine->activeSceneName(), "Menu");
        // Rows need the account ids as well as the friends. Vic's 9 is the last to be filled in,
        // so waiting for it covers the rest.
        ASSERT_TRUE(Pump([] {
            auto* fb = FacebookManager::instance;
            return fb && fb->friends.size() == 3 && fb->friends[2].user_id == 9;
        }));
    }
    bool Pump(const std::function<bool()>& pred, double seconds = 8) {
        return PumpUntil(*engine, pred, seconds, &frames);
    }
    // Returns whether the tap landed. The extra frame lets the page react before the caller looks
    // at it.
    bool OpenTab(const char* tab) {
        bool ok = Tap(*engine, engine->Find(std::string("Canvas/Hub/Tabs/Tab") + tab));
        engine->RunFrames(1);
        return ok;
    }
    Entity* Part(const std::string& path) { return engine->Find(std::string(kPage) + "/" + path); }
    // False for a part that does not exist and for one whose parent is hidden, so a false result
    // alone does not prove that the part is there.
    bool Shown(const std::string& path) {
        Entity* e = Part(path);
        return e && e->activeInHierarchy();
    }
    // The rows of a world's list in the order they are laid out.
    std::vector<Row> Rows(const char* world) {
        // A missing list gives no rows instead of a failure, so this can be polled while the page
        // is loading. Hidden children and those without a ranking entry are left out.
        std::vector<Row> out;
        Entity* list = Part(std::string("Panel/") + world + "/List");
        if (!list) return out;
        for (Entity* child : list->transform().children()) {
            auto* r = child->GetComponent<GUI_RankingEntry>();
            if (!r || !child->activeSelf()) continue;
            out.push_back({r->textRanking->text, r->textName->text, r->textTime->text});
        }
        return out;
    }
    // Finds the first row with that name, hidden ones included, or null. The list itself must
    // exist, so wait for Rows to report something first.
    GUI_RankingEntry* RowOf(const char* world, const std::string& name) {
        Entity* list = Part(std::string("Panel/") + world + "/List");
        for (Entity* child : list->transform().children())
            if (auto* r = child->GetComponent<GUI_RankingEntry>(); r && r->textName->text == name)
                return r;
        return nullptr;
    }
    void TearDown() override {
        engine.reset();  // its renderer's textures go while the window's GL context is there
        window.reset();
        OnlineFixture::TearDown();
        // Screen size and environment are shared by the whole process. Both are put back so that
        // later tests do not inherit a window's settings.
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
        unsetenv("SDL_VIDEODRIVER");
    }
    std::unique_ptr<FakeService> service;
    std::unique_ptr<Window> window;  // for the tests that look at the drawn page
};

TEST_F(LeaderboardTest, EachWorldRanksByFastestTimeWithTiesInArrivalOrderAndUnknownIdsDropped) {
    StartLoggedIn();
    // Every world gets the same reply here; each fetch names its world.
    service->SetScriptReply("getallscoresofuserids.php",
                            R"({"data":[{"id":8,"time":"95.3"},{"id":7,"time":"88"},)"
                            R"({"id":42,"time":"1"},{"id":9,"time":"120.5"}]})");
    ASSERT_TRUE(OpenTab("Ranks"));
    // Sent as Uma 95.3, Tess 88, id 42 and Vic 120.5. The stranger's time of 1 would come first,
    // but the row is dropped before ranks are given, so Tess gets rank 1.
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 3; }));
    EXPECT_EQ(Rows("Grand_Garden"),
              (std::vector<Row>{{"1", "Tess", "88"}, {"2", "Uma", "95.3"}, {"3", "Vic", "120.5"}}));
    EXPECT_TRUE(log->Contains("targetUserID not found = 42"));
    auto card = [&](const char* name) {
        return RowOf("Grand_Garden", name)->GetComponent<Image>()->color;
    };
    EXPECT_NE(card("Tess"), card("Uma")) << "the player's own row stands out";
    EXPECT_EQ(card("Uma"), card("Vic"));
    ASSERT_TRUE(Pump([&] { return Rows("Kindled_Kitchen").size() == 3; }));
    auto sent = service->server.ReceivedAt(kScores);
    // One request per world, both asking for the same three players.
    ASSERT_EQ(sent.size(), 2u);
    std::vector<std::string> bodies{sent[0].body, sent[1].body};
    // The two requests may arrive in either order, so they are sorted before comparing.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"user_id=7%2C8%2C9&world_name=Grand_Garden",
                                                "user_id=7%2C8%2C9&world_name=Kindled_Kitchen"}));

    // Equal times keep the order the service sent them in, whatever their text.
    service->SetScriptReply("getallscoresofuserids.php",
                            R"({"data":[{"id":9,"time":"50"},{"id":7,"time":50.0},)"
                            R"({"id":8,"time":"40"},{"id":7,"time":"50.00"}]})");
    // Everyone and straight back to friends: the lists are fetched again, and the answer to
    // the abandoned request is dropped when it comes.
    ASSERT_TRUE(Tap(*engine, Part("ButtonRankFilter")));
    ASSERT_TRUE(Tap(*engine, Part("ButtonRankFilter")));
    // Two requests from the opening and two from the return to friends make four. With nothing
    // left in flight, the abandoned answers for everyone have come in too and must not have
    // changed the rows.
    ASSERT_TRUE(Pump([&] {
        return service->server.ArrivedAt(kScores) == 4 && Rows("Kindled_Kitchen").size() == 4 &&
               WebClient::Current()->inFlight() == 0;
    }));
    // Uma's 40 leads. The other three are equal at 50 and stay as sent: Vic, then Tess twice. Each
    // time keeps its own text, whether it came as a string or as a number, and a player may appear
    // more than once.
    EXPECT_EQ(Rows("Kindled_Kitchen"), (std::vector<Row>{{"1", "Uma", "40"},
                                                         {"2", "Vic", "50"},
                                                         {"3", "Tess", "50.0"},
                                                         {"4", "Tess", "50.00"}}));
}

TEST_F(LeaderboardTest, AnEmptyListIsFetchedAgainOnTheNextOpeningAndAFullOneIsKept) {
    StartLoggedIn();
    struct Case {
        const char* reply;
        size_t rows;
    } replies[] = {{R"({"data":[]})", 0},
                   {R"({"data":[{"id":42,"time":"3"}]})", 0},
                   {R"({"data":"nonsense"})", 0},
                   // 2^32 + 8 read as an int would be friend 8.
                   {R"({"data":[{"id":4294967304,"time":"3"}]})", 0},
                   {R"({"data":[{"id":8,"time":"61"}]})", 1}};
    size_t opened = 0;
    for (const auto& c : replies) {
        SCOPED_TRACE(c.reply);
        service->SetScriptReply("getallscoresofuserids.php", c.reply);
        // Going to another tab and back is what counts as an opening.
        ASSERT_TRUE(OpenTab("Battle"));
        ASSERT_TRUE(OpenTab("Ranks"));
        ++opened;
        ASSERT_TRUE(Pump([&] {
            // Two worlds are fetched for each opening, so the total after the third is 6.
            return service->server.ArrivedAt(kScores) == 2 * opened &&
                   WebClient::Current()->inFlight() == 0;
        }));
        EXPECT_EQ(Rows("Grand_Garden").size(), c.rows);
        // The label for an empty list shows exactly when there are no rows, also after a malformed
        // reply.
        EXPECT_EQ(Shown("Panel/Grand_Garden/Empty/Label"), c.rows == 0);
    }
    // Loaded now: another opening asks for nothing and keeps the row.
    ASSERT_TRUE(OpenTab("Battle"));
    ASSERT_TRUE(OpenTab("Ranks"));
    // The condition never holds, so this just runs half a second of frames, in which a needless
    // request would be counted.
    Pump([] { return false; }, 0.5);
    EXPECT_EQ(service->server.ArrivedAt(kScores), 2 * opened);
    EXPECT_EQ(Rows("Grand_Garden"), (std::vector<Row>{{"1", "Uma", "61"}}));
}

TEST_F(LeaderboardTest, TheRankFilterSwitchesBetweenFriendsAndEveryone) {
    StartLoggedIn();
    service->SetScriptReply("getallscoresofuserids.php", R"({"data":[{"id":8,"time":"70"}]})");
    // These entries bring their own names, because someone like Zed is not among the friends and
    // could not be looked up by id.
    service->SetScriptReply(
        "gettopscores.php",
        R"({"data":[{"id":31,"time":"12.5","username":"Zed","facebook_user_id":"2031"},)"
        R"({"id":8,"time":"70","username":"Uma","facebook_user_id":"1002"}]})");
    ASSERT_TRUE(OpenTab("Ranks"));
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 1; }));
    Text* label = Part("ButtonRankFilter/Label")->GetComponent<Text>();
    EXPECT_EQ(label->text, "Showing: friends");

    ASSERT_TRUE(Tap(*engine, Part("ButtonRankFilter")));
    EXPECT_EQ(label->text, "Showing: everyone");
    // The replies differ in length, two rows against one, so the row count shows which list is on
    // the page.
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 2; }));
    EXPECT_EQ(Rows("Grand_Garden"), (std::vector<Row>{{"1", "Zed", "12.5"}, {"2", "Uma", "70"}}));
    auto top = service->server.ReceivedAt(kTop);
    // One request per world here as well, authorised with the session token.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].authorization, "Bearer sess-SECRET");

    ASSERT_TRUE(Tap(*engine, Part("ButtonRankFilter")));
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 1; }));
    EXPECT_EQ(Rows("Grand_Garden"), (std::vector<Row>{{"1", "Uma", "70"}}));
}

TEST_F(LeaderboardTest, AnInvitationSentShowsTheNoticeAndOneCancelledShowsNothing) {
    struct Case {
        const char* answer;
        bool sent;
    } cases[] = {{"Send", true}, {"Cancel", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        store = MakeMemorySettingsStore();
        StartLoggedIn();
        ASSERT_TRUE(OpenTab("Ranks"));
        ASSERT_TRUE(Tap(*engine, Part("ButtonInviteFriend")));
        engine->RunFrames(1);
        ASSERT_TRUE(TapDialogButton(*engine, c.answer));
        auto* notice = engine->FindObjectOfType<GUI_Menu_UnlockNotice>(true);
        ASSERT_NE(notice, nullptr);
        // A sent invitation is waited for. For a cancelled one there is nothing to wait for, so
        // half a second passes in which a wrong notice could appear.
        if (c.sent) {
            ASSERT_TRUE(Pump([&] { return notice->isShown(); }));
        } else {
            Pump([] { return false; }, 0.5);
        }
        EXPECT_EQ(notice->isShown(), c.sent);
        if (c.sent) {
            EXPECT_FALSE(notice->imageIcon->entity().activeSelf()) << "no blank picture";
            EXPECT_EQ(notice->textHeader->text, "Invite Sent");
            EXPECT_EQ(notice->textBody->text, "Your game invitation has been sent successfully!");
        }
        auto sent = service->server.ReceivedAt("/vialcaster/social/apprequests");
        // Cancelling must not reach the service at all; sending reaches it exactly once.
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0].body,
                      "message=Try%20out%20this%20interesting%20spell-mixing%20action%20game%21"
                      "&title=Vialcaster%20Friend%20Request&filters=app_non_users&data=");
        }
    }
}

TEST_F(LeaderboardTest, ASharePostsThePlayersTimesAndTheNoticeTellsWhetherItWentOut) {
    // A refusal by the service still means one request and a notice, of failure. A cancelled share
    // has neither, just a line in the log.
    struct Case {
        const char* answer;
        int status;
        const char* header;  // of the notice; none for a cancelled share
        const char* logged;
    } cases[] = {{"Share", 200, "Link Shared", "1001_5"},
                 {"Share", 503, "Share Failed", "ShareLink Error: "},
                 {"Cancel", 200, nullptr, "ShareLink Error: cancelled"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + std::to_string(c.status));
        store = MakeMemorySettingsStore();
        StartLoggedIn();
        service->feedStatus = c.status;
        service->SetScriptReply("getallscoresofuserids.php",
                                R"({"data":[{"id":8,"time":"70"},{"id":7,"time":"88.5"}]})");
        ASSERT_TRUE(OpenTab("Ranks"));
        // The shared text is made from the times on the page, so both lists should be there before
        // the button is tapped; Kindled_Kitchen stands for the pair.
        ASSERT_TRUE(Pump([&] { return Rows("Kindled_Kitchen").size() == 2; }));
        ASSERT_TRUE(Tap(*engine, Part("ButtonShare")));
        engine->RunFrames(1);
        auto* dialog = GUI_MessageManager::instance;
        ASSERT_TRUE(dialog && dialog->isShown());
        EXPECT_EQ(dialog->header->text, "Share on Vialcaster ID");
        ASSERT_TRUE(TapDialogButton(*engine, c.answer));
        auto* notice = engine->FindObjectOfType<GUI_Menu_UnlockNotice>(true);
        ASSERT_NE(notice, nullptr);
        // Waits for the log because that is the one sign common to the three outcomes; a cancelled
        // share shows no notice. One more frame then lets a notice come up.
        ASSERT_TRUE(Pump([&] { return log->Contains(c.logged); }));
        engine->RunFrames(1);
        EXPECT_EQ(notice->isShown(), c.header != nullptr);
        if (c.header) {
            EXPECT_EQ(notice->textHeader->text, c.header);
        }
        auto sent = service->server.ReceivedAt("/vialcaster/social/me/feed");
        ASSERT_EQ(sent.size(), c.header ? 1u : 0u);
        if (!sent.empty()) {
            std::string host = service->server.host();
            // The host includes a port, and its colon is percent-encoded in the body. Without a
            // colon in the host, replace would throw.
            host.replace(host.find(':'), 1, "%3A");
            // The post goes to the provider, so it carries the provider's token and not the
            // session token used for the scores.
            EXPECT_EQ(sent[0].authorization, "Bearer tok-SECRET");
            // The text quotes the player's own 88.5 and not Uma's faster 70. Both worlds show the
            // same time because they got the same reply.
            EXPECT_EQ(sent[0].body,
                      "link=https%3A%2F%2F" + host +
                          "%2Fvialcaster%2F&name=Vialcaster&description=My%20fastest%20clears%20"
                          "in%20Vialcaster%3A%20Grand%20Garden%2088.5%20s%2C%20Kindled%20Kitchen"
                          "%2088.5%20s.%20Can%20you%20beat%20them%3F&picture=");
        }
    }
}

TEST_F(LeaderboardTest, APictureShowsInItsRowAndABrokenOrOversizedOneLeavesTheRowAsItWas) {
    // Set up by hand instead of through StartLoggedIn, because the fourth friend and the pictures
    // must be in place before the boot logs in.
    service = std::make_unique<FakeService>(cert);
    service->friendsReply = R"({"data":[{"id":"1002","name":"Uma"},{"id":"1003","name":"Vic"},)"
                            R"({"id":"1004","name":"Wes"}]})";
    service->idsReply = R"({"user_ids":[7,8,9,10]})";
    {
        // The server answers while the test runs, so the picture table is changed under its lock.
        // The block releases it before the boot.
        std::lock_guard<std::mutex> lock(service->repliesMutex);
        service->pictures["1001"] = Png(8, 6, dir);
        // Begins with a genuine PNG signature, so a look at the first bytes would accept it; the
        // decoding has to fail.
        service->pictures["1002"] = "\x89PNG\r\n\x1a\n but not really";
        service->pictures["1003"] = Png(1100, 4, dir);         // wider than allowed
        service->pictures["1004"] = Png(400, 400, dir, true);  // over the byte limit
        // Makes sure the noise really exceeds the limit. Otherwise Wes's picture could be accepted
        // and the case would test nothing.
        ASSERT_GT(service->pictures["1004"].size(), FacebookManager::kMaxPhotoBytes);
    }
    service->SetScriptReply("getallscoresofuserids.php",
                            R"({"data":[{"id":7,"time":"1"},{"id":8,"time":"2"},)"
                            R"({"id":9,"time":"3"},{"id":10,"time":"4"}]})");
    StartWithRecord(777, service->server.host(), cert.certFile, "OK");
    ASSERT_TRUE(BootOnline());
    ASSERT_TRUE(Pump([] {
        auto* fb = FacebookManager::instance;
        return fb && fb->friends.size() == 4 && fb->friends[3].user_id == 10;
    }));
    ASSERT_TRUE(OpenTab("Ranks"));
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 4; }));
    ASSERT_TRUE(
        Pump([&] { return service->server.ArrivedAt("/vialcaster/social/1004/picture") >= 1; }));
    // Uma's picture cannot be decoded, so her row gives the designed colour that the refused rows
    // are compared with below.
    Color designed = RowOf("Grand_Garden", "Uma")->icon->color;
    ASSERT_TRUE(Pump([&] { return RowOf("Grand_Garden", "Tess")->icon->pixels != nullptr; }));
    // More time for the refused pictures to arrive, so that their absence is a result and not just
    // a matter of being early.
    Pump([] { return false; }, 0.5);
    const ImagePixels& pic = *RowOf("Grand_Garden", "Tess")->icon->pixels;
    EXPECT_EQ(pic.width, 8);
    EXPECT_EQ(pic.height, 6);
    // The first byte of the plain picture, unchanged by the way through file, server and decoder.
    EXPECT_EQ(pic.rgba[0], 200);
    for (const char* name : {"Uma", "Vic", "Wes"}) {
        SCOPED_TRACE(name);
        GUI_RankingEntry* row = RowOf("Grand_Garden", name);
        EXPECT_EQ(row->icon->pixels, nullptr);
        EXPECT_EQ(row->icon->color, designed);
    }

    // Drawn in a window too, where the picture that arrived is a texture of its own.
    std::string noWindow;
    window = OpenOffscreenWindow(noWindow);
    RenderSystem* renderer =
        window ? engine->AddSystem(CreateRenderer(*window, noWindow)) : nullptr;
    // Skips just the drawn part where no window can be opened. The checks above have already run,
    // and a failure among them still counts.
    if (!renderer) GTEST_SKIP() << "no offscreen OpenGL window here: " << noWindow;
    window->PumpEvents(*engine);
    {
        [[maybe_unused]] WindowDriverAllocations driver;  // what it compiles for the draws
        engine->RunFrames(2);
    }
    // One texture for every list's row of Tess; the refused pictures have none.
    EXPECT_EQ(renderer->stats().pictureTextures, 2);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(window->ReadPixels(rgba, w, h));
    // Reads the red, green and blue drawn at the middle of a row's picture.
    auto centre = [&](const char* name) -> std::array<int, 3> {
        Vector2 c = ScreenSpace::DrawnRect(RowOf("Grand_Garden", name)->icon->entity())->center();
        // Checked before indexing, since a row outside the window would read beyond the pixel
        // buffer. The empty result then goes with a failure that names the row.
        if (c.x < 0 || c.y < 0 || c.x >= float(w) || c.y >= float(h)) {
            ADD_FAILURE() << name << "'s picture is off the screen";
            return {};
        }
        // The pixel rows run opposite to the screen's y, so y is turned over: with h = 100, y = 0
        // reads row 99. Each pixel takes four bytes.
        size_t i = (size_t(h - 1 - int(c.y)) * size_t(w) + size_t(c.x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    // Tess's picture is light grey (a little see-through); the designed square is dark blue.
    for (int channel : centre("Tess"))
        EXPECT_GT(channel, 150);
    for (int channel : centre("Uma"))
        EXPECT_LT(channel, 110);
}

TEST_F(LeaderboardTest, WithoutALoginOnlyTheLoginButtonShowsAndLoggingInFromItBringsTheLists) {
    service = std::make_unique<FakeService>(cert);
    StartWithRecord(777, service->server.host(), cert.certFile, "No");
    // Set before the boot, so the lists can load as soon as the login succeeds.
    service->SetScriptReply("getallscoresofuserids.php", R"({"data":[{"id":7,"time":"33"}]})");
    ASSERT_TRUE(BootOnline());
    ASSERT_EQ(engine->activeSceneName(), "Menu");
    ASSERT_TRUE(OpenTab("Ranks"));
    EXPECT_TRUE(Shown("ButtonLogin"));
    for (const char* part : {"Panel", "ButtonRankFilter", "ButtonInviteFriend"})
        EXPECT_FALSE(Shown(part)) << part;
    // The button names the network from the settings, here the default one of the setup.
    EXPECT_EQ(Part("ButtonLogin/Label")->GetComponent<Text>()->text, "Login Vialcaster ID");

    ASSERT_TRUE(Tap(*engine, Part("ButtonLogin")));
    ASSERT_TRUE(Pump([] {
        auto* d = GUI_MessageManager::instance;
        return d && d->isShown() && d->header->text == "Vialcaster ID sign-in";
    }));
    // The sign-in is approved without a tap in the dialog. The tab is not opened again either: the
    // page has to swap the button for its lists by itself.
    ASSERT_TRUE(Pump([&] { return Shown("Panel"); }));
    EXPECT_FALSE(Shown("ButtonLogin"));
    EXPECT_TRUE(Shown("ButtonRankFilter"));
    EXPECT_TRUE(Shown("ButtonInviteFriend"));
    ASSERT_TRUE(Pump([&] { return Rows("Grand_Garden").size() == 1; }));
    // The friends' list includes the player, so even a single time of Tess's own makes a ranking.
    EXPECT_EQ(Rows("Grand_Garden"), (std::vector<Row>{{"1", "Tess", "33"}}));
}
