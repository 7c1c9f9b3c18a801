#include <gtest/gtest.h>

#include "enemies/Enemy2D.h"
#include "platform/input/Joystick.h"
#include "player/Player_Health.h"
#include "player/Player_Movement2D.h"
#include "support/GameFixture.h"

namespace {

class Arena2DTest : public GameFixture {
protected:
    size_t Treants() { return engine->FindObjectsOfType<Enemy2D_Treant>().size(); }
    size_t HeroShots() { return engine->FindObjectsOfType<Projectile2D_Player_Normal>().size(); }
};

TEST_F(Arena2DTest, TheFlatPlaneHeroAndTheTreantsFightItOut) {
    StartGame();
    engine->LoadSceneNow("Arena2D");
    ASSERT_EQ(Treants(), 3u);
    Entity* hero = engine->FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    // Standing still, the hero turns to the nearest treant and fires until none is left.
    ASSERT_TRUE(engine->RunUntil([&] { return Treants() == 0; }, 60));
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

TEST_F(Arena2DTest, ADeadFlatPlaneHeroNeitherWalksNorShoots) {
    StartGame();
    engine->LoadSceneNow("Arena2D");
    Entity* hero = engine->FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    // Alive, it fires at the treants within a few seconds.
    ASSERT_TRUE(engine->RunUntil([&] { return HeroShots() > 0; }, 5));
    hero->GetComponent<Player_Health>()->DoTakeFlatDamage(1e6f, false);
    ASSERT_EQ(AppManager::playerCurrentHealth, 0);
    engine->RunUntil([&] { return HeroShots() == 0; }, 5);  // shots in flight land
    const Vector3 at = hero->transform().position();
    auto* stick = engine->FindObjectOfType<VirtualJoystick>();
    ASSERT_NE(stick, nullptr);
    stick->SetAxes(1, 1);
    engine->RunFrames(120);
    stick->Release();
    engine->RunFrames(120);  // standing still: the moment a live hero would fire
    EXPECT_EQ(HeroShots(), 0u);
    EXPECT_NEAR(Vector3::Distance(hero->transform().position(), at), 0, 1e-4);
}

}  // namespace
