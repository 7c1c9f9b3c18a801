/*
 * Plays particle effects by name through the manager and follows each spawned copy from creation
 * to removal. A copy is held in a Ref, which becomes empty when its entity is destroyed, so the
 * tests can wait for or assert the end of its life. Lifetimes are measured against the duration of
 * the copy's main particle system, in game time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "presentation/ParticleEffectsManager.h"

namespace {

// The effect names the game plays.
const char* const kEffectNames[] = {
    "CFX_DAMAGE_INDICATOR",
    "CFX_DEATH_BOSS_PARTICLE",
    "CFX_DEATH_PARTICLE",
    "CFX_EVENT_BUFF",
    "CFX_EVENT_NOBUFF",
    "CFX_EXPADD",
    "CFX_FIRE_HIT",
    "CFX_FIRE_SPLASH",
    "CFX_FRIEND_SPAWN",
    "CFX_HERO_DAMAGE",
    "CFX_HERO_SPAWN",
    "CFX_HIT",
    "CFX_ICE_HIT",
    "CFX_ICE_SPLASH",
    "CFX_ITEM_APPEAR",
    "CFX_ITEM_PICKUP",
    "CFX_LIGHTNING_HIT",
    "CFX_LIGHTNING_SPLASH",
    "CFX_ROCK_HIT_SPLASH",
    "CFX_ROCK_HIT_SPLASH_SMALL",
    "CFX_SPAWN",
    "CFX_SPELL_CHANGE_R",
    "CFX_STUN",
    "CFX_UI_INTERACT",
    "CFX_WALLBOUNCE",
    "CFX_WIND_HIT",
    "CFX_WIND_SPLASH",
};

class ParticleEffectsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template cache outlives one test's engine, so it is emptied to make the manager load
        // its effects afresh.
        TemplateLibrary::Get().ClearCache();
        manager = engine.CreateEntity("Effects")->AddComponent<ParticleEffectsManager>();
    }
    void RunSeconds(double s) { engine.RunFrames(static_cast<int>(std::lround(s * 60))); }
    // Takes the first particle system found on the copy or below it as the main one, whose
    // duration sets how long the copy lives.
    static float MainDuration(Entity* copy) {
        return copy->GetComponentInChildren<ParticleSystem>(true)->duration;
    }

    ScopedLogCapture log;
    Engine engine;
    ParticleEffectsManager* manager = nullptr;
};

TEST_F(ParticleEffectsManagerTest, EveryEffectLoadsAndShowsParticlesWithinItsDuration) {
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
    EXPECT_EQ(ParticleEffectsManager::instance, manager);
    std::set<std::string> loaded;
    // Collected first, so that an effect missing from the manager's list fails by name before it
    // is played.
    for (const auto& c : manager->cfxList)
        loaded.insert(c.name);
    for (const char* name : kEffectNames) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(loaded.count(name));
        Ref<Entity> copy = manager->DoPlayCFX(Vector3{}, name);
        ASSERT_TRUE(copy);
        float duration = MainDuration(copy);
        EXPECT_GT(duration, 0);
        EXPECT_LT(duration, 5);  // even a looping effect goes away
        int most = 0;
        // Ends when the copy destroys itself and the Ref goes empty; a copy that never went away
        // would hang the test here.
        while (copy) {
            int shown = 0;
            // Adds up the particles of the whole hierarchy, because an effect may show them
            // through its children and not its root. The peak is kept, as the count can be zero in
            // the first and last frames.
            for (auto* ps : copy->GetComponentsInChildren<ParticleSystem>(true))
                shown += ps->particleCount();
            most = std::max(most, shown);
            engine.RunFrames(1);
        }
        EXPECT_GT(most, 0);
    }
}

TEST_F(ParticleEffectsManagerTest, NamesMatchIgnoringCase) {
    Entity* copy = manager->DoPlayCFX(Vector3{1, 0, 2}, "cfx_hit");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "CFX_HIT");
    EXPECT_EQ(copy->transform().position(), (Vector3{1, 0, 2}));
    EXPECT_TRUE(copy->GetComponent<ParticleSystem>()->isEmitting());
}

TEST_F(ParticleEffectsManagerTest, AnUnknownNameLogsAndShowsNothing) {
    size_t before = engine.entityCount();
    EXPECT_EQ(manager->DoPlayCFX(Vector3{}, "CFX_NOPE"), nullptr);
    Entity* follow = engine.CreateEntity("Hero");
    EXPECT_EQ(manager->DoPlayCFX(follow, "CFX_NOPE"), nullptr);
    // The one extra entity is the Hero created above; neither failed call may leave a copy behind.
    EXPECT_EQ(engine.entityCount(), before + 1);
    EXPECT_TRUE(log->Contains(LogLevel::Info, "Effects targetCFXName not found: CFX_NOPE"));
}

TEST_F(ParticleEffectsManagerTest, ACopyLivesForTheMainDurationInGameTime) {
    Ref<Entity> copy = manager->DoPlayCFX(Vector3{}, "CFX_DEATH_PARTICLE");
    ASSERT_TRUE(copy);
    float duration = MainDuration(copy);
    RunSeconds(duration / 2);
    Time::SetTimeScale(0);
    // Three full durations pass in frames but none in game time, so the copy still has half its
    // life left.
    RunSeconds(duration * 3);
    EXPECT_TRUE(copy);  // paused: still on screen
    Time::SetTimeScale(1);
    // Stops 0.05 s short of the end; the next 0.1 s carries the game time across it.
    RunSeconds(duration / 2 - 0.05);
    EXPECT_TRUE(copy);
    RunSeconds(0.1);
    EXPECT_FALSE(copy);
}

TEST_F(ParticleEffectsManagerTest, AFollowedEffectRidesOnItsEntityAndDiesWithIt) {
    Entity* hero = engine.CreateEntity("Hero");
    hero->transform().SetPosition({3, 0, 4});
    Ref<Entity> copy = manager->DoPlayCFX(hero, "CFX_EVENT_BUFF");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform().parentEntity(), hero);
    EXPECT_EQ(copy->transform().localPosition, Vector3{});
    engine.RunFrames(5);
    hero->transform().SetPosition({-2, 0, 1});
    // No frame runs between the move and this check: the copy follows through its parent
    // transform, not through an update.
    EXPECT_EQ(copy->transform().position(), (Vector3{-2, 0, 1}));
    // Destruction takes effect during the next frame, and the child goes with its parent.
    Destroy(hero);
    engine.RunFrames(1);
    EXPECT_FALSE(copy);
}

TEST_F(ParticleEffectsManagerTest, TheNewestManagerIsTheInstance) {
    auto* second = engine.CreateEntity("Effects2")->AddComponent<ParticleEffectsManager>();
    EXPECT_EQ(ParticleEffectsManager::instance, second);
    Destroy(&second->entity());
    engine.RunFrames(1);
    // Losing the newest manager clears the instance; the older one, although alive, does not take
    // it back.
    EXPECT_EQ(ParticleEffectsManager::instance, nullptr);
}

}  // namespace
