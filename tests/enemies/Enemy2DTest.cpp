#include <gtest/gtest.h>

#include "core/AppManager.h"
#include "enemies/Enemy2D.h"
#include "platform/physics/Physics.h"
#include "player/Player_Health.h"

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
    Entity* Hero(Vector3 at) {
        Entity* h = engine.CreateEntity("Hero");
        h->tag = "Player";
        h->transform().localPosition = at;
        return h;
    }
    int Shots() {
        int n = 0;
        for (const auto& e : engine.entities())
            n += e->name == "Shot" && !e->isDestroying();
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
    EXPECT_GT(treant->lastAttackTime(), 1.9f);
    Hero({0, 6, 0});
    engine.RunFrames(2);
    EXPECT_GE(Shots(), 1);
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
            shotsFired = std::max(shotsFired, Shots());
            return health->currentHealth < 500;
        },
        5));
    EXPECT_GE(shotsFired, 1);
}

}  // namespace
