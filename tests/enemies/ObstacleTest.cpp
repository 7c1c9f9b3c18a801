/*
 * Checks when an obstacle hurts the hero and by how much. The hazards are built from small
 * templates far away, and the tests hand them the hero's collider directly through OnTriggerEnter
 * or OnCollisionEnter, so the moment of each touch is exact; only the last test leaves the contact
 * to the engine. Damage is read as the health missing from 500, which is why the hero's health,
 * dodge chance and damage reduction are fixed before anything is touched.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "enemies/Obstacle.h"
#include "platform/physics/Physics.h"
#include "support/RunFixture.h"

namespace {

// Holds the damage a fixture enemy's attack would give its contact colliders.
class TestEnemyAttack : public Component {
public:
    DamageType damageType = DamageType::Flat;
    float attackDamage = 20;
};

class ObstacleTest : public RunFixture {
protected:
    void SetUp() override {
        RunFixture::SetUp();
        EnterRoom(1);
        // Set after the room has been entered, so that entering cannot overwrite them. With no
        // dodge and no reduction each counted touch costs its full amount.
        AppManager::playerCurrentMaxHealth = 500;
        AppManager::playerCurrentHealth = 500;
        AppManager::playerCurrentDodgeChance = 0;
        AppManager::passiveBuffCollisionDamageReduction = 0;
        engine->RunFrames(1);
        heroCollider = Hero()->GetComponent<Collider>();
        ASSERT_NE(heroCollider, nullptr);
    }

    // A hazard far from the hero, touched only by hand.
    Obstacle* Hazard(const char* type, const char* contact, float cooldown) {
        // The extra braces around the component make "components" a list holding one object, the
        // form the other templates write as JSON text.
        Json t = {
            {"name", "Hazard"},
            {"components",
             {{{"type", type}, {"collisionType", contact}, {"collisionCooldown", cooldown}}}}};
        TemplateLibrary::Get().Define("test/hazard", t);
        Entity* e = Instantiate("test/hazard", Vector3{0, 0, 40});
        // Asks for the base class, so one helper serves garden and enemy obstacles. The result is
        // null if the template gave no entity.
        return e ? e->GetComponent<Obstacle>() : nullptr;
    }

    void Trigger(Obstacle& o) { o.OnTriggerEnter(*heroCollider); }
    void Collide(Obstacle& o) {
        Collision c;
        c.collider = heroCollider;
        c.gameObject = Hero();
        o.OnCollisionEnter(c);
    }
    // Turns seconds into frames at 60 a second: 0.5 s is 30 frames, 1.05 s is 63.
    void RunFor(double seconds) { engine->RunFrames(static_cast<int>(std::lround(seconds * 60))); }
    int Lost() const { return 500 - AppManager::playerCurrentHealth; }

    Collider* heroCollider = nullptr;
};

TEST_F(ObstacleTest, ATouchCountsAgainOnlyOnceTheCooldownHasRunOut) {
    struct Case {
        float cooldown;
        double gap;
        int hits;
    };
    const Case cases[] = {
        {1, 0.5, 1},
        {1, 1.05, 2},
        {0.25, 0.5, 2},
        {1, 0, 1},  // two colliders of the hero in the same step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cooldown << " s, back after " << c.gap << " s");
        // Lost() counts from 500, so the damage of the round before has to be undone first.
        AppManager::playerCurrentHealth = 500;
        engine->RunFrames(1);
        Obstacle* o = Hazard("Obstacle_Garden_Damage", "Trigger", c.cooldown);
        ASSERT_NE(o, nullptr);
        engine->RunFrames(1);
        Trigger(*o);
        if (c.gap > 0) RunFor(c.gap);
        Trigger(*o);
        EXPECT_EQ(Lost(), 50 * c.hits);  // 10 % of 500 a touch
        engine->Destroy(&o->entity());
        engine->RunFrames(1);
    }
}

// A contact of the wrong kind must not start the cooldown either, since the right one follows in
// the same frame and has to hurt. The second obstacle hurts in that frame as well, so the cooldown
// belongs to each obstacle and not to the hero.
TEST_F(ObstacleTest, EachKindOfObstacleListensOnlyToItsKindOfContact) {
    Obstacle* trigger = Hazard("Obstacle_Garden_Damage", "Trigger", 1);
    Collide(*trigger);
    EXPECT_EQ(Lost(), 0);
    Trigger(*trigger);
    EXPECT_EQ(Lost(), 50);

    Obstacle* solid = Hazard("Obstacle_Garden_Damage", "Collision", 1);
    Trigger(*solid);
    EXPECT_EQ(Lost(), 50);
    Collide(*solid);
    EXPECT_EQ(Lost(), 100);
}

TEST_F(ObstacleTest, ContactDamageTakesTheEnemysAttackOrKeepsItsOwn) {
    Obstacle_Enemy::findEnemyAttack = [](const Entity& root, DamageType& type, float& damage) {
        auto* a = root.GetComponent<TestEnemyAttack>();
        if (a) {
            type = a->damageType;
            damage = a->attackDamage;
        }
        // The returned component tells the obstacle whether an attack was found. For the
        // standalone hazard it is null, type and damage stay untouched, and its own values apply.
        return static_cast<Component*>(a);
    };
    TemplateLibrary::Get().Define("test/armed", Json::parse(R"({
        "name": "Armed", "components": [{"type": "Test_EnemyAttack"}],
        "children": [{"name": "Weapon", "components": [
            {"type": "Obstacle_Enemy", "collisionType": "Trigger", "attackDamage": 3}]}]})"));
    auto* weapon =
        Instantiate("test/armed", Vector3{0, 0, 40})->GetComponentInChildren<Obstacle_Enemy>();
    Obstacle* standalone = Hazard("Obstacle_Enemy", "Trigger", 1);
    engine->RunFrames(1);
    Trigger(*weapon);
    EXPECT_EQ(Lost(), 20);  // the root's flat 20, not its own 3
    Trigger(*standalone);
    EXPECT_EQ(Lost(), 70);  // its own 10 % of 500

    // With a dodge chance of 100 the touch costs nothing and the total stays at 70.
    AppManager::playerCurrentDodgeChance = 100;
    RunFor(1.1);
    Trigger(*weapon);
    EXPECT_EQ(Lost(), 70);
    Obstacle_Enemy::findEnemyAttack = nullptr;
}

// The bramble is placed on the hero and left for 3 s. Staying inside is not a new touch, so 50 is
// lost once.
TEST_F(ObstacleTest, AHeroStandingInAHazardIsHurtOnceOnEntering) {
    Instantiate("templates/hazards/bramble", Hero()->transform().position());
    RunFor(3);
    EXPECT_EQ(Lost(), 50);
}

VC_REGISTER_COMPONENT(TestEnemyAttack) {
    return ComponentDef<TestEnemyAttack>("Test_EnemyAttack");
}

}  // namespace
