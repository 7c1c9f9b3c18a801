/*
 * Drives the message dialog built from its template and checks its labels, its callbacks and when
 * it hides. The fixture makes the dialog afresh for each test and reaches it through
 * GUI_MessageManager::instance. The tests then open it with DoActivate and press its buttons by
 * label with PressDialogButton, whose result tells whether the press took effect.
 */
#include <gtest/gtest.h>

#include "app/HeadlessAnswerer.h"
#include "platform/engine/Api.h"
#include "ui/GUI_MessageManager.h"

namespace {

class MessageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TemplateLibrary::Get().ClearCache();
        root = Instantiate("templates/ui/message_dialog");
        ASSERT_NE(root, nullptr);
        // The instance must be the component on this root, not one left by an earlier test.
        dialog = GUI_MessageManager::instance;
        ASSERT_EQ(dialog, root->GetComponent<GUI_MessageManager>());
    }
    Engine engine;
    Entity* root = nullptr;
    GUI_MessageManager* dialog = nullptr;
};

TEST_F(MessageManagerTest, DefaultLabelsAndButtonsWithoutCallbacksOnlyClose) {
    dialog->DoActivate("Header", "Body", nullptr, nullptr);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->yesText->text, "OK");
    EXPECT_EQ(dialog->noText->text, "No");
    EXPECT_TRUE(PressDialogButton("OK"));
    EXPECT_FALSE(dialog->isShown());
    dialog->DoActivate("Header", "Body", nullptr, nullptr);
    EXPECT_TRUE(PressDialogButton("No"));
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(PressDialogButton("No"));  // a hidden dialog's buttons do nothing
}

TEST_F(MessageManagerTest, CallbackRunsBeforeTheDialogClosesAndSecondActivateReplaces) {
    int yes = 0, no = 0;
    dialog->DoActivate(
        "A", "a", [&] { ++yes; }, [&] { ++no; }, "Online", "Current");
    // No press separates the two calls; had the first no callback survived, the sum below would be
    // 1.
    dialog->DoActivate(
        "B", "b", [&] { yes += 10; }, nullptr, "Sure", "Never");
    EXPECT_EQ(dialog->header->text, "B");
    EXPECT_TRUE(PressDialogButton("Never"));
    EXPECT_EQ(yes + no, 0);
    // A callback that reopens the dialog at once has its new dialog closed by the same press.
    dialog->DoActivate(
        "C", "c", [&] { dialog->DoActivate("D", "d", nullptr, nullptr); }, nullptr);
    EXPECT_TRUE(PressDialogButton("OK"));
    EXPECT_FALSE(dialog->isShown());
    // Header D proves the callback ran, which a hidden dialog alone would not.
    EXPECT_EQ(dialog->header->text, "D");
}

}  // namespace
