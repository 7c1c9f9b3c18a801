// Keys a person tries, as key and gamepad events pushed into a real window: Enter and Space
// (a gamepad's A) advance a dialog and press its default button, Escape (a gamepad's start or
// back) opens the pause screen in a run and closes dialogs; a key never reaches a button that
// a dialog's shade covers.

#include "core/AppManager.h"
#include "run/Cutscene.h"
#include "run/GameManager.h"
#include "support/WindowGame.h"
#include "ui/GUI_MessageManager.h"

namespace {

class KeysTest : public WindowGame {
protected:
    void SetUp() override {
        WindowGame::SetUp();
        Button::Watch([this](const Button&, const std::string& op) { ran.push_back(op); });
    }
    void TearDown() override {
        Button::Watch(nullptr);
        WindowGame::TearDown();
    }

    enum class In { Return, Space, Escape, PadA, PadStart, PadBack };
    void Press(In in) {
        switch (in) {
            case In::Return:
                return Key(SDL_SCANCODE_RETURN);
            case In::Space:
                return Key(SDL_SCANCODE_SPACE);
            case In::Escape:
                return Key(SDL_SCANCODE_ESCAPE);
            case In::PadA:
                return Pad(SDL_CONTROLLER_BUTTON_A);
            case In::PadStart:
                return Pad(SDL_CONTROLLER_BUTTON_START);
            case In::PadBack:
                return Pad(SDL_CONTROLLER_BUTTON_BACK);
        }
    }
    void Pad(SDL_GameControllerButton b) {
        PushPad(SDL_CONTROLLERBUTTONDOWN, b);
        Step();
        PushPad(SDL_CONTROLLERBUTTONUP, b);
        Step();
    }

    // The tutorial's first room with its first line on screen.
    Cutscene* TutorialLine() {
        Fresh();
        Cutscene* line = nullptr;
        EXPECT_TRUE(StepUntil(
            [&] {
                for (Cutscene* c : engine->FindObjectsOfType<Cutscene>())
                    if (c->isLineShown()) line = c;
                return line != nullptr;
            },
            600));
        return line;
    }

    std::vector<std::string> ran;
};

TEST_F(KeysTest, ConfirmKeysAdvanceTheTutorialsLine) {
    for (auto [complete, close] : {std::pair{In::Return, In::Space}, {In::PadA, In::Return}}) {
        Cutscene* c = TutorialLine();
        ASSERT_NE(c, nullptr);
        Press(complete);
        EXPECT_EQ(c->text->text, c->cutsceneInfo[0].dialogue);  // whole at once
        EXPECT_TRUE(c->isLineShown());
        Press(close);
        EXPECT_FALSE(c->isLineShown());
        EXPECT_EQ(Time::timeScale(), 1);
    }
}

TEST_F(KeysTest, EscapeAndAGamepadsStartOrBackOpenAndCloseThePauseScreen) {
    for (In open : {In::Escape, In::PadStart, In::PadBack}) {
        StartRun();
        GameManager* gm = GameManager::instance;
        ASSERT_NE(gm, nullptr);
        ran.clear();
        Press(open);
        EXPECT_TRUE(AppManager::isGamePaused);
        EXPECT_TRUE(gm->panelPause && gm->panelPause->activeSelf());
        Press(In::Escape);
        EXPECT_FALSE(AppManager::isGamePaused);
        EXPECT_FALSE(gm->panelPause->activeSelf());
        EXPECT_EQ(ran, (std::vector<std::string>{"DoPauseGame", "DoResume"}));
    }
}

// A question's keys give its cautious answer; the menu's Start button, which Enter presses
// when nothing covers it, lies under the question's shade and is left alone.
TEST_F(KeysTest, AQuestionTakesTheKeysAndWhatItCoversDoesNot) {
    for (In key : {In::Return, In::Escape, In::Space}) {
        Fresh();
        ASSERT_TRUE(StepUntil([&] { return engine->activeSceneName() != "Boot"; }, 600));
        engine->LoadSceneNow("Menu");
        Steps(60);
        Entity* erase = engine->Find("Canvas/Settings/EraseButton");
        ASSERT_NE(erase, nullptr);
        ClickButton(*erase);
        ASSERT_TRUE(GUI_MessageManager::instance && GUI_MessageManager::instance->isShown());
        Steps(30);
        ran.clear();
        Press(key);
        EXPECT_EQ(ran, std::vector<std::string>{"DoSelectNo"});
        EXPECT_FALSE(GUI_MessageManager::instance->isShown());
        EXPECT_EQ(engine->activeSceneName(), "Menu");  // nothing erased, no run started
    }
    // With the question gone, Enter is the Start button's.
    ran.clear();
    Press(In::Return);
    EXPECT_EQ(ran, std::vector<std::string>{"DoStartGame"});
}

}  // namespace
