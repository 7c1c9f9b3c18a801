/*
 * Plays through the special events of a room, from touching the object to the change in the hero's
 * statistics. A touch opens the offer dialog, a button declines, accepts or starts a video, the
 * dialog turns to a good or bad reply, and confirming that reply applies the result and lifts the
 * pause. The tests drive this through the dialog's real buttons and read its stage and the static
 * values of AppManager. A touch needs at least one frame before the offer is up.
 */
#include <gtest/gtest.h>

#include "app/AutoplayTalk.h"
#include "enemies/GUI_SpecialEvent.h"
#include "enemies/SpecialEventsManager.h"
#include "online/AdvertisementManager.h"
#include "platform/sdk/AdsSdk.h"
#include "support/RunFixture.h"

namespace {

// The real event templates and the real offer dialog of the "Game" scene, in a test room.
class RoomEventTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        EnterRoom(1);
        // Looked up only after the room is entered. Tests that enter a room again fetch the dialog
        // anew, because the old pointer may belong to the room before.
        dialog = engine->FindObjectOfType<GUI_SpecialEvent>();
        ASSERT_NE(dialog, nullptr);
        AppManager::playerCurrentDodgeChance = 0;
        AppManager::passiveBuffCollisionDamageReduction = 0;
    }

    void Stats(int maxHealth, int health) {
        AppManager::playerCurrentMaxHealth = maxHealth;
        AppManager::playerCurrentHealth = health;
        engine->RunFrames(1);
    }

    Obstacle_Event* Place(const std::string& event) {
        Entity* e = Instantiate("templates/events/" + event, Vector3{0, 0, 30});
        return e ? e->GetComponent<Obstacle_Event>() : nullptr;
    }

    // Touches the object, lets the dialog open and presses the button calling `op`.
    void TouchAndPress(Obstacle_Event& ev, const char* op, int readingFrames = 5) {
        ev.OnPlayerEnter(Hero());
        engine->RunFrames(readingFrames);
        ASSERT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Offer);
        Button* b = ButtonCalling(dialog->panelChoice.get(), op);
        ASSERT_NE(b, nullptr) << op;
        b->Click();
    }

    // Accepts the offer, forces the draw and confirms the shown reply.
    void AcceptWith(Obstacle_Event& ev, bool good) {
        TouchAndPress(ev, "DoSelectYes");
        ASSERT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Turning);
        // Replies with the given result at once, without waiting for the turning animation or
        // leaving the result to chance. Nothing is applied until the confirm button is clicked,
        // and that button sits in the main panel, not in the choice panel.
        dialog->ShowReply(good);
        Button* confirm = ButtonCalling(dialog->panelMain.get(), "DoConfirmEventResult");
        ASSERT_NE(confirm, nullptr);
        confirm->Click();
    }

    // Videos end as `answer` says, after 0.2 s.
    void Videos(const std::string& answer) {
        auto sdk =
            std::make_shared<LocalAdsSdk>(Json{{"rewardedAnswer", answer}, {"videoSeconds", 0.2}});
        sdk->AddListener(AdvertisementManager::instance);
        sdk->Initialize("test", true);
        Services::SetAds(sdk);
    }

    int Played(const std::string& clip) const {
        int n = 0;
        for (const auto& p : audio->played())
            n += p.clip == clip;
        return n;
    }

    GUI_SpecialEvent* dialog = nullptr;
};

// The amounts follow from the rows: good meat lifts the maximum from 150 to 165 and fills the
// health, a good statue adds the 30 gained in maximum to the health as well, 100 to 130. Bad meat
// lowers the maximum to 120; the 30 too many are taken as a hit, so a dodge leaves the health at
// 150, above the maximum. The bad statue cuts it to 120 even at a dodge chance of 100.
TEST_F(RoomEventTest, EveryResultChangesTheRunStatisticsAsItsTemplateSays) {
    using A = AppManager;
    struct Case {
        const char* event;
        bool good;
        int maxHealth, health, dodge;
        int wantMax, wantHealth;
    };
    const Case cases[] = {
        {"meat", true, 150, 40, 0, 165, 165},
        {"meat", false, 150, 150, 100, 120, 150},  // the excess hit is dodged
        {"meat", false, 150, 150, 0, 120, 120},
        {"statue", true, 150, 100, 0, 180, 130},
        {"statue", false, 150, 150, 100, 120, 120},  // cannot be dodged
        {"wine", true, 100, 100, 0, 150, 150},
        {"wine", false, 100, 100, 0, 50, 50},
        {"fountain", true, 100, 10, 0, 100, 50},
        {"fountain", false, 100, 10, 0, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.good ? " good" : " bad"));
        // A fresh room for each row, so that no event object or open dialog of the last one is
        // left over.
        EnterRoom(1);
        dialog = engine->FindObjectOfType<GUI_SpecialEvent>();
        A::playerCurrentDodgeChance = static_cast<float>(c.dodge);
        // Only the wine rows look at the speed: from 5 it goes to 5.5 or 4.5, a tenth either way.
        A::playerCurrentMovementSpeed = 5;
        Stats(c.maxHealth, c.health);
        Obstacle_Event* ev = Place(c.event);
        ASSERT_NE(ev, nullptr);
        AcceptWith(*ev, c.good);
        EXPECT_EQ(A::playerCurrentMaxHealth, c.wantMax);
        EXPECT_EQ(A::playerCurrentHealth, c.wantHealth);
        EXPECT_FALSE(A::isGamePaused);
        if (std::string(c.event) == "wine") {
            EXPECT_FLOAT_EQ(A::playerCurrentMovementSpeed, c.good ? 5.5f : 4.5f);
        }
    }
}

// The fairy adds or takes 300 damage. Taking it from 200 would give -100, so the result is held at
// 1, while 500 goes to a plain 200. The cage changes only the interval, from 1 to 0.7 or 1.3,
// which is compared with a small tolerance because it is a float.
TEST_F(RoomEventTest, AttackResultsAndTheFairysFloorOfOne) {
    using A = AppManager;
    struct Case {
        const char* event;
        bool good;
        int damage;
        float interval;
        int wantDamage;
        float wantInterval;
    };
    const Case cases[] = {
        {"fairy", true, 100, 1, 400, 1},    {"fairy", false, 200, 1, 1, 1},
        {"fairy", false, 500, 1, 200, 1},   {"cage", true, 100, 1, 100, 0.7f},
        {"cage", false, 100, 1, 100, 1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.good ? " good" : " bad"));
        EnterRoom(1);
        dialog = engine->FindObjectOfType<GUI_SpecialEvent>();
        A::playerCurrentAttackDamage = c.damage;
        A::playerCurrentAttackInterval = c.interval;
        Obstacle_Event* ev = Place(c.event);
        ASSERT_NE(ev, nullptr);
        AcceptWith(*ev, c.good);
        EXPECT_EQ(A::playerCurrentAttackDamage, c.wantDamage);
        EXPECT_NEAR(A::playerCurrentAttackInterval, c.wantInterval, 1e-5f);
    }
}

TEST_F(RoomEventTest, GoodAndBadResultsShowTheirSoundAndTheFountainsBadLuckIsSilent) {
    Obstacle_Event* fairy = Place("fairy");
    AcceptWith(*fairy, true);
    EXPECT_EQ(Played("SFX_BUFF"), 1);
    EXPECT_TRUE(log->Contains("Fairy attackdamage = +300"));

    EnterRoom(1);
    dialog = engine->FindObjectOfType<GUI_SpecialEvent>();
    Obstacle_Event* fountain = Place("fountain");
    TouchAndPress(*fountain, "DoSelectYes");
    dialog->ShowReply(false);
    EXPECT_EQ(dialog->resultIcon->sprite.id, dialog->iconNeutral.id);
    EXPECT_EQ(dialog->eventStory->text, fountain->specialEvent.badReply);
    // Counted after the reply is shown, so that only a sound started by the confirm click would
    // make a difference.
    size_t before = audio->played().size();
    ButtonCalling(dialog->panelMain.get(), "DoConfirmEventResult")->Click();
    EXPECT_EQ(audio->played().size(), before);
}

TEST_F(RoomEventTest, DecliningAndAnUnfinishedVideoChangeNothingAndLiftThePause) {
    using A = AppManager;
    for (const char* answer : {"", "skipped", "failed"}) {
        SCOPED_TRACE(answer);
        EnterRoom(1);
        dialog = engine->FindObjectOfType<GUI_SpecialEvent>();
        Stats(100, 60);
        A::playerCurrentAttackDamage = 100;
        Obstacle_Event* ev = Place("fairy");
        // The round without a video answer presses No; the other two accept with a video that ends
        // without being finished. All three have to arrive at the same state.
        if (*answer == 0) {
            TouchAndPress(*ev, "DoSelectNo");
        } else {
            Videos(answer);
            TouchAndPress(*ev, "DoSelectYesWithAds");
            EXPECT_TRUE(A::isGamePaused);
            // The video lasts 0.2 s, so the limit of 5 is reached only if the dialog never leaves
            // the video stage.
            engine->RunUntil([&] { return dialog->stage() != GUI_SpecialEvent::Stage::Video; }, 5);
        }
        EXPECT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Hidden);
        EXPECT_FALSE(A::isGamePaused);
        EXPECT_EQ(A::playerCurrentAttackDamage, 100);
        EXPECT_EQ(A::playerCurrentHealth, 60);
        // The object was used up: a second touch offers nothing.
        ev->OnPlayerEnter(Hero());
        engine->RunFrames(2);
        EXPECT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Hidden);
        EXPECT_FALSE(A::isGamePaused);
    }
}

TEST_F(RoomEventTest, AFinishedVideoAlwaysWinsAndPlainOffersWinAboutHalfTheTime) {
    Videos("finished");
    Obstacle_Event* ev = Place("fairy");
    TouchAndPress(*ev, "DoSelectYesWithAds");
    // The dialog's own animation turns it to the reply.
    ASSERT_TRUE(
        engine->RunUntil([&] { return dialog->stage() == GUI_SpecialEvent::Stage::Reply; }, 5));
    EXPECT_EQ(dialog->eventResult(), GUI_SpecialEvent::EventResult::Good);

    int good = 0;
    // With even odds 400 offers give about 200 good ones with a standard deviation of 10. The
    // bounds of 160 and 240 lie four deviations out, so chance alone hardly ever breaks them.
    const int offers = 400;
    for (int i = 0; i < offers; ++i) {
        // Opens the dialog directly for each offer, as the event object would serve only once.
        // ShowReply without an argument makes the draw itself.
        dialog->DoActivate();
        dialog->DoSelectYes();
        dialog->ShowReply();
        good += dialog->eventResult() == GUI_SpecialEvent::EventResult::Good;
    }
    EXPECT_GT(good, offers * 4 / 10);
    EXPECT_LT(good, offers * 6 / 10);
}

TEST_F(RoomEventTest, AYesInTheFrameTheOfferOpensStillGetsItsReply) {
    Obstacle_Event* ev = Place("fairy");
    // A single frame is run before the press, so the dialog has only just opened. The reply must
    // then come from its own animation within 60 frames, as ShowReply is not called here.
    TouchAndPress(*ev, "DoSelectYes", 1);
    engine->RunFrames(60);
    EXPECT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Reply);
    ButtonCalling(dialog->panelMain.get(), "DoConfirmEventResult")->Click();
    EXPECT_FALSE(AppManager::isGamePaused);
}

TEST_F(RoomEventTest, TheBonfireHealsOnTouchWithoutADialog) {
    Stats(200, 100);
    Obstacle_Event* ev = Place("bonfire");
    // The touch alone heals, from 100 to 120. The second touch changes nothing, so the bonfire is
    // used up after one.
    ev->OnPlayerEnter(Hero());
    engine->RunFrames(2);
    EXPECT_EQ(AppManager::playerCurrentHealth, 120);
    EXPECT_EQ(dialog->stage(), GUI_SpecialEvent::Stage::Hidden);
    EXPECT_FALSE(AppManager::isGamePaused);
    ev->OnPlayerEnter(Hero());
    EXPECT_EQ(AppManager::playerCurrentHealth, 120);
}

TEST_F(RoomEventTest, EnteringAnEventRoomCountsAsClearingIt) {
    TemplateLibrary::Get().Define("test/room_event", Room(0, false));
    // Changes the loaded world in place. Both the basic event level and the special list name the
    // same test room, so it makes no difference which of them the room is taken from.
    World& w = GameDataManager::instance->worldLevelsData->worldList[0];
    w.roomType = {RoomType::Normal, RoomType::Event, RoomType::Normal};
    w.basicEventLevel = {true, RoomType::Event, "test/room_event"};
    w.specialEventLevelList = {{true, RoomType::Event, "test/room_event"}};
    EnterRoom(1);
    EXPECT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Event);
    // Index 1 is the event room, the middle of the three types. The index already reads 2 after
    // entering, without a fight or a touch: the room counts as cleared from the start.
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 2);
}

}  // namespace
