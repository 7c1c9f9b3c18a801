/*
 * Checks the hero's attack at three levels: the damage worked out for a single projectile, the
 * timing, aim and layout of volleys in a room, and the projectile that results from each pair of
 * elements in the two spell slots. The first group needs no room and sets the AppManager values
 * that the damage calculation reads. The room tests define an arena before entering it, then step
 * frames and look at the projectiles in flight. Where a test fires by hand through DoAttack, it
 * first switches canAttack off so that the hero's own timer adds no volleys.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "enemies/FirePoint.h"
#include "platform/input/Joystick.h"
#include "player/Player_Movement.h"
#include "support/SpellsFixture.h"

namespace {

// ---- damage of one projectile ----------------------------------------------------------------

class ProjectileDamageTest : public ::testing::Test {
protected:
    // The AppManager values are static and outlive a test, so they are reset on both sides: no
    // test here inherits another's upgrades or leaves its own behind.
    void SetUp() override { AppManager::ResetToInitialValues(); }
    void TearDown() override { AppManager::ResetToInitialValues(); }
    Engine engine;
};

// The bonus is added to the attack first, then a second volley and a second front shot each cost a
// factor of 0.8 with rounding, and a critical multiplies by 1 + bonus/100. Two volleys and two
// front shots turn 300 into 240 and then 192, and a critical with 100 % bonus doubles that to 384.
// With Fire's 150 and two volleys, 450 becomes 360.
TEST_F(ProjectileDamageTest, VolleysAndFrontShotsReduceCriticalsMultiplyThenRound) {
    struct Case {
        const char* what;
        int attack;
        int bonus;
        int multi, front, others;
        float critChance, critBonus;
        int damage;
        bool critical;
    };
    const Case cases[] = {
        {"two volleys, two front shots", 300, 0, 2, 2, 0, 0, 100, 192, false},
        {"the same as a critical", 300, 0, 2, 2, 0, 100, 100, 384, true},
        {"diagonal, side and rear shots cost nothing", 300, 0, 1, 1, 3, 0, 100, 300, false},
        {"no volleys at all", 300, 0, 0, 1, 0, 0, 100, 300, false},
        {"Fire's boost comes before the reductions", 300, 150, 2, 1, 0, 0, 100, 360, false},
        {"each reduction rounds", 7, 0, 2, 2, 0, 0, 100, 5, false},  // 5.6 -> 6 -> 4.8 -> 5
        {"200 % bonus triples", 300, 0, 1, 1, 0, 100, 200, 900, true},
        // The factor is not rounded: each pick of +20 % counts from the first.
        {"one pick of +20 %", 300, 0, 1, 1, 0, 100, 120, 660, true},
        {"two picks of +20 %", 300, 0, 1, 1, 0, 100, 140, 720, true},
        {"150 % bonus is two and a half times", 300, 0, 1, 1, 0, 100, 150, 750, true},
        {"the damage rounds halves to even", 5, 0, 1, 1, 0, 100, 150, 12, true},  // 12.5
        {"and up from an odd half", 7, 0, 1, 1, 0, 100, 150, 18, true},           // 17.5
        {"a chance of 0 never criticals", 300, 0, 1, 1, 0, 0, 900, 300, false},
    };
    // One shot is recalculated for all cases, so each DpUpdateDamage must start from the attack
    // value and not from the damage left by the call before.
    auto* shot = engine.CreateEntity("Shot")->AddComponent<Projectile_Player_Normal>();
    for (const auto& c : cases) {
        AppManager::playerCurrentAttackDamage = c.attack;
        AppManager::shotMultiCount = c.multi;
        AppManager::shotFrontCount = c.front;
        AppManager::shotDiagonalCount = AppManager::shotSideCount = AppManager::shotRearCount =
            c.others;
        AppManager::playerCurrentCriticalChance = c.critChance;
        AppManager::playerCurrentCriticalDamageBonusPercent = c.critBonus;
        AppManager::playerCurrentInstantKillChance = 0;
        for (int roll = 0; roll < 5; ++roll) {
            shot->DpUpdateDamage(c.bonus);
            EXPECT_EQ(shot->damage, c.damage) << c.what;
            EXPECT_EQ(shot->isCriticalHit, c.critical) << c.what;
        }
    }
}

TEST_F(ProjectileDamageTest, InstantKillSkipsTheCriticalAndNeverFiresWhileABossLives) {
    ScopedLogCapture log;
    AppManager::playerCurrentAttackDamage = 300;
    AppManager::playerCurrentCriticalChance = 100;
    AppManager::playerCurrentCriticalDamageBonusPercent = 100;
    AppManager::playerCurrentInstantKillChance = 100;
    // Damage is rolled as the component is added, without a call to DpUpdateDamage, so the values
    // and the log capture above must be in place first.
    auto* shot = engine.CreateEntity("Shot")->AddComponent<Projectile_Player_Normal>();
    EXPECT_EQ(shot->damage, Enemy_Health::kInstantKillDamage);
    EXPECT_FALSE(shot->isCriticalHit);
    EXPECT_FALSE(log->Contains("Critical hit!"));

    TemplateLibrary::Get().Define("test/boss", Json::parse(R"({
        "name": "Boss", "components": [{"type": "EnemyAI_Basic", "enemyType": "Boss"}]})"));
    auto* ai = Instantiate("test/boss")->GetComponent<EnemyAI_Basic>();
    // With the instant-kill chance at 100, a single roll that ignored the boss would show. The
    // critical applies instead: 300 doubled is 600.
    for (int i = 0; i < 20; ++i) {
        shot->DpUpdateDamage(0);
        EXPECT_EQ(shot->damage, 600);
        EXPECT_TRUE(shot->isCriticalHit);
    }
    ai->DoSetState(EnemyState::Dying);  // a dying boss gives instant kills back
    shot->DpUpdateDamage(0);
    EXPECT_EQ(shot->damage, Enemy_Health::kInstantKillDamage);
}

// ---- the attack in a room --------------------------------------------------------------------

class PlayerAttackTest : public SpellsFixture {
protected:
    int ProjectileCount() { return static_cast<int>(Projectiles().size()); }
};

TEST_F(PlayerAttackTest, WalkingHoldsFireAndTheFirstStillFrameFires) {
    DefineArena({{0, 0, 6}});
    EnterArena();
    auto* stick = engine->FindObjectOfType<VirtualJoystick>();
    stick->SetAxes(1, 0);
    engine->RunFrames(180);  // 3 s walking east, the timer running meanwhile
    EXPECT_EQ(ProjectileCount(), 0);
    EXPECT_GE(Attack()->lastAttackTime, 2.9f);
    stick->Release();
    // The timer is far past its interval by now, so the attack needs just one frame without
    // movement.
    engine->RunFrames(1);
    EXPECT_EQ(Attack()->lastAttackTime, 0);  // fired in the first frame standing still
    engine->RunFrames(2);                    // the volley leaves at the next physics step
    EXPECT_EQ(ProjectileCount(), 1);
}

TEST_F(PlayerAttackTest, NoEnemyNoAttackWhileTheTimerKeepsGrowing) {
    DefineArena({});
    EnterArena();
    engine->RunFrames(120);
    EXPECT_EQ(ProjectileCount(), 0);
    EXPECT_GE(Attack()->lastAttackTime, 1.9f);
    EXPECT_EQ(Played("SFX_PROJECTILE_CAST"), 0);
}

TEST_F(PlayerAttackTest, TurnsToTheNearestEnemyTheEarlierOneOnTiesKeepingOnlyTheYaw) {
    DefineArena({{-3, 0, -5}, {3, 0, -5}, {0, 0, 5}});
    EnterArena();
    // From here the first two enemies are equally far, 5 units (3 across, 4 ahead), and the third
    // is 14 away, so the list order decides.
    Hero()->transform().SetPosition({0, 0, -9});
    Transform* nearest = Attack()->DoFindNearestEnemy();
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest, &LevelManager::instance->enemiesList[0]->transform());
    // A target above the hero would tilt it; only the turn about the vertical remains.
    nearest->SetPosition({-3, 4, -5});
    Attack()->RotateToFaceTarget(*nearest);
    // Zero x and z mean a turn about the vertical alone. The flat offset (-3, 4) of length 5 gives
    // the facing (-0.6, 0.8); the target's height has no part in it.
    Quaternion q = Hero()->transform().rotation();
    EXPECT_FLOAT_EQ(q.x, 0);
    EXPECT_FLOAT_EQ(q.z, 0);
    EXPECT_NEAR(q.y * q.y + q.w * q.w, 1, 1e-5f);
    Vector3 f = Hero()->transform().forward();
    EXPECT_NEAR(f.x, -0.6f, 1e-4f);
    EXPECT_NEAR(f.z, 0.8f, 1e-4f);
}

TEST_F(PlayerAttackTest, EachGroupFiresTheArrangementForItsCountInItsOwnDirection) {
    DefineArena({{0, 0, 6}});
    for (int n = 1; n <= 3; ++n) {
        EnterArena();
        // The hero's own attacks are off, so the projectiles counted below come from the one
        // DoAttack call. Its null target leaves the hero facing +z.
        Attack()->canAttack = false;
        AppManager::shotFrontCount = AppManager::shotDiagonalCount = AppManager::shotSideCount =
            AppManager::shotRearCount = n;
        engine->RunFrames(1);
        Attack()->DoAttack(nullptr);
        engine->RunFrames(2);
        // Sideways counts from the hero's facing (+z): front, diagonal, side and rear.
        std::map<std::string, int> byDirection;
        for (auto* p : Projectiles()) {
            Vector3 f = p->transform().forward();
            // Sorting by z alone puts left and right together, which is why diagonal and side
            // expect 2 * n. For n = 2 that is 2 front, 4 diagonal, 4 side and 2 rear.
            std::string d = f.z > 0.9f    ? "front"
                            : f.z > 0.3f  ? "diagonal"
                            : f.z > -0.3f ? "side"
                                          : "rear";
            byDirection[d]++;
        }
        EXPECT_EQ(byDirection["front"], n) << n;
        EXPECT_EQ(byDirection["diagonal"], 2 * n) << n;
        EXPECT_EQ(byDirection["side"], 2 * n) << n;
        EXPECT_EQ(byDirection["rear"], n) << n;
        auto* front = Attack()->firepointFront.get();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(front->muzzleGroups()[k]->activeSelf(), k == n - 1);
    }
}

TEST_F(PlayerAttackTest, FourFrontShotsFireThreeAndWarnOncePerCauseAndRun) {
    auto warnings = [&] {
        int n = 0;
        for (const auto& l : log->lines())
            n += l.text == "are we supporting 4 shots?";
        return n;
    };
    DefineArena({{0, 0, 6}});
    EnterArena();
    Attack()->canAttack = false;
    AppManager::shotFrontCount = 4;
    AppManager::shotMultiCount = 2;
    engine->RunFrames(1);
    log->Clear();
    Attack()->DoAttack(nullptr);
    engine->RunFrames(2);
    EXPECT_EQ(ProjectileCount(), 3);
    // 16 frames since the attack are about 0.27 s, enough for the second volley, which must not
    // repeat the warning.
    engine->RunFrames(14);  // the second volley, 0.2 s later
    EXPECT_EQ(ProjectileCount(), 6);
    EXPECT_EQ(warnings(), 1);
    Attack()->DoAttack(nullptr);
    engine->RunFrames(16);
    EXPECT_EQ(warnings(), 1) << "the same cause again";
    AppManager::shotDiagonalCount = 5;  // another group
    engine->RunFrames(1);
    Attack()->DoAttack(nullptr);
    engine->RunFrames(2);
    EXPECT_EQ(warnings(), 2);

    EnterArena();  // a new run
    Attack()->canAttack = false;
    AppManager::shotFrontCount = 4;
    engine->RunFrames(1);
    Attack()->DoAttack(nullptr);
    engine->RunFrames(2);
    // The log still holds the two earlier warnings, so 3 means the new run warned again for a
    // cause already reported.
    EXPECT_EQ(warnings(), 3);
}

TEST_F(PlayerAttackTest, ABossRoomHoldsTheHerosFireUntilReleased) {
    DefineArena({{0, 0, 6}});
    World& w = GameDataManager::instance->worldLevelsData->worldList[0];
    w.roomType = {RoomType::Normal, RoomType::Boss, RoomType::Normal};
    w.bossList = {{true, RoomType::Boss, "test/arena"}};
    EnterArena();
    // Without the story dialog no boss introduction ends, and only the release below frees it.
    engine->Destroy(engine->Find("Canvas/StoryDialog"));
    ASSERT_EQ(LevelManager::instance->DoGetCurrentRoomType(), RoomType::Boss);
    EXPECT_FALSE(Attack()->canAttack);
    // Two seconds would be enough for two shots at the 0.8 s interval if the hero were free to
    // fire.
    engine->RunFrames(120);
    EXPECT_EQ(ProjectileCount(), 0);
    LevelManager::instance->DoReleasePlayerAttack();
    EXPECT_TRUE(Attack()->canAttack);
    // The timer stood still while held: the first shot comes one interval after the release.
    double released = Time::time();
    ASSERT_TRUE(engine->RunUntil([&] { return ProjectileCount() > 0; }, 2));
    EXPECT_NEAR(Time::time() - released, 0.8, 0.05);
}

// ---- the 25 slot pairs -----------------------------------------------------------------------

class SpellMixingTest : public SpellsFixture {};

// Describes a projectile by its entity name and its effect components, for example
// Projectile_Fire1 + ProjectileEffect_Fire1 + ProjectileEffect_Ice1. The set sorts the effects and
// drops repeats, so the order in which components were added does not matter.
std::string Signature(Projectile_Player_Normal& p) {
    std::set<std::string> effects;
    for (const auto& c : p.entity().components())
        if (dynamic_cast<ProjectileEffect*>(c.get())) effects.insert(c->info()->name);
    std::string s = p.entity().name;
    for (const auto& e : effects)
        s += " + " + e;
    return s;
}

TEST_F(SpellMixingTest, EveryPairOfSlotsKillsWithWhatTheMixingTableSays) {
    const Element kinds[] = {Element::Fire, Element::Ice, Element::Wind, Element::Lightning,
                             Element::Earth};
    DefineArena({{-2, 0, 2}, {0, 0, 4}, {2, 0, 2}});
    for (Element e0 : kinds) {
        for (Element e1 : kinds) {
            std::string pair = std::string(EnumName(e0)) + "/" + EnumName(e1);
            EnterArena(e0, e1);
            std::set<std::string> signatures;
            // Signatures are gathered while the fight runs, because projectiles are destroyed
            // along the way. The wait ends when no enemy with health is left, or fails after 40 s.
            bool cleared = engine->RunUntil(
                [&] {
                    for (auto* p : Projectiles())
                        signatures.insert(Signature(*p));
                    return HealthEnemies().empty();
                },
                40);
            EXPECT_TRUE(cleared) << pair;

            // Equal slots give a level 2 projectile with one level 2 effect; different slots give
            // the first slot's level 1 projectile with both level 1 effects.
            bool same = e0 == e1;
            const char* level = same ? "2" : "1";
            std::set<std::string> effects{std::string("ProjectileEffect_") + EnumName(e0) + level};
            if (!same) effects.insert(std::string("ProjectileEffect_") + EnumName(e1) + "1");
            std::string expected = std::string("Projectile_") + EnumName(e0) + level;
            for (const auto& e : effects)
                expected += " + " + e;
            EXPECT_EQ(signatures, std::set<std::string>{expected}) << pair;

            // Fire adds 75 from either slot and 150 when it fills both, so a hit deals 300, 375 or
            // 450.
            int fire = same && e0 == Element::Fire                    ? 150
                       : (e0 == Element::Fire || e1 == Element::Fire) ? 75
                                                                      : 0;
            ASSERT_FALSE(hits.empty()) << pair;
            EXPECT_EQ(hits.front().element, e0) << pair;
            for (const auto& h : hits) {
                EXPECT_EQ(h.damage, 300 + fire) << pair;
                // Only the projectile's own element, or Earth for the splash around the target.
                EXPECT_TRUE(h.element == e0 ||
                            (e1 == Element::Earth && h.element == Element::Earth))
                    << pair << " " << EnumName(h.element);
            }
            // Layer collisions are global state: Ice/Ice must switch the pair 9 and 11 off, and
            // the next round, Ice/Wind, must find it on again.
            bool icePair = e0 == Element::Ice && e1 == Element::Ice;
            EXPECT_EQ(Physics::GetIgnoreLayerCollision(9, 11), icePair) << pair;
        }
    }
}

}  // namespace
