/*
 * Checks how talk halts the game and lets it go on again, for cutscene lines, story dialogs,
 * friend unlocks and boss introductions. A story is started by the StoryFriendManager, by a
 * touched figure or by a boss, and is typed out in GUI_Story. The press after its last message
 * closes it; a friend's story then unlocks the friend and, if there is an unlock message,
 * GUI_Unlock shows it before the callback runs. Typing goes on at time scale 0, so the tests move
 * time by frames and not by game time.
 */
#include <gtest/gtest.h>

#include "app/AutoplayTalk.h"
#include "meta/StoryFriendManager.h"
#include "platform/anim/Animator.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiPointer.h"
#include "player/Player_Attack.h"
#include "run/Cutscene.h"
#include "run/Cutscene_StoryFriend.h"
#include "run/GUI_Story.h"
#include "run/GUI_Unlock.h"
#include "support/RunFixture.h"

namespace {

// Cutscenes, the story dialog with its typewriter, friend figures, unlocks and boss
// introductions, in the real "Game" scene with its real dialogs.
class TalkTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        EnterRoom(0);
        // The dialogs belong to the scene, so they can be looked up only after the room has been
        // entered. Entering another room later makes a new lookup necessary.
        story = engine->FindObjectOfType<GUI_Story>();
        unlock = engine->FindObjectOfType<GUI_Unlock>();
        ASSERT_NE(story, nullptr);
        ASSERT_NE(unlock, nullptr);
    }

    // Rounds to the nearest frame at 60 a second, so that a product such as 1.1 * 60 cannot lose a
    // frame to floating-point error.
    void RunFor(double seconds) { engine->RunFrames(static_cast<int>(std::lround(seconds * 60))); }

    // Adds to the table that the game itself reads, so it must run before the story is asked for.
    // An empty unlockMessage stands for a friend who is unlocked without the unlock dialog.
    static void AddFriend(const std::string& id, std::vector<std::string> story,
                          const std::string& unlockMessage) {
        StoryFriend f;
        f.friend_id = id;
        f.friendName = "Friend " + id;
        f.messagesStory = std::move(story);
        f.messageUnlock = unlockMessage;
        GameDataManager::instance->storyFriendData->storyFriendList.push_back(f);
    }

    static bool Unlocked(const std::string& id) { return IsFriendUnlocked(id); }

    // The story dialog's button, as a finger presses it.
    void PressStory() { ButtonCalling(story->panelMain.get(), "DoShowNextStoryMessage")->Click(); }

    // The clip of the last looping music started.
    std::string Music() const {
        // The list is in the order of playing, so the last looping entry is the current music.
        // Sounds that do not loop are passed over, and the result is empty if no music has
        // started.
        std::string last;
        for (const auto& p : audio->played())
            if (p.loop) last = p.clip;
        return last;
    }

    GUI_Story* story = nullptr;
    GUI_Unlock* unlock = nullptr;
};

// A cutscene with one 25-character line typed at 0.1 s a character, then a second line.
Cutscene* MakeCutscene() {
    // The cutscene finds its parts inside the template: "#" is the entity itself, which carries
    // the Animator, and "#Line" is the child with the Text.
    TemplateLibrary::Get().Define("test/cutscene", Json::parse(R"({
        "name": "Talk",
        "components": [
            {"type": "Animator", "controller": "animators/cutscene_talk"},
            {"type": "Cutscene", "myAnim": "#", "text": "#Line", "autoStartDialogue": true,
             "letterDuration": 0.1,
             "cutsceneInfo": [{"dialogue": "Twenty-five letters long."},
                              {"dialogue": "And then one more."}]}],
        "children": [{"name": "Line", "components": [{"type": "Text"}]}]})"));
    Entity* e = Instantiate("test/cutscene");
    return e ? e->GetComponent<Cutscene>() : nullptr;
}

TEST_F(TalkTest, ACutsceneLineTypesInItsLengthTimesTheLetterDurationWhileTheGameHalts) {
    Cutscene* c = MakeCutscene();
    ASSERT_NE(c, nullptr);
    Text* line = c->text.get();
    engine->RunFrames(1);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(c->myAnim->enabled());
    // 25 characters at 0.1 s each take 2.5 s. After 2.4 s and the first frame 24 of them show, and
    // a further 0.15 s goes past the end.
    RunFor(2.4);
    EXPECT_EQ(CharacterCount(line->text), 24);
    EXPECT_TRUE(c->isAnimatingText());
    RunFor(0.15);
    EXPECT_EQ(line->text, "Twenty-five letters long.");
    EXPECT_FALSE(c->isAnimatingText());
    EXPECT_EQ(Time::timeScale(), 0);  // a complete line still waits for its button
}

TEST_F(TalkTest, OnePressCompletesTheLineTheNextClosesItAndTheAnimationBringsTheNext) {
    Cutscene* c = MakeCutscene();
    ASSERT_NE(c, nullptr);
    // About ten of the 25 characters are typed after one second, so the press below meets an
    // unfinished line and completes it instead of closing it.
    RunFor(1);
    c->DoClickNext();
    EXPECT_EQ(c->text->text, "Twenty-five letters long.");
    EXPECT_EQ(Time::timeScale(), 0);
    c->DoClickNext();
    EXPECT_EQ(c->text->text, "");
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(c->myAnim->enabled());
    EXPECT_FALSE(c->isLineShown());
    // The animation's next event asks for the second line (the run's first skill choice,
    // which halts the game too, is taken meanwhile).
    ASSERT_TRUE(engine->RunUntil(
        [&] {
            PickAnySkill();
            return c->isLineShown();
        },
        6));
    EXPECT_EQ(c->currentDialogueIndex, 1);
    EXPECT_EQ(Time::timeScale(), 0);
    // Past the last line nothing more is shown.
    c->DoClickNext();
    // The first press completed the second line and this one closes it. The direct call then asks
    // for a line beyond the last and must neither show one nor halt the game.
    c->DoClickNext();
    c->DoShowNextDialogue();
    EXPECT_FALSE(c->isLineShown());
    EXPECT_EQ(Time::timeScale(), 1);
}

// The tutorial's own dialogue boxes: a press on Next where it is drawn completes the line,
// the next press closes it and lets the game go on.
TEST_F(TalkTest, TheTutorialsNextButtonAnswersAPressWhereItIsDrawn) {
    for (const char* id : {"templates/cutscenes/tutorial_1", "templates/cutscenes/tutorial_2",
                           "templates/cutscenes/tutorial_3"}) {
        SCOPED_TRACE(id);
        Entity* e = Instantiate(id);
        ASSERT_NE(e, nullptr);
        auto* c = e->GetComponent<Cutscene>();
        // The line comes from the tutorial's own animation, so its moment is not fixed here. Skill
        // choices are taken on the way because they would hold the game, and the animation with
        // it.
        ASSERT_TRUE(engine->RunUntil(
            [&] {
                PickAnySkill();
                return c->isLineShown();
            },
            30));
        Transform* next = e->transform().Find("Box/ButtonNext");
        ASSERT_NE(next, nullptr);
        // The press aims at the place where the button is drawn, so a button that reacts somewhere
        // other than its picture fails here. No rectangle means that the button is not drawn at
        // all.
        std::optional<Rect> drawn = ScreenSpace::DrawnRect(next->entity());
        ASSERT_TRUE(drawn);
        Vector2 size = ScreenSpace::Size();
        UiPointer pointer;
        auto press = [&] {
            // The screen is laid out again for every press, so the second one meets the dialog as
            // the first has left it.
            pointer.Down(*engine, LayoutScreen(*engine, size.x, size.y), drawn->center(), size.x,
                         size.y);
            pointer.Up(LayoutScreen(*engine, size.x, size.y), drawn->center());
        };
        press();
        EXPECT_EQ(c->text->text, c->cutsceneInfo[size_t(c->currentDialogueIndex)].dialogue);
        press();
        EXPECT_FALSE(c->isLineShown());
        EXPECT_EQ(Time::timeScale(), 1);
        // Each tutorial is removed before the next begins, so its box cannot lie over the next
        // button and catch the press.
        engine->Destroy(e);
        engine->RunFrames(1);
    }
}

TEST_F(TalkTest, AStoryTypesEachMessageAndClosesOnThePressAfterTheLast) {
    AddFriend("pip", {"Hello there.", "Stand still to cast.", "Off you go."},
              "Pip joins your camp!");
    bool ended = false;
    StoryFriendManager::instance->DoActivate("pip", [&] { ended = true; });
    engine->RunFrames(2);
    ASSERT_TRUE(story->isShown());
    EXPECT_TRUE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(Music(), "story");
    TextAnimated* text = story->textMessage.get();

    PressStory();  // still typing: completes the first message only
    EXPECT_EQ(story->currentStoryMessageIndex(), 0);
    EXPECT_EQ(text->text->text, "Hello there.");
    int presses = 0;
    // The first message is already complete, so the presses bring the second message, then the
    // third, and then close the dialog: three in all. 1.5 s must suffice to type a message, or a
    // press would only complete it and the count would be higher. The limit of 10 ends the loop if
    // the dialog stays open.
    while (story->isShown() && presses < 10) {
        RunFor(1.5);  // unscaled: the typewriter runs while the game halts
        PressStory();
        ++presses;
    }
    EXPECT_EQ(presses, 3);
    EXPECT_FALSE(story->isShown());
    EXPECT_TRUE(Unlocked("pip"));
    // The 0 under this key marks a friend whose greeting in the menu is still due; the menu's
    // notice removes the key when it is closed.
    EXPECT_EQ(store->GetInt("campfriendpip", -1), 0);
    // The unlock message comes next; the figure's callback waits for its button.
    EXPECT_TRUE(unlock->isShown());
    EXPECT_EQ(unlock->textMessage->text, "Pip joins your camp!");
    // The game stays paused across both dialogs, and the callback waits for the second, so whoever
    // started the story goes on only when nothing covers the screen.
    EXPECT_FALSE(ended);
    ButtonCalling(unlock->panelMain.get(), "DoDeactivate")->Click();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(unlock->isShown());
    EXPECT_FALSE(AppManager::isGamePaused);
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(TalkTest, UnlocksOfKnownSilentAndMissingFriends) {
    AddFriend("quiet", {"..."}, "");
    // This friend has both a story and an unlock message, so the entry in the unlocked list is the
    // one thing that can keep the dialogs away.
    GameDataManager::instance->playerData.unlockedFriendsID.push_back("known");
    AddFriend("known", {"Again?"}, "Known joins!");
    struct Case {
        const char* id;
        bool storyShown;
        bool endedAtClose;
    };
    const Case cases[] = {
        {"known", false, false},  // already unlocked: nothing at all
        {"quiet", true, true},    // no unlock message: unlocked silently, callback at once
        {"nobody", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bool ended = false;
        StoryFriendManager::instance->DoActivate(c.id, [&] { ended = true; });
        engine->RunFrames(2);
        EXPECT_EQ(story->isShown(), c.storyShown);
        while (story->isShown()) {
            RunFor(1);
            PressStory();
        }
        // The callback runs only in the case that showed a story. For the friend already unlocked
        // and the one without a table entry it is not called at all.
        EXPECT_EQ(ended, c.endedAtClose);
        EXPECT_FALSE(unlock->isShown());
        EXPECT_FALSE(AppManager::isGamePaused);
    }
    EXPECT_TRUE(Unlocked("quiet"));
    EXPECT_FALSE(Unlocked("nobody"));
    const StoryFriendData& table = *GameDataManager::instance->storyFriendData.get();
    // The lookup ignores case and spaces, so "D og" finds dog. This is also how a boss's displayed
    // name leads to the id of its story.
    ASSERT_NE(table.DoGetStoryFriendByID("D og"), nullptr);
    EXPECT_EQ(table.DoGetStoryFriendByID("D og")->friend_id, "dog");
}

TEST_F(TalkTest, AWorldClearFigureShowsOnlyForALockedFriendAndHidesAfterItsStory) {
    AppManager::currentLevelRoomIndex = AppManager::totalLevelRoomCount;  // the world is cleared
    GameDataManager::instance->playerData.unlockedFriendsID.push_back("dog");
    auto* cat = Instantiate("templates/friends/cat", Vector3{0, 0, 30})
                    ->GetComponent<Cutscene_StoryFriend>();
    auto* dog = Instantiate("templates/friends/cat", Vector3{4, 0, 30})
                    ->GetComponent<Cutscene_StoryFriend>();
    // Both figures come from the cat's template. The id is changed before the first frame runs, so
    // being unlocked is all that sets the second figure apart.
    dog->friend_id = "dog";
    engine->RunFrames(2);
    EXPECT_FALSE(cat->isTouchable());
    // Even a locked friend's figure cannot be touched at once. It still refuses after two frames
    // and accepts after about 1.1 s more.
    RunFor(1.1);
    EXPECT_TRUE(cat->isTouchable());
    EXPECT_FALSE(dog->isTouchable());
    EXPECT_FALSE(dog->panelMain->activeSelf());

    Collider* hero = Hero()->GetComponent<Collider>();
    cat->OnTriggerEnter(*hero);
    cat->OnTriggerEnter(*hero);  // the hero's second collider: still one story
    engine->RunFrames(2);
    ASSERT_TRUE(story->isShown());
    while (story->isShown()) {
        RunFor(3);
        PressStory();
    }
    EXPECT_TRUE(Unlocked("cat"));
    ASSERT_TRUE(unlock->isShown());
    EXPECT_TRUE(cat->panelMain->activeSelf());  // until the unlock dialog closes
    ButtonCalling(unlock->panelMain.get(), "DoDeactivate")->Click();
    EXPECT_FALSE(cat->panelMain->activeSelf());
    // Once its story is told and the unlock dialog closed, the figure is hidden and no longer
    // reacts, so walking into it again starts nothing.
    EXPECT_FALSE(cat->isTouchable());
}

// A boss room whose boss is named `bossName`.
class BossTalkTest : public TalkTest {
protected:
    void EnterBossRoom(const std::string& bossName) {
        // The order of the components matters, because the name is written into the second one,
        // Enemy_Health, by its index.
        Json boss = Json::parse(R"({"name": "TestBoss", "tag": "enemy", "components": [
            {"type": "EnemyAI_Basic", "enemyType": "Boss"},
            {"type": "Enemy_Health", "maxHealth": 100},
            {"type": "Test_FixtureEnemy"}]})");
        boss["components"][1]["enemyName"] = bossName;
        TemplateLibrary::Get().Define("test/boss", boss);
        Json room = Room(1);
        // The boss room is the ordinary room 1 with its spawn target fixed to the boss. The path
        // of indexes follows the layout that Room() builds and has to change along with it.
        room["children"][4]["children"][0]["components"][0]["fixedSpawnTargetTemplate"] =
            "test/boss";
        TemplateLibrary::Get().Define("test/room_boss", room);
        // The world has to be changed before the room is entered, since the room is chosen from
        // it. Room 1 becomes the boss room, and a single entry in bossList leaves the choice no
        // alternative.
        World& w = GameDataManager::instance->worldLevelsData->worldList[0];
        w.roomType = {RoomType::Normal, RoomType::Boss, RoomType::Normal};
        w.bossList = {{true, RoomType::Boss, "test/room_boss"}};
        EnterRoom(1);
        // SetUp found the story dialog of the room entered there, so the one of the new room is
        // looked up again, and the hero's attack with it.
        story = engine->FindObjectOfType<GUI_Story>();
        attack = Hero()->GetComponent<Player_Attack>();
    }
    Player_Attack* attack = nullptr;
};

TEST_F(BossTalkTest, ANamedBossIntroducesItselfBeforeTheHeroMayAttack) {
    // The id is the boss's name in lower case without its space, and this match is what gives the
    // boss an introduction.
    AddFriend("bigpip", {"You again.", "Have at you!"}, "");
    EnterBossRoom("Big Pip");
    ASSERT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Boss);
    // The attack is barred from the moment the room is entered, not just from the first message,
    // so the hero cannot strike in the short wait before the dialog.
    EXPECT_FALSE(attack->canAttack);
    RunFor(0.6);
    ASSERT_TRUE(story->isShown());
    EXPECT_EQ(story->characterName->text, "Friend bigpip");
    EXPECT_FALSE(attack->canAttack);
    while (story->isShown()) {
        RunFor(1);
        // The bar must hold through every message; it is lifted when the dialog closes.
        EXPECT_FALSE(attack->canAttack);
        PressStory();
    }
    EXPECT_TRUE(attack->canAttack);
    // The story has its own music, so the boss's clip has to be the last one started once the talk
    // is over.
    EXPECT_EQ(Music(), "bossburnt");
    EXPECT_FALSE(Unlocked("bigpip"));  // a boss's introduction unlocks no friend
    EXPECT_FALSE(AppManager::isGamePaused);
}

TEST_F(BossTalkTest, ABossWithoutAStoryIsFoughtAtOnce) {
    EnterBossRoom("Nameless Thing");
    EXPECT_FALSE(attack->canAttack);
    // The same wait as for a boss with a story, but no friend matches this name, so the bar on the
    // attack is lifted without any dialog and the boss's music starts.
    RunFor(0.6);
    EXPECT_FALSE(story->isShown());
    EXPECT_TRUE(attack->canAttack);
    EXPECT_EQ(Music(), "bossburnt");
}

}  // namespace
