#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/AppManager.h"
#include "enemies/Boss_Attacks.h"
#include "enemies/EnemyAI_Variants.h"
#include "enemies/Projectile_Enemy.h"
#include "platform/anim/Animator.h"
#include "platform/physics/Physics.h"

// Enemies on a bare engine: a behaviour, an attack component, and a hero entity when a test
// needs one. Frames are a quarter second long so that timers add up exactly.
namespace {

class EnemyBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppManager::ResetToInitialValues();
        EngineOptions options;
        options.headlessFrameTime = FrameTime();
        engine = std::make_unique<Engine>(options);
        engine->AddSystem(std::make_unique<PhysicsSystem>());
        AnimatorLibrary::Get().Define("test/enemy_states", Json::parse(R"({
            "parameters": {"die": "trigger", "move": "trigger", "idle": "trigger",
                           "attack": "trigger", "ismoving": "bool", "attackindex": "int"},
            "layers": [{"defaultState": "idle", "states": {"idle": {}, "dying": {}}}]})"));
        TemplateLibrary::Get().Define("test/shot", Json::parse(R"({
            "name": "Shot", "layer": 12, "components": [
                {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.1},
                {"type": "Projectile_Enemy_Normal"}]})"));
    }
    void TearDown() override {
        engine.reset();
        AppManager::ResetToInitialValues();
    }
    virtual float FrameTime() const { return 0.25f; }
    float attackInterval = 0;

    // An enemy whose behaviour is `ai` and whose attack component is `attack`; boss attacks
    // get three entries, the first with a one-muzzle group.
    Entity* Enemy(const std::string& ai, const std::string& attack, float idle = 1,
                  bool boss = false) {
        Json e = Json::parse(R"({"name": "Enemy", "tag": "enemy", "components": [],
            "children": [{"name": "Model", "components": [
                              {"type": "Animator", "controller": "test/enemy_states"}]},
                         {"name": "Muzzles", "components": [{"type": "FirePoint"}],
                          "children": [{"name": "M0", "position": [0, 0, 1]}]}]})");
        Json a = {{"type", attack}, {"attackInterval", attackInterval}};
        if (attack.rfind("Boss", 0) == 0 || attack == "Enemy_Attack_Boss") {
            Json entry = {{"attackAnimationHitDelay", 0.5}, {"attackFirepoint", "#Muzzles"}};
            a["attacks"] = Json::array({entry, entry, entry});
            if (attack == "Boss_Buddy_Attack") a["projectileTemplate"] = "test/shot";
        }
        e["components"] = Json::array(
            {{{"type", ai}, {"idleDuration", idle}, {"enemyType", boss ? "Boss" : "Minion"}}, a});
        TemplateLibrary::Get().Define("test/enemy_" + ai, e);
        return Instantiate("test/enemy_" + ai);
    }
    Entity* Hero(Vector3 at) {
        Entity* h = engine->CreateEntity("Hero");
        h->tag = "Player";
        h->transform().localPosition = at;
        return h;
    }
    int Shots() const {
        int n = 0;
        for (const auto& e : engine->entities())
            n += e->name == "Shot" && !e->isDestroying();
        return n;
    }

    std::unique_ptr<Engine> engine;
};

TEST_F(EnemyBehaviourTest, IdleLeadsWhereEachVariantSaysOnceTheTimerReachesItsLength) {
    struct Case {
        const char* ai;
        const char* attack;
        int forcedAttack;  // the boss's chosen attack, -1 for none
        EnemyState after;
        bool exact;  // starts its idle timer at 0 (the others start it at random)
    };
    const Case cases[] = {
        {"EnemyAI_Basic", "Enemy_Attack", -1, EnemyState::Moving, true},
        {"EnemyAI_Basic_Creeper", "Enemy_Attack", -1, EnemyState::Attacking, false},
        {"EnemyAI_Basic_Pollenator", "Enemy_Attack", -1, EnemyState::Attacking, false},
        {"EnemyAI_Basic_Desserter", "Boss_Desserter_Attack", -1, EnemyState::Moving, true},
        {"EnemyAI_Basic_Gardener", "Boss_Gardener_Attack", 2, EnemyState::Attacking, true},
        {"EnemyAI_Basic_Gardener", "Boss_Gardener_Attack", 1, EnemyState::Moving, true},
        {"EnemyAI_Boss", "Enemy_Attack_Boss", 2, EnemyState::Attacking, true},
        {"EnemyAI_Boss", "Enemy_Attack_Boss", 0, EnemyState::Moving, true},
        {"EnemyAI_Buddy", "Boss_Buddy_Attack", -1, EnemyState::Attacking, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ai) + " attack " + std::to_string(c.forcedAttack));
        Entity* e = Enemy(c.ai, c.attack);
        auto* ai = e->GetComponent<EnemyAI_Basic>();
        engine->RunFrames(1);  // first update: the bosses enter Idle and draw an attack
        if (c.forcedAttack >= 0) {
            if (auto* g = e->GetComponent<Boss_Gardener_Attack>())
                g->nextAttackIndex = c.forcedAttack;
            if (auto* b = e->GetComponent<Enemy_Attack_Boss>()) b->nextAttackIndex = c.forcedAttack;
        }
        // One second of idling is four frames; the first already counted one.
        engine->RunFrames(2);
        if (c.exact) {
            EXPECT_EQ(ai->currentState, EnemyState::Idle);
        }
        engine->RunFrames(1);
        EXPECT_EQ(ai->currentState, c.after);
        engine->Destroy(e);
        engine->RunFrames(1);
    }
}

TEST_F(EnemyBehaviourTest, AStunFreezesTheModelAndReturnsToTheStateBeforeTheFirstStun) {
    Entity* e = Enemy("EnemyAI_Basic", "Enemy_Attack");
    auto* ai = e->GetComponent<EnemyAI_Basic>();
    Animator* anim = e->GetComponentInChildren<Animator>();
    ai->DoSetState(EnemyState::Moving);
    ai->DoStunEnemy(0.5f);
    EXPECT_EQ(ai->currentState, EnemyState::Stunned);
    EXPECT_FALSE(anim->enabled());
    engine->RunFrames(1);
    ai->DoStunEnemy(0.5f);  // restarts the count; the return state stays Moving
    engine->RunFrames(1);
    EXPECT_EQ(ai->currentState, EnemyState::Stunned);
    engine->RunFrames(1);
    EXPECT_EQ(ai->currentState, EnemyState::Moving);
    EXPECT_TRUE(anim->enabled());

    // Killed while stunned: the death animation must be able to play.
    ai->DoStunEnemy(5);
    ai->DoSetState(EnemyState::Dying);
    EXPECT_EQ(ai->currentState, EnemyState::Dying);
    EXPECT_TRUE(anim->enabled());
    // An attack sequence that ends later cannot take it out of dying.
    ai->DoSetState(EnemyState::Idle);
    engine->RunFrames(1);
    EXPECT_EQ(ai->currentState, EnemyState::Dying);
}

TEST_F(EnemyBehaviourTest, ABossForbidsTheInstantKillUntilItStartsDying) {
    AppManager::playerCanInstantKill = true;
    Entity* boss = Enemy("EnemyAI_Buddy", "Boss_Buddy_Attack", 10, true);
    EXPECT_FALSE(AppManager::playerCanInstantKill);
    engine->RunFrames(2);
    EXPECT_FALSE(AppManager::playerCanInstantKill);
    boss->GetComponent<EnemyAI_Basic>()->DoSetState(EnemyState::Dying);
    EXPECT_TRUE(AppManager::playerCanInstantKill);
}

class BossSequenceTest : public EnemyBehaviourTest {
protected:
    float FrameTime() const override { return 0.01f; }
};

TEST_F(BossSequenceTest, TheBuddysTripleVolleyIsSpacedByAFifthOfASecondThenIdles) {
    Hero({0, 0, 8});
    // Longer than the whole volley, so that one attack runs alone; the boss idles it away.
    attackInterval = 2;
    Entity* e = Enemy("EnemyAI_Buddy", "Boss_Buddy_Attack", 100, true);
    auto* ai = e->GetComponent<EnemyAI_Basic>();
    auto* attack = e->GetComponent<Boss_Buddy_Attack>();
    engine->RunFrames(210);
    ASSERT_TRUE(attack->isAttackReady);
    attack->nextAttackIndex = 0;
    ai->DoSetState(EnemyState::Attacking);
    std::vector<float> shotTimes;
    float idleAt = -1;
    float t = 0;
    for (int frame = 0; frame < 300 && idleAt < 0; ++frame) {
        int before = Shots();
        engine->RunFrames(1);
        t += 0.01f;
        for (int n = Shots(); n > before; --n)
            shotTimes.push_back(t);
        if (ai->currentState == EnemyState::Idle) idleAt = t;
    }
    ASSERT_EQ(shotTimes.size(), 3u);
    // The wind-up of the entry comes first.
    EXPECT_GE(shotTimes[0], 0.5f);
    EXPECT_NEAR(shotTimes[1] - shotTimes[0], 0.2f, 0.025f);
    EXPECT_NEAR(shotTimes[2] - shotTimes[1], 0.2f, 0.025f);
    EXPECT_NEAR(idleAt - shotTimes[0], 0.6f, 0.03f);
}

TEST_F(EnemyBehaviourTest, LobTargetsStayInTheirSquareAndDrawEachAxisOnItsOwn) {
    Vector3 hero{3, 2, -4};
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    int differ = 0;
    for (int i = 0; i < 2000; ++i) {
        Vector3 p = LobTargetAround(hero, 2.5f);
        EXPECT_EQ(p.y, 0);  // on the floor, whatever the hero's height
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        differ += std::fabs((p.x - hero.x) - (p.z - hero.z)) > 1e-3f;
    }
    EXPECT_GE(minX, 0.5f);
    EXPECT_LE(maxX, 5.5f);
    EXPECT_GE(minZ, -6.5f);
    EXPECT_LE(maxZ, -1.5f);
    // The square is filled, not a line: x and z are independent draws.
    EXPECT_LT(minX, 0.7f);
    EXPECT_GT(maxZ, -1.7f);
    EXPECT_GT(differ, 1900);
}

TEST_F(EnemyBehaviourTest, TheDesserterWalksItsRectangleOneLegBeforeEachAttack) {
    Json e = Json::parse(R"({"name": "Desserter", "components": [
        {"type": "EnemyAI_Basic_Desserter", "enemyType": "Boss", "idleDuration": 100},
        {"type": "Boss_Desserter_Attack", "attackInterval": 100},
        {"type": "Enemy_Movement_Range_Desserter", "movementSpeed": 0.5, "xMovement": 3,
         "zMovement": 5}]})");
    TemplateLibrary::Get().Define("test/desserter", e);
    Entity* boss = Instantiate("test/desserter", Vector3{-1, 0, 7}, Quaternion::identity());
    auto* ai = boss->GetComponent<EnemyAI_Basic>();
    engine->RunFrames(1);
    struct Leg {
        Vector3 end;
    };
    // It starts as if its last leg went up: right, down, left, up, and round again.
    const Leg legs[] = {{{2, 0, 7}}, {{2, 0, 2}}, {{-1, 0, 2}}, {{-1, 0, 7}}, {{2, 0, 7}}};
    for (const Leg& leg : legs) {
        ai->DoSetState(EnemyState::Moving);
        engine->RunFrames(7);  // a leg lasts 1 / movementSpeed = 2 s, eight frames
        EXPECT_EQ(ai->currentState, EnemyState::Moving);
        engine->RunFrames(1);
        EXPECT_EQ(ai->currentState, EnemyState::Attacking);
        Vector3 at = boss->transform().position();
        EXPECT_NEAR(at.x, leg.end.x, 1e-4f);
        EXPECT_NEAR(at.z, leg.end.z, 1e-4f);
        ai->DoSetState(EnemyState::Idle);
    }
}

// ---- lobbed shots -------------------------------------------------------------------------

class LobTest : public EnemyBehaviourTest {
protected:
    float FrameTime() const override { return 1.0f / 64; }
    void SetUp() override {
        EnemyBehaviourTest::SetUp();
        TemplateLibrary::Get().Define("test/bomb", Json::parse(R"({
            "name": "Bomb", "layer": 12, "components": [
                {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.1},
                {"type": "Projectile_Enemy_LobBomb", "lobForwardDistance": 3}]})"));
        TemplateLibrary::Get().Define("test/lob", Json::parse(R"({
            "name": "Lob", "layer": 12, "components": [
                {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                {"type": "SphereCollider", "isTrigger": true, "radius": 0.1},
                {"type": "Projectile_Enemy_Lob", "burstOnHit": true, "damage": 11,
                 "lobBombTemplate": "test/bomb", "burstPoint": "#Burst"}],
            "children": [{"name": "Burst", "components": [{"type": "FirePoint"}], "children": [
                {"name": "A", "rotation": [0, 0, 0]}, {"name": "B", "rotation": [0, 90, 0]},
                {"name": "C", "rotation": [0, 180, 0]}]}]})"));
    }
    int Count(const char* name) const {
        int n = 0;
        for (const auto& e : engine->entities())
            n += e->name == name && !e->isDestroying();
        return n;
    }
};

TEST_F(LobTest, FliesItsArcAboveTheLandingPointAndBurstsWhenItLands) {
    // A handle, not a pointer: the lob is freed in the frame it lands.
    Ref<Entity> lob = Instantiate("test/lob", Vector3{0, 3, 0}, Quaternion::identity());
    engine->RunFrames(1);  // first update: the start point is taken
    lob->GetComponent<Projectile_Enemy_Lob>()->DoSetTarget(Vector3{8, 0, 0});
    float peak = 0, peakAt = 0, firstY = -1, t = 0, goneAt = -1;
    Vector3 last;
    for (int frame = 0; frame < 64 && lob && !lob->isDestroying(); ++frame) {
        engine->RunFrames(1);
        t += 1.0f / 64;
        if (!lob || lob->isDestroying()) {
            goneAt = t;
            break;
        }
        last = lob->transform().position();
        if (firstY < 0) firstY = last.y;
        if (last.y > peak) peak = last.y, peakAt = t;
    }
    // Measured from the landing height, not from the 3 units it started at.
    EXPECT_GT(firstY, 0);
    EXPECT_LT(firstY, 0.5f);
    EXPECT_NEAR(peak, 6, 0.02f);
    EXPECT_NEAR(peakAt, kPi / 6, 1.0f / 64);
    // Removed in the frame in which its flight time reaches one second, low over the target.
    EXPECT_NEAR(goneAt, 1.0f, 1e-4f);
    EXPECT_LT(last.y, 1.5f);
    EXPECT_NEAR(last.x, 8, 0.2f);
    // Gone after one second, leaving one bomb per muzzle of its burst, each with its damage.
    engine->RunFrames(2);
    EXPECT_EQ(Count("Lob"), 0);
    EXPECT_EQ(Count("Bomb"), 3);
    for (const auto& e : engine->entities())
        if (e->name == "Bomb") {
            EXPECT_EQ(e->GetComponent<Projectile_Enemy_LobBomb>()->damage, 11);
        }
    // The bombs fly their own one-second arc and vanish.
    engine->RunFrames(70);
    EXPECT_EQ(Count("Bomb"), 0);
}

TEST_F(LobTest, ALobWithoutATargetNeverMoves) {
    Entity* lob = Instantiate("test/lob", Vector3{1, 2, 3}, Quaternion::identity());
    engine->RunFrames(200);
    ASSERT_TRUE(lob && !lob->isDestroying());
    EXPECT_EQ(lob->transform().position(), (Vector3{1, 2, 3}));
}

}  // namespace
