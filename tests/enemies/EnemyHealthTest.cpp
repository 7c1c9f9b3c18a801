/*
 * Checks how enemies scale their health, take hits and die. Most tests run an enemy in a bare
 * Engine with an EffectsSystem, hurt it through DoTakeDamage and read the outcome from its fields,
 * from the recorded effects and from AppManager; the last test does the same in an arena with a
 * hero and a LevelManager. AppManager, the template library, the damage number hook and the
 * chest's list are static and outlive a test, so SetUp puts them into a known state before an
 * enemy is spawned.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/Animator.h"
#include "platform/fx/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "support/AnimatorProbe.h"
#include "support/SpellsFixture.h"

// A boss chest that only remembers what it was given.
class TestBossChest : public Component {
public:
    // Static because the chest is created from a template and may be gone by the time a test
    // looks. It keeps growing until someone clears it, so each round that counts entries must
    // start with an empty list.
    static inline std::vector<std::string> given;
    void DoUpdateLootData(std::string targetEquipmentID) { given.push_back(targetEquipmentID); }
};
// The template "test/chest" refers to the component by the name given here, so the two strings
// must stay the same.
VC_REGISTER_COMPONENT(TestBossChest) {
    return ComponentDef<TestBossChest>("Test_BossChest")
        .Op("DoUpdateLootData", &TestBossChest::DoUpdateLootData);
}

namespace {

// Enemies on their own, without a room: nothing but their health and behaviour.
class EnemyHealthTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppManager::ResetToInitialValues();
        TemplateLibrary::Get().ClearCache();
        effects = engine.AddSystem(std::make_unique<EffectsSystem>());
        TemplateLibrary::Get().Define("test/number", Json::parse(R"({"name": "Number"})"));
        TemplateLibrary::Get().Define("test/chest", Json::parse(R"({
            "name": "Chest", "components": [{"type": "Test_BossChest"}]})"));
        // Stands in for the floating number: it notes the damage and destroys the number's entity
        // at once, so that none pile up in the engine. The lambda holds this fixture's address and
        // must not stay set after the test.
        Enemy_Health::showDamageNumber = [this](Entity& n, Vector3, float, int damage, Element,
                                                bool) {
            numbers.push_back(damage);
            engine.Destroy(&n);
        };
        TestBossChest::given.clear();
    }
    void TearDown() override {
        // The hook is static while the fixture is not: left in place, the next hit in another test
        // would call into a destroyed object.
        Enemy_Health::showDamageNumber = nullptr;
        AppManager::ResetToInitialValues();
    }

    // Builds the enemy from one JSON skeleton and overwrites the fields that vary. The fields are
    // reached by index, so the AI has to stay first and the health second in the component list.
    // The lookup by base class also finds an Enemy_Health_Boss, which the caller then casts.
    Enemy_Health* Spawn(EnemyAI_Basic::EnemyType type, int maxHealth, bool invincible = false,
                        const char* healthType = "Enemy_Health") {
        Json e = Json::parse(R"({
            "name": "Enemy", "tag": "enemy",
            "components": [{"type": "EnemyAI_Basic"},
                           {"type": "Enemy_Health", "model": "#Model",
                            "guiDamageTextTemplate": "test/number"}],
            "children": [{"name": "Model", "components": [{"type": "MeshRenderer"}]}]})");
        e["components"][0]["enemyType"] = EnumName(type);
        e["components"][1]["type"] = healthType;
        e["components"][1]["maxHealth"] = maxHealth;
        e["components"][1]["isInvincible"] = invincible;
        if (std::string(healthType) == "Enemy_Health_Boss") {
            e["components"][1]["dropChest"] = true;
            e["components"][1]["bossChestTemplate"] = "test/chest";
            e["components"][1]["bossChestUniqueEquipmentID"] = "weapon_unique";
        }
        TemplateLibrary::Get().Define("test/enemy_alone", e);
        return Instantiate("test/enemy_alone")->GetComponent<Enemy_Health>();
    }

    const std::vector<int>& vibrations() const { return effects->records().vibrations; }

    Engine engine;
    EffectsSystem* effects = nullptr;
    std::vector<int> numbers;
};

// The two fractional bonuses sit exactly on a half: 100 with 37.5 % gives 137.5 and goes up to
// 138, while 36.5 % gives 136.5 and goes down to 136. Ordinary rounding away from zero would make
// the second 137. The boss keeps its 1000 despite a bonus of 60.
TEST_F(EnemyHealthTest, OnlyMinionsGainTheRoomBonusRoundedHalvesToEven) {
    using T = EnemyAI_Basic::EnemyType;
    struct Case {
        T type;
        float bonus;
        int designed;
        int scaled;
    };
    const Case cases[] = {
        {T::Minion, 0, 100, 100},     {T::Minion, 15, 100, 115},    {T::Minion, 60, 100, 160},
        {T::Minion, 37.5f, 100, 138}, {T::Minion, 36.5f, 100, 136}, {T::Boss, 60, 1000, 1000},
    };
    for (const auto& c : cases) {
        // Set before the spawn, so the bonus is in place whenever the new enemy reads it.
        AppManager::enemiesHealthBonusPercentCurrent = c.bonus;
        Enemy_Health* h = Spawn(c.type, c.designed);
        engine.RunFrames(1);
        EXPECT_EQ(h->maxHealth, c.scaled) << EnumName(c.type) << " " << c.bonus;
        EXPECT_EQ(h->currentHealth, c.scaled) << EnumName(c.type) << " " << c.bonus;
        // More frames would reveal a repeated scaling: 115 with 15 % on top again would become
        // 132.
        engine.RunFrames(3);
        EXPECT_EQ(h->maxHealth, c.scaled) << "scaled once";
        engine.Destroy(&h->entity());
    }
}

// The hit lands before any frame has run, yet 100 has already become 115, and 115 - 40 leaves 75.
// The frames that follow must neither scale again nor refill the health to 115.
TEST_F(EnemyHealthTest, AHitBeforeTheFirstFrameFindsTheHealthAlreadyScaled) {
    AppManager::enemiesHealthBonusPercentCurrent = 15;
    Enemy_Health* h = Spawn(EnemyAI_Basic::EnemyType::Minion, 100);
    h->DoTakeDamage(40);
    EXPECT_EQ(h->currentHealth, 75);
    EXPECT_FALSE(h->isKilled());
    engine.RunFrames(2);
    EXPECT_EQ(h->maxHealth, 115);
    EXPECT_EQ(h->currentHealth, 75);
}

TEST_F(EnemyHealthTest, AnInvincibleEnemyShowsEveryHitButKeepsItsHealth) {
    Enemy_Health* h = Spawn(EnemyAI_Basic::EnemyType::Minion, 100, true);
    engine.RunFrames(1);
    auto* model = h->model.get();
    // With the last argument true the pulse is 200; the later hit, which leaves it at its default,
    // gives 15. The number and the tint are there right after the call, without a frame in
    // between.
    h->DoTakeDamage(500, Element::Fire, true);
    EXPECT_EQ(numbers, std::vector<int>{500});
    EXPECT_EQ(model->tint, Color::red());
    EXPECT_EQ(vibrations(), std::vector<int>{200});
    EXPECT_EQ(h->currentHealth, 100);
    EXPECT_FALSE(h->isKilled());
    engine.RunFrames(10);
    h->DoTakeDamage(Enemy_Health::kInstantKillDamage);  // a second tint runs its own time
    engine.RunFrames(10);                               // 0.33 s after the first hit
    EXPECT_EQ(model->tint, Color::clear());
    EXPECT_EQ(vibrations(), (std::vector<int>{200, 15}));
    EXPECT_EQ(h->currentHealth, 100);
}

// Every kind shows a hit as a knock-back pose and a red body while it walks as well as while it
// stands, with no wind-up tell lit, and has a death of its own.
TEST_F(EnemyHealthTest, EveryKindShowsAHitApartFromItsTellAndHasADeath) {
    for (const char* kind : {"walker", "beetsaber", "ranged", "creeper", "pollenator", "boss_buddy",
                             "boss_desserter", "boss_gardener", "boss_headchef"}) {
        SCOPED_TRACE(kind);
        Enemy_Health* h = Spawn(EnemyAI_Basic::EnemyType::Minion, 1000);
        // The reference is tested before it is followed, so a template whose "#Model" does not
        // resolve ends in a failed assertion and not in a crash.
        Entity* model = h->model.get() ? &h->model->entity() : nullptr;
        ASSERT_NE(model, nullptr);
        // The animator is added to the model before the first frame, and the frame after it gives
        // the controller time to load; the states can only be asked for once isReady holds.
        auto* animator = model->AddComponent<Animator>();
        animator->controller = AnimatorRef{std::string("animators/enemy_") + kind};
        engine.RunFrames(1);
        ASSERT_TRUE(animator->isReady());
        // Puts the enemy into its walk by hand, since the hurt pose has to show over the movement
        // too.
        h->GetComponent<EnemyAI_Basic>()->currentState = EnemyState::Moving;
        h->DoTakeDamage(10, Element::Fire, false);
        engine.RunFrames(2);
        EXPECT_EQ(h->model->tint, Color::red());
        EXPECT_TRUE(PlaysState(*animator, "hurt"));
        EXPECT_FALSE(PlaysState(*animator, "windup"));
        // Played directly, so this proves only that the controller has a state called "die", not
        // that a kill leads to it.
        animator->Play("die");
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("die"));
        engine.Destroy(&h->entity());
        engine.RunFrames(1);
    }
}

// The health stops at 0 and does not go negative, however large the damage. The state is Dying as
// soon as the call returns, as no frame is run before the checks.
TEST_F(EnemyHealthTest, AnInstantKillLeavesZeroAndAShortPulse) {
    Enemy_Health* h = Spawn(EnemyAI_Basic::EnemyType::Minion, 1000);
    engine.RunFrames(1);
    h->DoTakeDamage(Enemy_Health::kInstantKillDamage, Element::Ice, false);
    EXPECT_EQ(h->currentHealth, 0);
    EXPECT_TRUE(h->isKilled());
    EXPECT_EQ(vibrations(), std::vector<int>{15});
    EXPECT_EQ(h->GetComponent<EnemyAI_Basic>()->currentState, EnemyState::Dying);
}

TEST_F(EnemyHealthTest, ABossDeathSlowsTimeAndItsChestGetsThePieceWhenTheDrawEqualsTheChance) {
    for (bool justBelow : {false, true}) {
        auto* boss = static_cast<Enemy_Health_Boss*>(
            Spawn(EnemyAI_Basic::EnemyType::Boss, 1000, false, "Enemy_Health_Boss"));
        // In the second round this also shows that the flag raised by the first boss's death has
        // been lowered again.
        EXPECT_FALSE(AppManager::playerCanInstantKill);
        engine.RunFrames(1);
        boss->DoTakeDamage(1000);
        EXPECT_TRUE(AppManager::playerCanInstantKill);
        ASSERT_FALSE(effects->records().slowMotion.empty());
        EXPECT_FLOAT_EQ(effects->records().slowMotion.back().duration, 2);
        EXPECT_FLOAT_EQ(effects->records().slowMotion.back().timeScale, 0.3f);
        // Without a room nothing else draws: the chest's draw is the next value.
        Random::State s = Random::GetState();
        // Takes the next random value and then puts the generator back, so the chest draws this
        // same number.
        float draw = Random::value();
        Random::SetState(s);
        // One float step decides the case: a chance equal to the draw wins the piece, the nearest
        // smaller float does not, so the comparison has to include equality. Stepping towards -1
        // and not 0 gives even a draw of 0 a smaller neighbour.
        boss->bossChestUniqueEquipmentChance = justBelow ? std::nextafter(draw, -1.0f) : draw;
        boss->OnDieAnimationEnd();
        boss->OnDieAnimationEnd();  // a repeated clip end changes nothing
        ASSERT_EQ(TestBossChest::given.size(), 1u) << justBelow;
        EXPECT_EQ(TestBossChest::given[0], justBelow ? "" : "weapon_unique");
        Entity* chest = engine.Find("Chest");
        ASSERT_TRUE(chest);
        EXPECT_EQ(chest->transform().position(), Vector3::zero());
        // The boss is looked for after a frame has run, once its removal has been carried out.
        engine.RunFrames(1);
        EXPECT_FALSE(engine.FindObjectOfType<Enemy_Health_Boss>());
        engine.Destroy(chest);
        engine.RunFrames(1);
        // Without this the second round would find two entries and fail its count of one.
        TestBossChest::given.clear();
    }
}

// ---- death in a room ------------------------------------------------------------------------

class EnemyDeathTest : public SpellsFixture {};

TEST_F(EnemyDeathTest, AKillIsReportedOnceAndTheCorpseDropsOnceWhenItsDeathEnds) {
    DefineArena({{-2, 0, 4}, {2, 0, 4}});
    EnterArena();
    // Keeps the hero from attacking on its own, which would add hits and kills to the ones counted
    // here.
    Attack()->canAttack = false;
    AppManager::playerCurrentMaxHealth = 500;
    AppManager::playerCurrentHealth = 100;
    AppManager::playerCurrentLifestealPercent = 10;
    Enemy_Health* a = HealthEnemies()[0];
    // A Ref turns false once its entity is gone, so it can still be asked when the plain pointer
    // `a` no longer may be used.
    Ref<Entity> corpse = &a->entity();
    size_t shakes = effects->records().shakes.size();

    a->DoTakeDamage(600);
    EXPECT_EQ(LevelManager::instance->enemiesList.size(), 1u);
    EXPECT_FALSE(LevelManager::instance->isRoomCleared());
    // The lifesteal is 10 % of the maximum of 500, not of the 600 damage: 100 + 50 gives 150.
    EXPECT_EQ(AppManager::playerCurrentHealth, 150);  // the kill's lifesteal
    EXPECT_EQ(effects->records().shakes.size(), shakes + 1);
    EXPECT_FALSE(a->GetComponent<Collider>()->enabled());  // shots pass through the corpse

    // The corpse still takes hits, a splash say, but dies no second time.
    a->DoTakeDamage(300, Element::Earth);
    // The second hit is recorded like the first, but health and shake count stay as they were: the
    // rewards hang on the kill, not on the hit.
    EXPECT_EQ(hits.size(), 2u);
    EXPECT_EQ(AppManager::playerCurrentHealth, 150);
    EXPECT_EQ(effects->records().shakes.size(), shakes + 1);
    EXPECT_TRUE(corpse);

    ASSERT_TRUE(engine->RunUntil([&] { return !corpse; }, 1));  // its death clip ends it
    EXPECT_EQ(engine->FindObjectsOfType<Pickup_GoldCoin>().size(), 1u);
    EXPECT_EQ(Played("SFX_ENEMY_DEATH"), 1);
    EXPECT_TRUE(engine->Find("CFX_DEATH_PARTICLE"));
    EXPECT_FALSE(LevelManager::instance->isRoomCleared());

    // The first enemy has left the list, so index 0 is now the survivor.
    Enemy_Health* b = HealthEnemies()[0];
    b->DoTakeDamage(600);
    EXPECT_TRUE(LevelManager::instance->isRoomCleared());  // cleared at the kill already
    b->OnDieAnimationEnd();
    // Ending the death twice by hand must still add a single coin, which makes two together with
    // the first corpse's.
    b->OnDieAnimationEnd();
    engine->RunFrames(1);
    EXPECT_EQ(engine->FindObjectsOfType<Pickup_GoldCoin>().size(), 2u);
    EXPECT_TRUE(HealthEnemies().empty());
}

}  // namespace
