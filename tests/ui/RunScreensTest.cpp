#include <gtest/gtest.h>

#include <cmath>

#include "player/Player_LevelSkills.h"
#include "presentation/FlashManager.h"
#include "support/RunFixture.h"
#include "ui/GUI_DamageText.h"
#include "ui/GUI_GameEnd.h"
#include "ui/GUI_Pause.h"
#include "ui/GUI_RunLabels.h"

namespace {

// The bar of a defeat on its own: how far it fills, from where, in real time.
TEST(DefeatProgressTest, FillsInRealTimeUpToTheShareOfRoomsReached) {
    struct Case {
        int room, rooms;
        float start, seconds, expected;
    } cases[] = {
        {3, 10, 0, 1.5f, 0.3f},     // fills at a fifth a second and stops at its target
        {3, 10, 0, 0.75f, 0.15f},   // half way there
        {3, 10, 0, 4, 0.3f},        // never past it
        {0, 10, 0, 1, 0},           // defeat in the first room
        {10, 10, 0, 6, 1},          // the last room reached: a full bar
        {2, 10, 0.5f, 0.1f, 0.2f},  // a bar already past its target drops to it
        {4, 0, 0, 1, 0},            // no rooms at all: empty, not a division by 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + " of " + std::to_string(c.rooms) + " after " +
                     std::to_string(c.seconds) + " s");
        Engine engine;
        AppManager::currentLevelRoomIndex = c.room;
        AppManager::totalLevelRoomCount = c.rooms;
        Entity* bar = engine.CreateEntity("DefeatProgress");
        bar->SetActive(false);
        auto* slider = bar->AddComponent<Slider>();
        slider->SetValueWithoutNotify(c.start);
        bar->AddComponent<GUI_DefeatProgress>();
        Time::SetTimeScale(0);  // the end of a run may hold the game still
        bar->SetActive(true);
        engine.RunFrames(static_cast<int>(std::lround(c.seconds * 60)));
        EXPECT_NEAR(slider->value, c.expected, 1e-4f);
        EXPECT_FALSE(std::isnan(slider->value));
        Time::SetTimeScale(1);
    }
    AppManager::ResetToInitialValues();
}

class RunScreensTest : public RunFixture {
protected:
    Button* ButtonAt(const std::string& path) {
        Entity* e = engine->Find(path);
        return e ? e->GetComponent<Button>() : nullptr;
    }
    bool Press(const std::string& path) {
        Button* b = ButtonAt(path);
        return b && b->Click();
    }
    // Found while hidden too.
    Entity* Panel(const char* name) {
        Entity* canvas = engine->Find("Canvas");
        Transform* t = canvas ? canvas->transform().Find(name) : nullptr;
        return t ? &t->entity() : nullptr;
    }
    GraphicRaycaster* HudRaycaster() {
        Entity* hud = engine->Find("CanvasHud");
        return hud ? hud->GetComponent<GraphicRaycaster>() : nullptr;
    }
};

// The pause button stops game time and shows the pause screen; resuming restores both, and
// the button and the HUD's pointer input are inert meanwhile.
TEST_F(RunScreensTest, PauseButtonStopsTimeAndResumeRestoresIt) {
    EnterRoom(0);
    engine->RunFrames(2);
    ASSERT_NE(HudRaycaster(), nullptr);
    ASSERT_NE(Panel("PanelPause"), nullptr);
    EXPECT_TRUE(HudRaycaster()->enabled());
    ASSERT_TRUE(Press("CanvasHud/ButtonPause"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(AppManager::isGamePaused);
    EXPECT_TRUE(Panel("PanelPause")->activeSelf());
    engine->RunFrames(2);
    EXPECT_FALSE(Press("CanvasHud/ButtonPause"));
    EXPECT_FALSE(HudRaycaster()->enabled());

    ASSERT_TRUE(Press("Canvas/PanelPause/ButtonResume"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(AppManager::isGamePaused);
    EXPECT_FALSE(Panel("PanelPause")->activeSelf());
    engine->RunFrames(1);
    EXPECT_TRUE(HudRaycaster()->enabled());
    EXPECT_TRUE(ButtonAt("CanvasHud/ButtonPause")->interactable);
}

// A room event or the skill choice holds the game paused without the pause screen: the pause
// button cannot be pressed then, and asking its operation directly changes nothing either.
TEST_F(RunScreensTest, AnotherScreenHoldingThePauseBlocksThePauseButton) {
    EnterRoom(0);
    engine->RunFrames(1);
    AppManager::isGamePaused = true;
    engine->RunFrames(1);
    EXPECT_FALSE(Press("CanvasHud/ButtonPause"));
    CallOperation(*engine->Find("CanvasHud")->GetComponent<GUI_PauseButton>(), "DoPauseGame");
    EXPECT_FLOAT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(Panel("PanelPause")->activeSelf());
    AppManager::isGamePaused = false;
    engine->RunFrames(1);
    EXPECT_TRUE(Press("CanvasHud/ButtonPause"));
    EXPECT_TRUE(Panel("PanelPause")->activeSelf());
}

// The pause screen names the slots' elements (a doubled element by its second tooltip) and
// adds an icon for each skill gained since it last opened, never more.
TEST_F(RunScreensTest, PauseScreenShowsElementsAndAddsEachGainedSkillOnce) {
    EnterRoom(0);
    engine->RunFrames(1);
    auto* gm = GameManager::instance;
    auto* pause = Panel("PanelPause")->GetComponent<GUI_Pause>();
    ASSERT_TRUE(gm && pause);
    auto table = LevelManager::instance->spellData;
    ASSERT_TRUE(table);
    auto fire = table->DoGetSpellElementByElement(Element::Fire);
    auto ice = table->DoGetSpellElementByElement(Element::Ice);
    struct Case {
        SpellElementRef first, second;
        std::string tooltip0, tooltip1;
    } cases[] = {
        {fire, fire, fire->tooltipLevel1, fire->tooltipLevel2},
        {fire, ice, fire->tooltipLevel1, ice->tooltipLevel1},
        {ice, fire, ice->tooltipLevel1, fire->tooltipLevel1},
    };
    for (const Case& c : cases) {
        AppManager::currentElements = {c.first, c.second};
        gm->DoPauseGame();
        EXPECT_EQ(pause->elementTooltip[0]->text, c.tooltip0);
        EXPECT_EQ(pause->elementTooltip[1]->text, c.tooltip1);
        gm->DoUnpauseGame();
    }

    auto& gained = Player_LevelSkills::instance->skillList->gainedSkills;
    const auto& all = Player_LevelSkills::instance->skillList->skillList;
    ASSERT_GE(all.size(), 9u);
    auto icons = [&] {
        std::vector<GUI_LevelSkillIcon*> shown;
        for (auto* i : Panel("PanelPause")->GetComponentsInChildren<GUI_LevelSkillIcon>())
            if (i->entity().activeSelf()) shown.push_back(i);
        return shown;
    };
    gained = {all[0], all[1]};
    gm->DoPauseGame();
    gm->DoUnpauseGame();
    gm->DoPauseGame();
    ASSERT_EQ(icons().size(), 2u);
    gm->DoUnpauseGame();
    for (size_t i = 2; i < 8; ++i)
        gained.push_back(all[i]);
    gm->DoPauseGame();
    auto shown = icons();
    ASSERT_EQ(shown.size(), 8u);
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i]->skill.skillName, all[i].skillName);
    // The eighth wraps to a second row of six.
    auto at = [&](size_t i) { return shown[i]->GetComponent<RectTransform>()->anchoredPosition; };
    EXPECT_FLOAT_EQ(at(1).x - at(0).x, pause->skillIconSpacing.x);
    EXPECT_FLOAT_EQ(at(6).x, at(0).x);
    EXPECT_FLOAT_EQ(at(6).y - at(0).y, pause->skillIconSpacing.y);

    // An icon's press shows its tooltip beside it, mirrored on the right half.
    ASSERT_TRUE(shown[0]->GetComponent<Button>()->Click());
    EXPECT_EQ(pause->selectedSkill().skillName, all[0].skillName);
    EXPECT_EQ(pause->textSkillToolTip->text, all[0].tooltip);
    Entity* box = pause->textSkillToolTip->transform().parentEntity();
    EXPECT_TRUE(box->activeSelf());
    EXPECT_GT(box->transform().localScale.x, 0);
    ASSERT_TRUE(shown[5]->GetComponent<Button>()->Click());
    EXPECT_EQ(pause->textSkillToolTip->text, all[5].tooltip);
    EXPECT_GT(box->GetComponent<RectTransform>()->anchoredPosition.x, 0);
    EXPECT_LT(box->transform().localScale.x, 0);
    EXPECT_GT(pause->textSkillToolTip->transform().lossyScale().x, 0);  // reads normally
}

// Defeat shows its screen once, whatever else ends the run after it, and lists the rewards
// with the account's level; the rewards reach the record once.
TEST_F(RunScreensTest, GameOverShowsOnceWithTheRunsRewards) {
    EnterRoom(0);
    engine->RunFrames(1);
    auto* gdm = GameDataManager::instance;
    const int goldBefore = gdm->playerData.goldCoins;
    AppManager::goldCoinsEarned = 37;
    AppManager::currentLootEquipmentCollected = {SaveLoot("weapon_woodenstaff", 1, Rarity::Rare)};
    AppManager::currentLootCoreCollected = {SaveLoot("core_hat", 3)};
    GameManager::instance->DoShowGameOver();
    GameManager::instance->DoShowGameOver();
    GameManager::instance->DoShowVictory();
    EXPECT_TRUE(Panel("PanelGameOver")->activeSelf());
    EXPECT_FALSE(Panel("PanelVictory")->activeSelf());
    engine->RunFrames(120);

    auto* end = Panel("PanelGameOver")->GetComponent<GUI_GameEnd>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->textAccountLevel->text, std::to_string(gdm->playerData.accountLevel + 1));
    EXPECT_FLOAT_EQ(end->sliderAccountEXP->value, gdm->playerData.accountEXP / 100.0f);
    const int need =
        gdm->experienceData->accountExperience.expToNextLevel[gdm->playerData.accountLevel];
    EXPECT_FLOAT_EQ(end->sliderAccountEXP->maxValue, need / 100.0f);
    std::vector<GUI_LootIcon*> lines;
    for (auto* l : Panel("PanelGameOver")->GetComponentsInChildren<GUI_LootIcon>())
        if (l->entity().activeSelf()) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    const auto* loot = gdm->lootData.get();
    EXPECT_EQ(lines[0]->icon->sprite, loot->DoGetLootByid("goldcoin")->icon);
    EXPECT_EQ(lines[0]->textQuantity->text, "x37");
    EXPECT_FALSE(lines[0]->textRarity->entity().activeSelf());
    EXPECT_EQ(lines[1]->icon->sprite,
              gdm->equipmentData->DoGetEquipmentByid("weapon_woodenstaff")->icon);
    EXPECT_EQ(lines[1]->textRarity->text, "Rare");
    EXPECT_TRUE(lines[1]->textRarity->entity().activeSelf());
    EXPECT_EQ(lines[2]->icon->sprite, loot->DoGetLootByid("core_hat")->icon);
    EXPECT_EQ(lines[2]->textQuantity->text, "x3");
    EXPECT_EQ(gdm->playerData.goldCoins, goldBefore + 37);
    // The defeat bar is under the same screen and filling.
    auto* progress = Panel("PanelGameOver")->GetComponentInChildren<GUI_DefeatProgress>();
    ASSERT_NE(progress, nullptr);

    // Home leaves for the menu.
    ASSERT_TRUE(Press("Canvas/PanelGameOver/ButtonHome"));
    engine->RunFrames(2);
    EXPECT_EQ(engine->activeSceneName(), "Menu");
}

// A run without loot shows the gold line alone, with its amount even when it is 0.
TEST_F(RunScreensTest, VictoryWithoutLootShowsOnlyTheGoldLine) {
    EnterRoom(0);
    engine->RunFrames(1);
    AppManager::goldCoinsEarned = 0;
    AppManager::currentLootEquipmentCollected.clear();
    AppManager::currentLootCoreCollected.clear();
    GameManager::instance->DoShowVictory();
    engine->RunFrames(2);
    // Shown again, the screen is not filled again.
    Panel("PanelVictory")->SetActive(false);
    Panel("PanelVictory")->SetActive(true);
    engine->RunFrames(2);
    auto* end = Panel("PanelVictory")->GetComponent<GUI_GameEnd>();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->lineCount(), 1);
    auto* line = Panel("PanelVictory/Rewards")->GetComponentsInChildren<GUI_LootIcon>().back();
    EXPECT_EQ(line->textQuantity->text, "x0");
    EXPECT_EQ(Panel("PanelVictory")->GetComponentInChildren<GUI_DefeatProgress>(), nullptr);
}

// The hit that ends a run flashes while play pauses, and a paused flash holds its colour; the
// end screen that follows is seen clear of it.
TEST_F(RunScreensTest, AFlashHeldByThePauseIsGoneUnderEitherEndScreen) {
    for (bool victory : {false, true}) {
        SCOPED_TRACE(victory ? "victory" : "defeat");
        EnterRoom(0);
        engine->RunFrames(1);
        ASSERT_NE(FlashManager::instance, nullptr);
        Time::SetTimeScale(0);
        FlashManager::instance->DoActivate(Color::red(), 0.1f);
        engine->RunFrames(10);
        Image* overlay = FlashManager::instance->image.get();
        ASSERT_NE(overlay, nullptr);
        EXPECT_GT(overlay->color.a, 0.9f);
        if (victory)
            GameManager::instance->DoShowVictory();
        else
            GameManager::instance->DoShowGameOver();
        engine->RunFrames(2);
        EXPECT_EQ(overlay->color.a, 0);
        Time::SetTimeScale(1);
    }
}

// The HUD labels follow the run: the room's number, the gold earned so far and the gems.
TEST_F(RunScreensTest, HudLabelsShowRoomNumberAndRunGold) {
    EnterRoom(1);
    engine->RunFrames(1);
    Entity* room = engine->Find("CanvasHud/RoomNumber");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->GetComponent<Text>()->text, "2");
    AppManager::goldCoinsEarned = 123;
    GameDataManager::instance->playerData.gems = 42;
    engine->RunFrames(1);
    EXPECT_EQ(engine->Find("Canvas/HUD/Gold")->GetComponent<Text>()->text, "123");
    EXPECT_EQ(engine->Find("Canvas/HUD/Gems")->GetComponent<Text>()->text, "42");
}

// In the run's scene a hit on the hero shows its number, and the hero's bar on the screen
// follows the hit.
TEST_F(RunScreensTest, HeroHitInTheRunShowsItsNumberAndBar) {
    EnterRoom(0);
    engine->RunFrames(1);
    auto* health = Hero()->GetComponent<Player_Health>();
    const int before = AppManager::playerCurrentHealth;
    ASSERT_GT(before, 40);
    health->DoTakeFlatDamage(40, false);
    engine->RunFrames(2);
    auto numbers = engine->FindObjectsOfType<GUI_DamageText>();
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->text->text, "40");
    auto* bar = engine->Find("CanvasHud/HeroHealth")->GetComponent<Slider>();
    EXPECT_FLOAT_EQ(bar->value, float(before - 40) / float(AppManager::playerCurrentMaxHealth));
}

}  // namespace
