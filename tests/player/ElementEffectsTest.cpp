/*
 * Drives player shots carrying elemental effects against enemies and walls, and checks the damage,
 * hits, sounds, particles, bounces and stuns that follow. Tests of a single touch park a
 * motionless shot and call its onHitEnemy by hand with a chosen collider, so nothing depends on
 * flight. Tests of piercing, bouncing and leaping let the shot fly and run the engine until it
 * hits or is gone. An arena has to be set up first, because shots and enemies are placed in it and
 * results are read from the hits and played sounds the fixture records.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "presentation/ParticleEffectsManager.h"
#include "support/SpellsFixture.h"

namespace {

class ElementEffectsTest : public SpellsFixture {
protected:
    // Enters an arena with enemies at the given spots; the hero holds its fire.
    void Arena(const std::vector<Vector3>& enemies, const std::vector<Obstacle>& solids = {}) {
        DefineArena(enemies, solids);
        EnterArena();
        // Shots the hero fired by himself would add hits and sounds to those the tests count.
        Attack()->canAttack = false;
    }
    // The enemy standing nearest to a point.
    Enemy_Health* EnemyAt(Vector3 p) {
        // Null when the room has no enemies. On equal distances the one listed first stays, as the
        // comparison is strict.
        Enemy_Health* best = nullptr;
        for (auto* h : HealthEnemies())
            if (!best || Vector3::Distance(h->transform().position(), p) <
                             Vector3::Distance(best->transform().position(), p))
                best = h;
        return best;
    }
    // A shot that stays where it is put, its effects started, for touches made by hand.
    Projectile_Player_Normal* StillShot(const std::string& id, Vector3 at,
                                        Element added = Element::None) {
        auto* shot = Shoot(id, at, 0, added);
        // The speed goes to zero before the first frame runs, so the shot is still at its given
        // spot when the caller touches something with it.
        shot->movementSpeed = 0;
        engine->RunFrames(1);
        return shot;
    }
    // Matches hits to an enemy by place, within a thousandth of a unit of where it stands now, so
    // it only works for enemies that have not moved since they were hit.
    int HitsOn(Enemy_Health* e) {
        int n = 0;
        for (const auto& h : hits)
            n += Vector3::Distance(h.position, e->transform().position()) < 1e-3f;
        return n;
    }
};

// What one enemy touch shows and does, in order: particle effects as they are spawned, and
// the damage as the enemy takes it.
TEST_F(ElementEffectsTest, AnEnemyTouchRunsDefaultsThenDamageThenEachEffectInOrder) {
    Arena({{0, 0, 4}});
    auto* shot = StillShot("templates/projectiles/earth_1", {0, 1, -4}, Element::Fire);
    EXPECT_EQ(shot->onHitEnemy.size(), 4u);  // particles, damage, Earth, Fire
    std::vector<std::string> journal;
    std::set<uint64_t> seen;
    // Appends the effects that have appeared since the last call. The instance id keeps one that
    // is still alive from being entered twice.
    auto drain = [&] {
        for (const auto& e : engine->entities())
            if (e->name.rfind("CFX_", 0) == 0 && seen.insert(e->instanceId()).second)
                journal.push_back(e->name);
    };
    // Marks the effects already in the scene as seen, then drops their entries, so the journal
    // holds only what the touch spawns.
    drain();
    journal.clear();
    Enemy_Health::showDamageNumber = [&](Entity& n, Vector3, float, int damage, Element element,
                                         bool) {
        // Draining before the damage is entered puts effects spawned ahead of it first. Without
        // this CFX_HIT would be listed after the damage.
        drain();
        journal.push_back(std::string("damage ") + EnumName(element) + " " +
                          std::to_string(damage));
        engine->Destroy(&n);
    };
    size_t soundsBefore = audio->played().size();
    shot->onHitEnemy(*HealthEnemies().front()->GetComponent<Collider>());
    drain();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"CFX_HIT", "damage Earth 375", "CFX_ROCK_HIT_SPLASH_SMALL",
                                        "CFX_FIRE_SPLASH", "CFX_FIRE_HIT"}));
    std::vector<std::string> sounds;
    for (size_t i = soundsBefore; i < audio->played().size(); ++i)
        sounds.push_back(audio->played()[i].clip);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SFX_IMPACT_EARTH", "SFX_IMPACT_FIRE"}));
    EXPECT_TRUE(shot->isDestroying);  // both destroy; once is all it takes
}

TEST_F(ElementEffectsTest, OnlyIceOnTheShotKeepsAnEnemyTouchFromDestroyingIt) {
    Arena({{0, 0, 4}});
    struct Case {
        const char* projectile;
        Element added;
        bool survives;
    };
    // Ice counts whether it is added or the shot's own, as on ice_2, and it overrides the ending
    // that fire_1 shows without it. The wind_1 shot outlives an enemy touch with no ice at all.
    const Case cases[] = {
        {"fire_1", Element::None, false},      {"fire_1", Element::Ice, true},
        {"lightning_1", Element::Ice, true},   {"earth_1", Element::Ice, true},
        {"lightning_2", Element::None, false}, {"earth_2", Element::None, false},
        {"ice_2", Element::None, true},        {"wind_1", Element::None, true},
    };
    // This one enemy takes the touches of all the cases, so it must live through them for the
    // reference to stay valid.
    Collider& enemy = *HealthEnemies().front()->GetComponent<Collider>();
    for (const auto& c : cases) {
        // The shot waits more than ten units from the enemy, so the single hit expected comes from
        // the call below and not from a collision.
        auto* shot =
            StillShot(std::string("templates/projectiles/") + c.projectile, {-3, 1, -6}, c.added);
        hits.clear();
        shot->onHitEnemy(enemy);
        std::string what = std::string(c.projectile) + " + " + EnumName(c.added);
        EXPECT_EQ(hits.size(), 1u) << what;
        EXPECT_EQ(shot->isDestroying, !c.survives) << what;
        engine->Destroy(&shot->entity());
        engine->RunFrames(1);
    }
}

TEST_F(ElementEffectsTest, FireRecomputesTheDamageWithItsBoostFirst) {
    Arena({{0, 0, 4}});
    // Set before the shot is made, since its damage is already worked out when StillShot returns.
    // 450 less a fifth is 360, while adding the 150 after the reduction would give 240 + 150 =
    // 390.
    AppManager::shotMultiCount = 2;  // 300 + 150, then reduced: 360
    auto* two = StillShot("templates/projectiles/fire_2", {-3, 1, -6});
    EXPECT_EQ(two->damage, 360);
    AppManager::shotMultiCount = 1;
    auto* one = StillShot("templates/projectiles/ice_1", {-3, 1, -6}, Element::Fire);
    EXPECT_EQ(one->damage, 375);
}

TEST_F(ElementEffectsTest, AnIceShotPiercesThreeEnemiesAndTheNextWallEndsIt) {
    Arena({{0, 0, -2}, {0, 0, 2}, {0, 0, 6}});
    // The Ref turns false once the entity is gone, which a plain pointer could not tell.
    Ref<Entity> shot = &Shoot("templates/projectiles/ice_1", {0, 1, -6}, 0)->entity();
    ASSERT_TRUE(engine->RunUntil([&] { return !shot; }, 3));
    ASSERT_EQ(hits.size(), 3u);
    for (auto* e : HealthEnemies())
        EXPECT_EQ(HitsOn(e), 1);
    EXPECT_EQ(Played("SFX_IMPACT_ICE"), 3);
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 1);  // the door ends it the usual way
}

// A wall turned 45 degrees sends a shot flying north off to the west: the bounce follows the
// contact's own normal. The shot passes through the enemy on its new way and the next wall
// ends it without a sound.
TEST_F(ElementEffectsTest, WindBouncesOffTheContactNormalAndTheSecondWallEndsItSilently) {
    // The wall's near face crosses x = 0 at z = 2 - 0.25 * sqrt(2), about 1.65. The shot turns a
    // little short of that and flies west along the line where the enemy stands.
    Arena({{-4, 0, 1.3f}}, {{{0, 1.5f, 2}, {4, 3, 0.5f}, 45, "wall"}});
    auto* shot = Shoot("templates/projectiles/wind_1", {0, 1, -6}, 0);
    Ref<Entity> ref = &shot->entity();
    Rigidbody* rb = shot->rb;
    ASSERT_TRUE(engine->RunUntil([&] { return Played("SFX_WALLBOUNCE") == 1; }, 2));
    engine->RunFrames(2);  // the new velocity is taken at the next physics step
    Vector3 v = rb->velocity;
    EXPECT_NEAR(v.x, -16, 0.5f);
    EXPECT_NEAR(v.z, 0, 0.5f);
    EXPECT_NEAR(shot->transform().forward().x, -1, 1e-3f);
    float lastX = 0;
    ASSERT_TRUE(engine->RunUntil(
        [&] {
            // The position can't be read once the shot is gone, so the last one seen alive is kept
            // to show how far it got.
            if (ref) lastX = ref->transform().position().x;
            return !ref;
        },
        2));
    EXPECT_LT(lastX, -6.2f);  // at the west wall
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 1);
    EXPECT_EQ(Played("SFX_IMPACT_WIND"), 1);
}

TEST_F(ElementEffectsTest, StrongWindLeapsToTheNearestOtherEnemyAndEndsWhenItsBouncesAreUsed) {
    Arena({{0, 0, 0}, {4, 0, 2}, {-6, 0, 7}});
    auto* shot = Shoot("templates/projectiles/wind_2", {0, 1, -6}, 0);
    // One bounce is spent on the leap from the first enemy, so the second hit ends the shot. The
    // enemy at (4, 0, 2) is about 4.5 units from the first, the other about 9.2.
    shot->GetComponent<ProjectileEffect_Wind2>()->bounceCount = 1;
    Ref<Entity> ref = &shot->entity();
    ASSERT_TRUE(engine->RunUntil([&] { return hits.size() == 1; }, 2));
    engine->RunFrames(2);
    ASSERT_TRUE(ref);
    // The aim is taken at height 1, where the shot flies, because the leap keeps it level.
    Vector3 toNext = (Vector3{4, 1, 2} - shot->transform().position()).normalized();
    Vector3 v = shot->rb->velocity.normalized();
    EXPECT_GT(Vector3::Dot(v, toNext), 0.99f);
    EXPECT_NEAR(shot->rb->velocity.y, 0, 1e-4f);
    ASSERT_TRUE(engine->RunUntil([&] { return !ref; }, 2));
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(HitsOn(EnemyAt({4, 0, 2})), 1);
    EXPECT_EQ(HitsOn(EnemyAt({-6, 0, 7})), 0);
}

TEST_F(ElementEffectsTest, StrongWindOnTheRoomsLastEnemyEndsAtOnce) {
    Arena({{0, 0, 0}});
    Ref<Entity> ref = &Shoot("templates/projectiles/wind_2", {0, 1, -6}, 0)->entity();
    ASSERT_TRUE(engine->RunUntil([&] { return !hits.empty(); }, 2));
    engine->RunFrames(1);
    EXPECT_FALSE(ref);
    // With no other enemy to leap to, the shot must not fly on and bounce off a wall.
    EXPECT_EQ(Played("SFX_WALLBOUNCE"), 0);
}

// The projectile flies at body height, so the splash reaches less far along the floor.
TEST_F(ElementEffectsTest, EarthSplashesEveryOtherEnemyWithinItsRadiusIn3D) {
    // Floor distances of about 1.62 and 1.85, which one unit of height turns into 1.9 and 2.1.
    // Measured along the floor both would lie within 2, so only a distance in 3D tells them apart.
    const float nearX = std::sqrt(1.9f * 1.9f - 1), farX = std::sqrt(2.1f * 2.1f - 1);
    Arena({{0, 0, 4}, {nearX, 0, 0}, {-farX, 0, 0}});
    auto* shot = StillShot("templates/projectiles/earth_1", {0, 1, 0});
    // More than four units from the shot, so its one hit is the touch itself and not the splash.
    Enemy_Health* touched = EnemyAt({0, 0, 4});
    shot->onHitEnemy(*touched->GetComponent<Collider>());
    EXPECT_EQ(HitsOn(touched), 1);
    EXPECT_EQ(HitsOn(EnemyAt({nearX, 0, 0})), 1);
    EXPECT_EQ(HitsOn(EnemyAt({-farX, 0, 0})), 0);
    for (const auto& h : hits)
        EXPECT_EQ(h.damage, 300);
    EXPECT_EQ(hits.back().element, Element::Earth);
}

TEST_F(ElementEffectsTest, LightningStunsMinionsAndBossesByTheirOwnChanceAndLength) {
    Arena({});
    // Without particle effects the stun roll is the only draw of a touch.
    engine->Destroy(&ParticleEffectsManager::instance->entity());
    engine->RunFrames(1);
    struct Case {
        EnemyAI_Basic::EnemyType type;
        const char* projectile;
        int roll;
        float stun;  // 0: not stunned
    };
    using T = EnemyAI_Basic::EnemyType;
    // Rolls of 49 and 50 lie on either side of the minion's chance: a roll below 50 stuns, 50 does
    // not.
    const Case cases[] = {
        {T::Minion, "lightning_1", 49, 0.5f}, {T::Minion, "lightning_1", 50, 0},
        {T::Minion, "lightning_2", 0, 1.0f},  {T::Boss, "lightning_1", 9, 0.1f},
        {T::Boss, "lightning_2", 10, 0},
    };
    for (const auto& c : cases) {
        std::string what =
            std::string(EnumName(c.type)) + " " + c.projectile + " roll " + std::to_string(c.roll);
        // The definition comes before Instantiate so that the enemy gets this case's type. The
        // high health lets it survive the hit and show its state afterwards.
        DefineEnemy({.maxHealth = 100000, .type = c.type});
        Entity* enemy = Instantiate("test/health_enemy", {0, 0, 4});
        auto* ai = enemy->GetComponent<EnemyAI_Basic>();
        auto* shot = StillShot(std::string("templates/projectiles/") + c.projectile, {-3, 1, -6});
        // Arranged after the shot has started and right before the touch, so that no other draw
        // can use up the roll.
        ArrangeNextRoll(c.roll);
        shot->onHitEnemy(*enemy->GetComponent<Collider>());
        EXPECT_TRUE(shot->isDestroying) << what;
        if (c.stun == 0) {
            EXPECT_EQ(ai->currentState, EnemyState::Idle) << what;
        } else {
            EXPECT_EQ(ai->currentState, EnemyState::Stunned) << what;
            EXPECT_FALSE(ai->animator->enabled()) << what;
            double start = Time::time();
            // The result needs no check: a stun that never ended would run to the limit of 3 and
            // fail the length test below.
            engine->RunUntil([&] { return ai->currentState != EnemyState::Stunned; }, 3);
            EXPECT_NEAR(Time::time() - start, c.stun, 0.02) << what;
            EXPECT_EQ(ai->currentState, EnemyState::Idle) << what;
            EXPECT_TRUE(ai->animator->enabled()) << what;
        }
        engine->Destroy(enemy);
        engine->RunFrames(1);
    }
}

}  // namespace
