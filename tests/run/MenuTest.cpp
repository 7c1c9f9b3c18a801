/*
 * Runs the menu under a fake clock and checks energy, starting a run, the world page, the
 * settings, erasing, and continuing a saved run. Values that the boot has to see are stored before
 * OpenMenu; later changes are picked up by loading the Menu scene again. Outcomes are read from
 * AppManager's static state, from the scene's widgets and from the store, because a change has to
 * reach all the places that hold it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/GameDataManager.h"
#include "run/MenuManager.h"
#include "run/SaveRunData.h"
#include "support/GameFixture.h"
#include "ui/GUI_Settings.h"

namespace {

class MenuTest : public GameFixture {
protected:
    void SetUp() override {
        clock = std::make_shared<FakeClock>(*DateTime::Parse("2026-12-23T10:00:00+00:00"));
        Services::SetClock(clock);
        store->SetString("istutorialcleared", "true");
    }
    void OpenMenu() {
        StartGame();
        // Set again after StartGame, so that the boot and the menu read the fake time whatever
        // clock was installed in between.
        Services::SetClock(clock);
        ASSERT_TRUE(Boot());
        ASSERT_EQ(engine->activeSceneName(), "Menu");
        engine->RunFrames(1);
    }
    void LeaveMenuFor(double seconds) {
        engine->LoadScene("Game");
        engine->RunFrames(1);
        clock->Advance(seconds);
        engine->LoadScene("Menu");
        engine->RunFrames(1);
    }
    Button* FindButton(const char* path) { return engine->Find(path)->GetComponent<Button>(); }
    std::shared_ptr<FakeClock> clock;
};

TEST_F(MenuTest, EnergyComesBackWhileAwayAndNeverPastItsBounds) {
    // The menu scene regains one point every 3 minutes.
    struct Case {
        int energy;
        float timer;
        double away;
        int expectEnergy;
        float expectTimer;
    };
    // First row: 20 s on the timer plus 365 s away makes 385 s, which is two intervals of 180 s
    // with 25 s over, so 40 becomes 42 and the timer 25. Third row: 1800 s back is ten intervals,
    // so 20 becomes 10. Fourth row: 10800 s back would take 60 points from 5 and stops at 0.
    const Case cases[] = {
        {40, 20, 6 * 60 + 5, 42, 25},  // two whole intervals, five seconds more on the timer
        {95, 0, 3 * 3600, 100, 0},     // clamped at the top
        {20, 0, -30 * 60, 10, 0},      // a clock set back by 30 minutes takes 10 points
        {5, 0, -3 * 3600, 0, 0},       // never below 0
    };
    OpenMenu();
    for (const auto& c : cases) {
        // The menu must be left before the values are stored, because leaving it writes its own
        // time and timer and would overwrite them.
        engine->LoadScene("Game");
        engine->RunFrames(1);
        store->SetInt("energy", c.energy);
        store->SetFloat("energyregentimer", c.timer);
        // A negative absence puts the stored time in the future, which is what a clock set back
        // looks like to the menu.
        store->SetString("lastenergytime", clock->UtcNow().AddSeconds(-c.away).ToString());
        engine->LoadScene("Menu");
        engine->RunFrames(1);
        EXPECT_EQ(AppManager::currentEnergy, c.expectEnergy) << c.away;
        EXPECT_EQ(store->GetInt("energy", -1), c.expectEnergy) << c.away;
        // Full energy has nothing left to regain, so its timer is not compared. The tolerance of
        // 0.1 s leaves room for the frame that ran after the load.
        if (c.expectEnergy < 100) {
            EXPECT_NEAR(MenuManager::instance->energyRegenTimer(), c.expectTimer, 0.1) << c.away;
        }
    }
    // Leaving stores the time and the timer (0 when full).
    engine->LoadScene("Game");
    engine->RunFrames(1);
    EXPECT_EQ(store->GetString("lastenergytime"), clock->UtcNow().ToString());
    EXPECT_TRUE(log->Contains("ToUniversalTime = " + clock->UtcNow().ToString()));
}

TEST_F(MenuTest, StartingARunCostsEnergyAndTheButtonGreysOutAtTen) {
    store->SetInt("energy", 57);
    OpenMenu();
    Button* start = FindButton("Canvas/StartButton");
    EXPECT_TRUE(start->interactable);
    ASSERT_TRUE(start->Click());
    // A run costs 10, and the cost is taken at the click, before the scene has changed.
    EXPECT_EQ(AppManager::currentEnergy, 47);
    engine->RunFrames(2);
    EXPECT_EQ(engine->activeSceneName(), "Game");

    engine->LoadScene("Menu");
    engine->RunFrames(2);
    // Energy equal to the cost is already too little for the button, although DoStartGame itself
    // would take it and leave 0. The limit belongs to the button, so other callers of DoStartGame
    // do not get it.
    AppManager::currentEnergy = 10;
    engine->RunFrames(1);
    start = FindButton("Canvas/StartButton");
    EXPECT_FALSE(start->interactable);
    EXPECT_FALSE(start->Click());
    MenuManager::instance->DoStartGame(10);  // the operation itself accepts the cost
    EXPECT_EQ(AppManager::currentEnergy, 0);
}

TEST_F(MenuTest, WorldPageOpensOnTheFrontierWorld) {
    // One cleared world makes index 1 the frontier, and the best run of 6 is counted against that
    // world's 16 rooms. A cleared world shows no count.
    store->SetString("playersavedata", R"({"clearedWorldCount": 1, "currentWorldBestRun": 6})");
    OpenMenu();
    auto* page = engine->Find("Canvas/Battle")->GetComponent<GUI_Menu__Battle>();
    EXPECT_EQ(page->currentWorldIndex(), 1);
    EXPECT_EQ(AppManager::selectedWorldIndex, 1);
    EXPECT_EQ(page->worldName->text, "Kindled Kitchen");
    EXPECT_EQ(page->worldProgress->text, "6/16");
    EXPECT_TRUE(page->buttonPrevious->activeSelf());
    EXPECT_FALSE(page->buttonNext->activeSelf());
    page->DoGoPreviousWorld();
    EXPECT_EQ(page->worldProgress->text, "CLEARED");
    EXPECT_EQ(AppManager::selectedWorldIndex, 0);
    // Raising the count to 2 clears the frontier world as well, so its text changes from 6/16 to
    // CLEARED although the best run is still stored.
    GameDataManager::instance->playerData.clearedWorldCount = 2;
    page->DoSetWorld(2);
    EXPECT_EQ(page->currentWorldIndex(), 1);  // past the end: the last world
    EXPECT_EQ(page->worldProgress->text, "CLEARED");
}

TEST_F(MenuTest, SettingsWidgetsShowStoredValuesWithoutWritingThem) {
    store->SetFloat("volumelevel", 0.25f);
    store->SetInt("isvibrationon", 0);
    OpenMenu();
    auto* volume = engine->Find("Canvas/Settings/Volume")->GetComponent<Slider>();
    auto* vibration = engine->Find("Canvas/Settings/Vibration")->GetComponent<Toggle>();
    EXPECT_FLOAT_EQ(volume->value, 0.25f);
    EXPECT_FALSE(vibration->isOn);
    // A change made through the widget has to reach both the store, for the next start, and the
    // listener, for the sound playing now.
    volume->SetValue(0.5f);  // the player drags it
    EXPECT_FLOAT_EQ(store->GetFloat("volumelevel", 0), 0.5f);
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.5f);
    // The toggle took its state from the stored 0, so a single click turns it on. Had it ignored
    // the store, the same click might have turned it off.
    vibration->Click();
    EXPECT_TRUE(AppManager::isVibrationOn);
    EXPECT_EQ(store->GetInt("isvibrationon", 0), 1);
    auto* version = engine->Find("Canvas/Settings/Version")->GetComponent<Text>();
    EXPECT_EQ(version->text, std::string("v") + GUI_AutoShowAppVersion::AppVersion());
}

TEST_F(MenuTest, EraseAsksFirstThenBootsAsANewPlayer) {
    store->SetString("playersavedata", R"({"playerName": "Ada", "goldCoins": 500})");
    OpenMenu();
    FindButton("Canvas/Settings/EraseButton")->Click();
    ASSERT_TRUE(PressDialogButton("Keep"));
    // Keep must leave the data alone, so the 500 coins are still there and the same button can ask
    // again.
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 500);
    FindButton("Canvas/Settings/EraseButton")->Click();
    ASSERT_TRUE(PressDialogButton("Erase"));
    // A new player boots into Game, whereas the tutorial flag stored in SetUp had led to Menu. The
    // wait is limited to 10, so a boot that never arrives fails the test and does not hang it.
    ASSERT_TRUE(engine->RunUntil([&] { return engine->activeSceneName() == "Game"; }, 10));
    EXPECT_EQ(GameDataManager::instance->playerData.goldCoins, 0);
}

TEST_F(MenuTest, ContinueRestoresTheSavedRunAndDeclineDiscardsIt) {
    SaveRunData saved;
    saved.currentLevelRoomIndex = 3;  // a normal room: entering an event room would count it
    saved.totalLevelRoomCount = 16;
    saved.playerCurrentHealth = 120;
    saved.goldCoinsEarned = 33;
    saved.currentElements[0].element = Element::Ice;
    saved.currentElements[1].element = Element::Fire;
    store->SetString("saverundata", WriteToJsonText(saved));
    // An ordinary start would leave 40 of these 50 points, so the unchanged value further down
    // shows that no cost was taken.
    store->SetInt("energy", 50);
    OpenMenu();
    Entity* panel = engine->Find("Canvas/ContinueRun/Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(
        engine->Find("Canvas/ContinueRun/Panel/ButtonContinue")->GetComponent<Button>()->Click());
    // The stored run is used up by the click itself, before the scene changes, so the same save
    // cannot be continued twice.
    EXPECT_FALSE(store->HasKey("saverundata"));
    engine->RunFrames(2);
    EXPECT_EQ(engine->activeSceneName(), "Game");
    EXPECT_EQ(AppManager::currentLevelRoomIndex, 3);
    EXPECT_EQ(AppManager::playerCurrentHealth, 120);
    EXPECT_EQ(AppManager::goldCoinsEarned, 33);
    EXPECT_EQ(AppManager::currentEnergy, 50);  // continuing is free
    ASSERT_TRUE(AppManager::currentElements[0]);
    EXPECT_EQ(AppManager::currentElements[0]->element, Element::Ice);

    // Continue has used up the first save, so the run is stored again for the decline. Loading the
    // menu is enough for it to be offered; no new boot is needed.
    store->SetString("saverundata", WriteToJsonText(saved));
    engine->LoadScene("Menu");
    engine->RunFrames(2);
    engine->Find("Canvas/ContinueRun/Panel/ButtonDecline")->GetComponent<Button>()->Click();
    EXPECT_FALSE(store->HasKey("saverundata"));
    // Leaving and coming back shows that the decline lasts beyond the panel that was closed, and
    // that passing through Game this way does not store a run again.
    engine->LoadScene("Game");
    engine->RunFrames(1);
    engine->LoadScene("Menu");
    engine->RunFrames(2);
    EXPECT_EQ(engine->Find("Canvas/ContinueRun/Panel"), nullptr);  // not offered again
}

// The menu opens on the frontier world; a saved run of an earlier world continues there.
TEST_F(MenuTest, AContinuedRunPlaysInTheWorldItWasSavedIn) {
    store->SetString("playersavedata", R"({"playerName": "Ada", "clearedWorldCount": 1})");
    OpenMenu();
    ASSERT_EQ(AppManager::selectedWorldIndex, 1);
    const WorldLevelsList& table = *GameDataManager::instance->worldLevelsData.get();
    ASSERT_GE(table.worldList.size(), 2u);
    const World& first = table.worldList[0];
    SaveRunData saved;
    // Three levels count as already drawn. Continuing has to bring them back, so that entering
    // room 3 adds a fourth to loadedLevels and the last entry is the new one.
    saved.loadedWorldLevels = {first.levelList[0], first.levelList[1], first.levelList[2]};
    saved.currentLevelRoomIndex = 3;
    saved.totalLevelRoomCount = static_cast<int>(first.roomType.size());
    saved.playerCurrentHealth = 120;
    // Only a normal room suits this test, since its level is looked for in levelList. The
    // assertion reports a changed world table here, before it could show up as a puzzling failure
    // below.
    ASSERT_EQ(first.roomType[3], RoomType::Normal);
    store->SetString("saverundata", WriteToJsonText(saved));
    engine->LoadScene("Menu");
    engine->RunFrames(2);
    ASSERT_TRUE(
        engine->Find("Canvas/ContinueRun/Panel/ButtonContinue")->GetComponent<Button>()->Click());
    engine->RunFrames(2);
    ASSERT_EQ(engine->activeSceneName(), "Game");
    // The test sets no world index in the saved run. What it gives to tell the worlds apart is the
    // list of levels and the room count, and the selection has to move from the frontier world 1
    // back to 0.
    EXPECT_EQ(AppManager::selectedWorldIndex, 0);
    // The room drawn for room 3 is one of the saved world's levels.
    ASSERT_EQ(table.loadedLevels.size(), 4u);
    const WorldLevel& drawn = table.loadedLevels.back();
    EXPECT_NE(std::find(first.levelList.begin(), first.levelList.end(), drawn),
              first.levelList.end())
        << drawn.levelRoomTemplate.id;
}

TEST_F(MenuTest, ASavedRunThatCannotBeReadIsKeptBeforeItIsDeleted) {
    // 1e400 is well-formed JSON but too large for a double, so the run as a whole cannot be read
    // although its other field is fine.
    const std::string text = R"({"currentLevelRoomIndex": 3, "goldCoinsEarned": 1e400})";
    store->SetString("saverundata", text);
    OpenMenu();
    ASSERT_TRUE(
        engine->Find("Canvas/ContinueRun/Panel/ButtonContinue")->GetComponent<Button>()->Click());
    engine->RunFrames(2);
    EXPECT_EQ(engine->activeSceneName(), "Game");
    EXPECT_FALSE(store->HasKey("saverundata"));
    // The backup holds the text exactly as it was stored, not a rewritten form, so nothing that
    // could still be recovered from it is lost. The game scene opens all the same.
    EXPECT_EQ(store->GetString("saverundatabackup"), text);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'saverundatabackup'"));
}

}  // namespace
