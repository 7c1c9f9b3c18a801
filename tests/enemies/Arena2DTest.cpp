#include <gtest/gtest.h>

#include "enemies/Enemy2D.h"
#include "player/Player_Health.h"
#include "support/GameFixture.h"

namespace {

class Arena2DTest : public GameFixture {};

TEST_F(Arena2DTest, TheFlatPlaneHeroAndTheTreantsFightItOut) {
    StartGame();
    engine->LoadSceneNow("Arena2D");
    auto treants = [&] { return engine->FindObjectsOfType<Enemy2D_Treant>().size(); };
    ASSERT_EQ(treants(), 3u);
    Entity* hero = engine->FindWithTag("Player");
    ASSERT_NE(hero, nullptr);
    // Standing still, the hero turns to the nearest treant and fires until none is left.
    ASSERT_TRUE(engine->RunUntil([&] { return treants() == 0; }, 60));
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
}

}  // namespace
