/*
 * Runs a flat-plane shooting enemy on a bare engine with physics added, and checks how it aims,
 * fires, takes damage and dies. The enemy looks for an entity tagged as the player and shoots on a
 * timer, so a test steers it by placing a hero and running frames. The first tests use a minimal
 * template defined in the fixture; the last one loads the arena's own template and follows its
 * animation from wind-up to corpse.
 */
#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "enemies/Enemy2D.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "player/Player_Health.h"
#include "support/AnimatorProbe.h"

namespace {

class Enemy2DTest : public ::testing::Test {
protected:
    void TearDown() override { AppManager::ResetToInitialValues(); }
    void SetUp() override {
        AppManager::ResetToInitialValues();
        engine.AddSystem(std::make_unique<PhysicsSystem>());
        TemplateLibrary::Get().Define("test/treant_shot", Json::parse(R"({
            "name": "Shot", "components": [
                {"type": "Rigidbody2D", "gravityScale": 0},
                {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.2},
                {"type": "Projectile2D_Enemy_Normal", "damage": 30}]})"));
        TemplateLibrary::Get().Define("test/treant", Json::parse(R"({
            "name": "Treant", "tag": "enemy", "components": [
                {"type": "Rigidbody2D", "bodyType": "Kinematic"},
                {"type": "CircleCollider2D", "radius": 0.5},
                {"type": "Enemy2D_Treant", "attackInterval": 1, "projectileTemplate": "test/treant_shot"}]})"));
        treant = Instantiate("test/treant")->GetComponent<Enemy2D_Treant>();
    }
    // The tag is what makes this entity a target; it has no collider or health until a test adds
    // them.
    Entity* Hero(Vector3 at) {
        Entity* h = engine.CreateEntity("Hero");
        h->tag = "Player";
        h->transform().localPosition = at;
        return h;
    }
    // Leaves out entities already marked for destruction, which can still be in the engine's list
    // until they are freed.
    int Shots(const char* name = "Shot") {
        int n = 0;
        for (const auto& e : engine.entities())
            n += e->name == name && !e->isDestroying();
        return n;
    }
    Engine engine;
    Enemy2D_Treant* treant = nullptr;
};

TEST_F(Enemy2DTest, TurnsItsUpAxisTowardTheHero) {
    struct Case {
        Vector3 hero;
        float degrees;
    };
    // 0 degrees points up, so the angle is that of the direction minus 90: a hero to the right
    // lies at 0 and gives -90, one to the left lies at 180 and gives 90.
    for (Case c : {Case{{5, 0, 0}, -90}, Case{{0, 5, 0}, 0}, Case{{-5, 0, 0}, 90}}) {
        Entity* hero = Hero(c.hero);
        treant->RotateToFacePlayer();
        EXPECT_NEAR(treant->GetComponent<Rigidbody2D>()->rotation(), c.degrees, 1e-3) << c.hero.x;
        engine.Destroy(hero);
        engine.RunFrames(1);
    }
}

TEST_F(Enemy2DTest, FiresOnlyWithAHeroAndDiesBelowZero) {
    engine.RunFrames(120);  // no hero: the timer runs, nothing is fired
    EXPECT_EQ(Shots(), 0);
    // The timer is past the interval of 1 and runs on, so a shot comes within two frames of a hero
    // appearing.
    EXPECT_GT(treant->lastAttackTime(), 1.9f);
    Hero({0, 6, 0});
    engine.RunFrames(2);
    EXPECT_GE(Shots(), 1);
    // A handle, because the treant pointer dangles once the entity is freed. Health is not clamped
    // (100 - 150 = -50) and can still be read until the next frame runs.
    Ref<Entity> body = &treant->entity();
    treant->DoTakeDamage(150);
    EXPECT_EQ(treant->currentHealth(), -50);
    engine.RunFrames(1);
    EXPECT_FALSE(body);
}

TEST_F(Enemy2DTest, TheShotFliesUpItsAxisAndHurtsTheHero) {
    Entity* hero = Hero({0, 4, 0});
    hero->AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
    hero->AddComponent<CircleCollider2D>()->radius = 0.5f;
    auto* health = hero->AddComponent<Player_Health>();
    engine.RunFrames(1);
    int shotsFired = 0;
    ASSERT_TRUE(engine.RunUntil(
        [&] {
            // Keeps the highest count of any frame, since the shot may already be gone in the
            // frame in which the hurt shows.
            shotsFired = std::max(shotsFired, Shots());
            return health->currentHealth < 500;
        },
        5));
    EXPECT_GE(shotsFired, 1);
}

// The arena's treant shows what every kind does: an idle sway, a wind-up that runs up to each
// shot with its seed lit, a hit apart from that tell, and a death where it stood once the body
// itself is gone.
TEST_F(Enemy2DTest, TheArenaTreantWindsUpBeforeEachShotShowsAHitAndHasADeath) {
    engine.Destroy(&treant->entity());
    Hero({0, -6, 0});
    Entity* tree = Instantiate("templates/arena2d/treant", {1, 2, 0});
    ASSERT_NE(tree, nullptr);
    auto* enemy = tree->GetComponent<Enemy2D_Treant>();
    auto* animator = tree->GetComponentInChildren<Animator>();
    ASSERT_TRUE(enemy && enemy->model && animator);
    engine.RunFrames(1);
    ASSERT_TRUE(animator->isReady());
    EXPECT_TRUE(PlaysState(*animator, "idle"));
    Transform* seed = tree->transform().Find("Model/Tell");
    ASSERT_NE(seed, nullptr);

    for (int shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE("shot " + std::to_string(shot));
        const int before = Shots("TreantShot");
        float toldFor = 0, sinceTold = 1e9f;
        bool lit = false;
        ASSERT_TRUE(engine.RunUntil(
            [&] {
                if (PlaysState(*animator, "windup")) {
                    // Measures one unbroken wind-up: a gap under 0.05 s is bridged, and a longer
                    // one restarts the count at a single frame. The huge starting value of
                    // sinceTold makes the first wind-up frame restart it too.
                    toldFor = sinceTold < 0.05f ? toldFor + Time::deltaTime() : Time::deltaTime();
                    sinceTold = 0;
                    lit = lit || seed->entity().activeSelf();
                } else {
                    sinceTold += Time::deltaTime();
                }
                return Shots("TreantShot") > before;
            },
            4));
        EXPECT_GT(toldFor, 0.6f);
        EXPECT_LT(sinceTold, 0.1f);
        EXPECT_TRUE(lit);
    }

    enemy->DoTakeDamage(10);  // just after a shot: no tell runs
    engine.RunFrames(2);
    EXPECT_EQ(enemy->model->tint, Color::red());
    EXPECT_TRUE(PlaysState(*animator, "hurt"));
    EXPECT_FALSE(PlaysState(*animator, "windup"));
    EXPECT_EQ(enemy->currentHealth(), 150);

    Ref<Entity> body = tree;
    enemy->DoTakeDamage(1000);
    enemy->DoTakeDamage(1000);  // a second shot in the same frame leaves no second corpse
    engine.RunFrames(1);
    EXPECT_FALSE(body);
    int corpses = 0;
    for (const auto& e : engine.entities())
        corpses += e->name == "TreantCorpse";
    EXPECT_EQ(corpses, 1);
    Ref<Entity> corpse = engine.Find("TreantCorpse");
    ASSERT_TRUE(corpse);
    // With neither a collider nor an enemy component, the corpse cannot be hit or fire again.
    EXPECT_EQ(corpse->GetComponentInChildren<Collider2D>(), nullptr);
    EXPECT_EQ(corpse->GetComponentInChildren<Enemy2D>(), nullptr);
    auto* dying = corpse->GetComponent<Animator>();
    ASSERT_NE(dying, nullptr);
    EXPECT_NEAR(Vector3::Distance(dying->transform().position(), {1, 2, 0}), 0, 0.05f);
    EXPECT_TRUE(PlaysState(*dying, "die"));
    // The condition is never true, so this simply runs for one second, by which time the corpse
    // must have gone on its own.
    engine.RunUntil([] { return false; }, 1.0);
    EXPECT_FALSE(corpse);
}

}  // namespace
