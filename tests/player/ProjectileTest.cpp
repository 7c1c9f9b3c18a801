/*
 * Checks how a shot ends: on an enemy, an obstacle, a wall or a door, by standing still, or by
 * leaving the room. SetUp builds a small room with one enemy and one obstacle and turns the hero's
 * own attack off, so the tests place their shots with Shoot and watch a Ref that turns empty when
 * the entity is destroyed. The last test enters a new arena with full volleys instead and checks
 * that the number of entities stays bounded.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics/Physics.h"
#include "run/LevelRoom.h"
#include "support/SpellsFixture.h"

namespace {

class ProjectileTest : public SpellsFixture {
protected:
    void SetUp() override {
        SpellsFixture::SetUp();
        DefineArena({{0, 0, 4}}, {{{4, 1, 0}, {2, 2, 2}}});
        EnterArena();
        Attack()->canAttack = false;
    }
    Entity* Named(const std::string& name) {
        Transform* t = LevelManager::instance->currentLevelRoom()->transform().Find(name);
        return t ? &t->entity() : nullptr;
    }
    // Runs until the projectile is gone; false when it outlives `seconds`.
    bool Gone(Ref<Entity> shot, double seconds) {
        return engine->RunUntil([&] { return !shot; }, seconds);
    }
};

TEST_F(ProjectileTest, PierceFlagsDecideWhichTouchesDestroy) {
    // The obstacle component is reached through the registry; stand in with the tag here.
    Projectile_Player_Normal::isObstacle = [](const Entity& e) { return e.CompareTag("obstacle"); };
    Entity* enemy = &HealthEnemies().front()->entity();
    ASSERT_TRUE(enemy);
    struct Case {
        const char* touched;
        bool pierceEnemy, pierceObstacle;
        bool destroyed;
    };
    // Each flag covers its own kind of target: an enemy still destroys a shot that pierces
    // obstacles, and the other way round. A wall destroys the shot even with both flags set.
    const Case cases[] = {
        {"enemy", false, false, true},   {"enemy", true, false, false},
        {"enemy", false, true, true},    {"obstacle", false, true, false},
        {"obstacle", true, false, true}, {"wall", true, true, true},
    };
    for (const auto& c : cases) {
        auto* shot = Shoot("templates/projectiles/fire_1", {-3, 1, -6}, 0);
        shot->pierceEnemy = c.pierceEnemy;
        shot->pierceObstacle = c.pierceObstacle;
        std::string what = std::string(c.touched) + (c.pierceEnemy ? " pierceEnemy" : "") +
                           (c.pierceObstacle ? " pierceObstacle" : "");
        if (std::string(c.touched) == "enemy") {
            shot->DoDestroySelf(*enemy->GetComponent<Collider>());
        } else {
            // Walls and obstacles go through the Collision overload and enemies through the
            // Collider one. The hit is filled in by hand, since nothing really collides here.
            Collision hit;
            hit.gameObject = Named(c.touched == std::string("wall") ? "WallWest" : "Obstacle0");
            ASSERT_TRUE(hit.gameObject) << what;
            hit.collider = hit.gameObject->GetComponent<Collider>();
            shot->DoDestroySelf(hit);
        }
        // The touch takes effect at once by setting the flag and turning the collider off, while
        // the entity itself goes within the next frame.
        EXPECT_EQ(shot->isDestroying, c.destroyed) << what;
        EXPECT_EQ(shot->coll->enabled(), !c.destroyed) << what;
        // Taken before the frame runs, because shot would be a dangling pointer once its entity is
        // destroyed.
        Ref<Entity> ref = &shot->entity();
        engine->RunFrames(1);
        EXPECT_EQ(!ref, c.destroyed) << what;
        if (ref) engine->Destroy(ref.get());
    }
}

TEST_F(ProjectileTest, ADoorStopsAShotAsAWallDoes) {
    Ref<Entity> shot = &Shoot("templates/projectiles/fire_1", {0, 1, 8}, 0)->entity();
    ASSERT_TRUE(Gone(shot, 1));
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 1);
    EXPECT_TRUE(engine->Find("CFX_WALLBOUNCE"));
}

TEST_F(ProjectileTest, ObstaclesStopShotsWithTheirOwnSound) {
    Ref<Entity> shot = &Shoot("templates/projectiles/fire_1", {0, 1, 0}, 90)->entity();
    ASSERT_TRUE(Gone(shot, 1));
    EXPECT_EQ(Played("SFX_OBSTACLE_HIT"), 1);
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 0);
}

TEST_F(ProjectileTest, AShotAtRestVanishesAfterAQuarterSecondWithoutASound) {
    auto* shot = Shoot("templates/projectiles/fire_1", {-3, 1, -6}, 0);
    shot->movementSpeed = 0;
    Ref<Entity> ref = &shot->entity();
    double start = Time::time();
    ASSERT_TRUE(Gone(ref, 1));
    EXPECT_NEAR(Time::time() - start, 0.25, 0.04);
    EXPECT_EQ(Played("SFX_WALLBOUNCE") + Played("SFX_OBSTACLE_HIT"), 0);
}

TEST_F(ProjectileTest, AShotLeavingThroughTheOpenDoorIsGoneOnceOutOfTheRoom) {
    Named("Door")->GetComponent<LevelDoor>()->DoSetOpen(true);
    auto* shot = Shoot("templates/projectiles/ice_1", {0, 1, 9}, 0);
    Ref<Entity> ref = &shot->entity();
    float lastZ = 0;
    // The position can be read just while the shot exists, so the last z seen stands for where it
    // ended.
    ASSERT_TRUE(engine->RunUntil(
        [&] {
            if (ref) lastZ = ref->transform().position().z;
            return !ref;
        },
        2));
    EXPECT_GT(lastZ, 11.5f);  // it went through the doorway
    EXPECT_LT(lastZ, 12.5f);  // and no further than the room's edge
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 0);
}

TEST_F(ProjectileTest, CastSoundPitchLiesBetweenOneAndThree) {
    for (int i = 0; i < 40; ++i)
        Shoot("templates/projectiles/fire_1", {-3, 1, -6}, 180);
    engine->RunFrames(1);
    int casts = 0;
    for (const auto& p : audio->played()) {
        if (p.clip != "SFX_PROJECTILE_CAST") continue;
        ++casts;
        EXPECT_GE(p.pitch, 1);
        EXPECT_LE(p.pitch, 3);
    }
    // Without this count, the loop would pass even if no cast sound had played.
    EXPECT_EQ(casts, 40);
}

// A long fight against enemies that cannot die: piercing, bouncing volleys from every group.
TEST_F(ProjectileTest, ALongFightKeepsTheEntityCountBounded) {
    DefineEnemy({.isInvincible = true});
    DefineArena({{-3, 0, 3}, {0, 0, 5}, {3, 0, 3}, {0, 0, -3}}, {{{-4, 1, -4}, {1, 2, 1}}});
    EnterArena(Element::Ice, Element::Wind);
    size_t baseline = engine->entityCount();
    // Three per group make 3 + 6 + 6 + 3 = 18 projectiles a volley, and two volleys make 36 an
    // attack.
    AppManager::shotFrontCount = AppManager::shotDiagonalCount = AppManager::shotSideCount =
        AppManager::shotRearCount = 3;
    AppManager::shotMultiCount = 2;
    size_t firstHalf = 0, secondHalf = 0;
    for (int frame = 0; frame < 60 * 40; ++frame) {
        engine->RunFrames(1);
        if (frame < 60 * 10) continue;  // the first volleys are still building up
        // The 30 s after the warm-up are split into two windows of 15 s, and the peak of each is
        // kept.
        size_t& window = frame < 60 * 25 ? firstHalf : secondHalf;
        window = std::max(window, engine->entityCount());
    }
    EXPECT_GT(hits.size(), 100u);
    // The later peak may exceed the earlier by a tenth, so 200 entities allow 220; a steady leak
    // would grow past that.
    EXPECT_LE(secondHalf, firstHalf + firstHalf / 10);
    Attack()->canAttack = false;
    // Three seconds without new volleys give the shots in flight time to end.
    engine->RunFrames(60 * 3);
    EXPECT_TRUE(Projectiles().empty());
    EXPECT_LE(engine->entityCount(), baseline + 2);
}

}  // namespace
