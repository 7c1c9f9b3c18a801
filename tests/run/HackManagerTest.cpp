/*
 * Checks two development aids, so its tests exist only when VIALCASTER_DEV is defined: friends
 * lent for as long as a component lives, and a key that ends the run in defeat. Both tests start
 * from the Game scene, loaded directly after the boot. The first adds its own HackManager, while
 * the second uses the keys as the scene sets them.
 */
#include <gtest/gtest.h>

#include "core/GameDataManager.h"
#include "platform/ui/UiInput.h"
#include "run/GameManager.h"
#include "run/HackManager.h"
#include "support/GameFixture.h"

namespace {

#ifdef VIALCASTER_DEV

class HackManagerTest : public GameFixture {
protected:
    void SetUp() override {
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        engine->LoadScene("Game");
        engine->RunFrames(2);
        ASSERT_NE(GameManager::instance, nullptr);
    }
};

TEST_F(HackManagerTest, LentFriendsGoBackButOnesMetBeforeStay) {
    auto& ids = GameDataManager::instance->playerData.unlockedFriendsID;
    ids = {"cat"};
    auto* hack = engine->CreateEntity("Lender")->AddComponent<HackManager>();
    // The cat is already owned and asked for again, so only the dog is recorded as lent.
    // Destroying the component takes back what was recorded and leaves the cat.
    hack->unlockCat = true;
    hack->unlockDog = true;
    engine->RunFrames(1);
    EXPECT_EQ(ids, (std::vector<std::string>{"cat", "dog"}));
    EXPECT_EQ(hack->tempUnlockFriendsID(), (std::vector<std::string>{"dog"}));
    engine->Destroy(&hack->entity());
    engine->RunFrames(1);
    EXPECT_EQ(ids, (std::vector<std::string>{"cat"}));
}

TEST_F(HackManagerTest, TheSceneEndsARunInDefeatOnItsKey) {
    // The scene moves defeat off W, which walks the hero.
    UiInput::Of(*engine).Push(InputEvent::Key(KeyCode::W, true));
    // W has to be tried first, since a run that C has ended could no longer show that W leaves it
    // going.
    engine->RunFrames(2);
    EXPECT_FALSE(GameManager::instance->isGameEnded());
    UiInput::Of(*engine).Push(InputEvent::Key(KeyCode::C, true));
    engine->RunFrames(2);
    EXPECT_TRUE(GameManager::instance->isGameEnded());
    EXPECT_TRUE(GameManager::instance->panelGameOver->activeSelf());
}

#endif

}  // namespace
