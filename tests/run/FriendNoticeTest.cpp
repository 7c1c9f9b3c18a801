/*
 * Boots a player who is past the tutorial into the Menu scene and checks which notices it raises.
 * A test changes the player data or the stored keys, reloads the scene through ReopenMenu, and
 * closes a panel with the panel's own button. Each reload brings new scene objects, so pointers
 * found before it must be looked up again; ReopenMenu does this for the friend notice.
 */
#include <gtest/gtest.h>

#include "app/AutoplayTalk.h"
#include "core/GameDataManager.h"
#include "platform/ui/Widgets.h"
#include "run/GUI_Unlock.h"
#include "support/GameFixture.h"

namespace {

// The menu's greetings: friends who came back, and the notice once every world is cleared.
class FriendNoticeTest : public GameFixture {
protected:
    void SetUp() override {
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        ASSERT_EQ(engine->activeSceneName(), "Menu");
    }

    void ReopenMenu() {
        engine->LoadScene("Menu");
        engine->RunFrames(2);
        notice = engine->FindObjectOfType<GUI_Menu_UnlockNotice>();
        ASSERT_NE(notice, nullptr);
    }
    void Close() { ButtonCalling(notice->panelMain.get(), "DoDeactivate")->Click(); }

    GUI_Menu_UnlockNotice* notice = nullptr;
};

TEST_F(FriendNoticeTest, WaitingFriendsAreGreetedOneAfterTheOtherAndEachCloseForgetsOne) {
    GameDataManager::instance->playerData.unlockedFriendsID = {"ghost", "cat", "sprout", "dog"};
    // Four friends are unlocked but only three have a waiting key. Sprout has none, so it must not
    // be greeted although it is unlocked.
    for (const char* id : {"ghost", "cat", "dog"})
        store->SetInt(std::string("campfriend") + id, 0);
    ReopenMenu();
    ASSERT_TRUE(notice->isShown());
    EXPECT_EQ(notice->textHeader->text, "Miso's back!");  // the ghost has no table entry
    Close();
    EXPECT_FALSE(store->HasKey("campfriendcat"));
    ASSERT_TRUE(notice->isShown());
    EXPECT_EQ(notice->textHeader->text, "Biscuit's back!");
    Close();
    EXPECT_FALSE(store->HasKey("campfrienddog"));
    EXPECT_FALSE(notice->isShown());
    EXPECT_TRUE(store->HasKey("campfriendghost"));  // waits for its friend to exist
    ReopenMenu();
    EXPECT_FALSE(notice->isShown());
}

TEST_F(FriendNoticeTest, TheLastWorldsNoticeShowsOnce) {
    PlayerData& pd = GameDataManager::instance->playerData;
    pd.clearedWorldCount = 1;
    ReopenMenu();
    auto* cleared = engine->FindObjectOfType<GUI_CheckClearedLatestProgress>();
    EXPECT_FALSE(cleared->panelMain->activeSelf());
    // The count changes while the menu is already open, so the check has to run with the frames
    // and not just when the scene loads.
    pd.clearedWorldCount = 2;
    engine->RunFrames(1);
    ASSERT_TRUE(cleared->panelMain->activeSelf());
    EXPECT_TRUE(pd.clearedLatestProgress);
    ButtonCalling(cleared->panelMain.get(), "DoDeactivate")->Click();
    ReopenMenu();
    // The count is still 2 after the reload, yet the panel stays shut because the notice has been
    // given once.
    cleared = engine->FindObjectOfType<GUI_CheckClearedLatestProgress>();
    EXPECT_FALSE(cleared->panelMain->activeSelf());
}

}  // namespace
