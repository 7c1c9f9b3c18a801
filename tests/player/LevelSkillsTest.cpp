/*
 * Spawns level-up skills onto a running hero and checks what they do to the run's stats in
 * AppManager. LevelSkillEffect::DoSpawn puts an effect under the entity tagged levelskill, and the
 * effect acts when the next frame runs, so each spawn is followed by a frame before anything is
 * read. Stats and effects outlive a room, so tests that loop over cases reset AppManager first and
 * load the menu last, which destroys the effects. Other tests cover restoring saved skills, which
 * skills are offered, and what is logged.
 */
#include <functional>
#include <set>

#include "platform/engine/Random.h"
#include "player/LevelSkill_Effects.h"
#include "support/SkillsFixture.h"

namespace {

using A = AppManager;

class LevelSkillsTest : public SkillsFixture {
protected:
    // Sets round base values, 300 damage and an interval of 1, so that expected results read
    // directly as percentages. They are written before the room is entered, so the hero starts out
    // with them.
    void StartRun(int maxHealth, int health) {
        A::playerCurrentMaxHealth = maxHealth;
        A::playerCurrentHealth = health;
        A::playerCurrentAttackDamage = 300;
        A::playerCurrentAttackInterval = 1;
        EnterRoom(3);
        engine->RunFrames(1);
    }
    Entity* holder() const { return engine->FindWithTag("levelskill"); }
};

TEST_F(LevelSkillsTest, HealthFollowingSkillsTrackHealthAndGiveTheBonusBack) {
    struct Step {
        int health;
        float expected;
    };
    struct Case {
        const char* skill;
        std::function<float()> stat;
        std::vector<Step> steps;
    };
    // With 1000 maximum health, Fury shortens the interval by the missing share, but by no more
    // than half: 800 gives 0.8, while 300 and 100 both give 0.5. Rage adds the missing share to
    // damage, so 250 gives 300 * 1.75 = 525. Agility adds 40 points of dodge times the missing
    // share, so 250 gives 30. Returning to 1000 checks that no bonus is left behind.
    const Case cases[] = {
        {"Fury",
         [] { return A::playerCurrentAttackInterval; },
         {{300, 0.5f}, {800, 0.8f}, {1000, 1.0f}, {100, 0.5f}}},
        {"Rage",
         [] { return float(A::playerCurrentAttackDamage); },
         {{500, 450}, {1000, 300}, {250, 525}, {1000, 300}}},
        {"Agility", [] { return A::playerCurrentDodgeChance; }, {{500, 20}, {1000, 0}, {250, 30}}},
    };
    for (const auto& c : cases) {
        A::ResetToInitialValues();
        StartRun(1000, 1000);
        ASSERT_NE(LevelSkillEffect::DoSpawn(Record(c.skill)), nullptr);
        engine->RunFrames(1);
        for (const auto& s : c.steps) {
            A::playerCurrentHealth = s.health;
            engine->RunFrames(1);
            EXPECT_NEAR(c.stat(), s.expected, 1e-4) << c.skill << " at " << s.health;
        }
        // Destroyed with the menu, so the next case starts clean.
        engine->LoadSceneNow("Menu");
        engine->RunFrames(1);
    }
}

TEST_F(LevelSkillsTest, HealStopsAtMaximumAndStackedSkillsApplyTwice) {
    StartRun(1000, 900);
    LevelSkillEffect::DoSpawn(Record("Second Wind"));
    LevelSkillEffect::DoSpawn(Record("Quick Cast"));
    LevelSkillEffect::DoSpawn(Record("Quick Cast"));
    engine->RunFrames(1);
    // 900 + 400 is cut to 1000, though the log line below still names the full 400.
    EXPECT_EQ(A::playerCurrentHealth, 1000);
    // The two copies multiply: 1 * 0.8 * 0.8 = 0.64, not 0.6.
    EXPECT_NEAR(A::playerCurrentAttackInterval, 0.64f, 1e-5);
    EXPECT_TRUE(log->Contains("Second Wind heal = +400"));
    EXPECT_TRUE(log->Contains("Quick Cast attackspeed = +20%"));
}

TEST_F(LevelSkillsTest, EveryOfferableSkillInTheTableChangesTheRun) {
    // Collects the values a skill may alter, including whether layers 9 and 10 ignore each other,
    // so that one comparison notices a change in any of them.
    auto snapshot = [] {
        return std::make_tuple(A::playerCurrentAttackDamage, A::playerCurrentAttackInterval,
                               A::playerCurrentLifestealPercent, A::playerCurrentCriticalChance,
                               A::playerCurrentCriticalDamageBonusPercent,
                               A::playerCurrentDodgeChance, A::playerCurrentInstantKillChance,
                               A::playerCurrentHealth, A::playerCurrentMaxHealth,
                               A::playerCurrentEXPMultiplier, A::shotFrontCount,
                               A::shotDiagonalCount, A::shotSideCount, A::shotRearCount,
                               A::shotMultiCount, Physics::GetIgnoreLayerCollision(9, 10));
    };
    StartRun(1000, 1000);
    ASSERT_NE(holder(), nullptr);
    std::set<std::string> names;
    int offerable = 0;
    for (const auto& record : table->skillList) {
        // The insert fails on a name already in the set, which catches duplicates; skills are
        // looked up by name, so names must be unique.
        EXPECT_TRUE(names.insert(record.skillName).second) << record.skillName;
        EXPECT_FALSE(record.tooltip.empty()) << record.skillName;
        // Searching backwards from position 0 can only match at the start, so this tests for the
        // prefix.
        EXPECT_EQ(record.spellIcon.id.rfind("icons/skill_", 0), 0u) << record.skillName;
        if (!record.enabled) continue;
        ++offerable;
        // Half health, so the health-following skills have something to give; earlier
        // skills settle first so that only this one can change the run.
        A::playerCurrentHealth = A::playerCurrentMaxHealth / 2;
        engine->RunFrames(1);
        auto before = snapshot();
        auto* effect = LevelSkillEffect::DoSpawn(record);
        ASSERT_NE(effect, nullptr) << record.skillName;
        EXPECT_EQ(effect->skill.skillName, record.skillName);
        EXPECT_EQ(effect->entity().transform().parentEntity(), holder()) << record.skillName;
        engine->RunFrames(1);
        EXPECT_NE(snapshot(), before) << record.skillName << " changed nothing";
    }
    EXPECT_EQ(table->skillList.size(), 18u);
    EXPECT_GE(offerable, 3);
}

TEST_F(LevelSkillsTest, AContinuedRunGetsItsSkillsAgainHalfASecondIn) {
    A::lastSavedSkillList = {Record("Twin Shot"), Record("Twin Shot"), Record("Vitality")};
    A::lastSavedSkillList.push_back(Record("Vitality"));
    // A copy of a real record under a name the table lacks, standing for a saved skill that no
    // longer exists.
    A::lastSavedSkillList.back().skillName = "Forgotten";
    A::playerCurrentMaxHealth = 1000;
    A::playerCurrentHealth = 600;
    EnterRoom(5);
    // The saved skills come back half a second after entry: nothing has happened at 0.4 s, and at
    // 0.6 s they are all in place.
    RunSeconds(0.4);
    EXPECT_EQ(A::shotFrontCount, 1);
    EXPECT_TRUE(table->gainedSkills.empty());
    RunSeconds(0.2);
    // One shot at the start plus one for each saved Twin Shot.
    EXPECT_EQ(A::shotFrontCount, 3);
    EXPECT_EQ(A::playerCurrentMaxHealth, 1200);
    // The saved health already held what the skills once added: it is kept, not raised again.
    EXPECT_EQ(A::playerCurrentHealth, 600);
    // The unknown skill changes no stat and is logged as a warning, but it keeps its place in the
    // gained list.
    EXPECT_EQ(GainedNames(),
              (std::vector<std::string>{"Twin Shot", "Twin Shot", "Vitality", "Forgotten"}));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "DoGetLevelUpSkillByName not found = Forgotten"));
}

TEST_F(LevelSkillsTest, SkillsLastThroughRoomReloadsAndEndWithTheMenu) {
    A::lastSavedSkillList = {Record("Twin Shot")};
    StartRun(1000, 1000);
    RunSeconds(0.6);
    ASSERT_EQ(A::shotFrontCount, 2);
    // Held as Refs so the test can see these objects survive the room change and then be destroyed
    // with the menu.
    Ref<Player_LevelSkills> keeper = Player_LevelSkills::instance;
    Ref<LevelSkillEffect> fury = LevelSkillEffect::DoSpawn(Record("Fury"));
    engine->RunFrames(1);

    engine->LoadSceneNow("Game");  // the next room
    RunSeconds(1);
    EXPECT_EQ(Player_LevelSkills::instance, keeper.get());
    // The reloaded scene brings its own copy beside the surviving one, but instance still points
    // to the first.
    EXPECT_EQ(engine->FindObjectsOfType<Player_LevelSkills>().size(), 2u);
    EXPECT_EQ(A::shotFrontCount, 2) << "the new room's copy grants nothing again";
    ASSERT_TRUE(fury);
    // Shows that the effect spawned in the previous room still follows health: 70 percent missing
    // meets Fury's limit of half.
    A::playerCurrentHealth = 300;
    engine->RunFrames(1);
    EXPECT_NEAR(A::playerCurrentAttackInterval, 0.5f, 1e-5);

    engine->LoadSceneNow("Menu");
    EXPECT_EQ(Player_LevelSkills::instance, nullptr);
    // Full health would bring the interval back to 1 if Fury still acted, so the unchanged 0.5
    // below shows that it does not.
    A::playerCurrentHealth = 1000;
    engine->RunFrames(1);
    EXPECT_FALSE(fury);
    EXPECT_FALSE(keeper);
    EXPECT_EQ(holder(), nullptr);
    EXPECT_NEAR(A::playerCurrentAttackInterval, 0.5f, 1e-5) << "no effect acts in the menu";

    // The next run starts with no gained skills.
    engine->LoadSceneNow("Game");
    EXPECT_NE(Player_LevelSkills::instance, nullptr);
    EXPECT_TRUE(table->gainedSkills.empty());
}

TEST_F(LevelSkillsTest, AShotSkillIsOfferedOnlyWhileItsGroupCanFireOneMore) {
    struct Case {
        const char* skill;
        int* count;
    };
    const Case cases[] = {{"Twin Shot", &A::shotFrontCount},
                          {"Diagonal Shot", &A::shotDiagonalCount}};
    // An offer is a random draw, so absence is judged over 300 draws; finding the skill once is
    // enough to return true.
    auto offered = [&](const std::string& name) {
        for (int draw = 0; draw < 300; ++draw)
            for (const LevelUpSkill* s : table->DoGet3RandomSkills())
                if (s->skillName == name) return true;
        return false;
    };
    // A fixed seed makes the draws the same on every run, so the result cannot vary by luck.
    Random::InitState(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        A::ResetToInitialValues();
        StartRun(1000, 1000);
        // Each pick adds a shot up to the three a group fires; then the skill leaves the offer.
        while (*c.count < 3) {
            ASSERT_TRUE(offered(c.skill)) << "at " << *c.count << " shots";
            const int before = *c.count;
            LevelSkillEffect::DoSpawn(Record(c.skill));
            // The shot count rises only when the effect has had its frame, and the next draw
            // depends on that count.
            engine->RunFrames(1);
            ASSERT_EQ(*c.count, before + 1);
        }
        EXPECT_FALSE(offered(c.skill));
        engine->LoadSceneNow("Menu");
        engine->RunFrames(1);
    }
}

TEST_F(LevelSkillsTest, PercentagesAreLoggedWithoutFloatNoise) {
    struct Case {
        const char* skill;
        int health;  // of 1000
        const char* line;
    };
    // Agility gives 40 points times the missing share: 333 of 1000 missing is 0.333 * 40 = 13.32,
    // which must be printed without trailing digits from float arithmetic.
    const Case cases[] = {
        {"Fury", 900, "attackspeed = +10%"},
        {"Rage", 700, "attackdamage = +30%"},
        {"Agility", 900, "dodgeChance = +4%"},
        {"Agility", 667, "dodgeChance = +13.32%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        A::ResetToInitialValues();
        StartRun(1000, c.health);
        // Cleared after the run has started, so the line searched for can only come from this
        // spawn.
        log->Clear();
        ASSERT_NE(LevelSkillEffect::DoSpawn(Record(c.skill)), nullptr);
        engine->RunFrames(2);
        EXPECT_TRUE(log->Contains(std::string(c.skill) + " " + c.line));
        engine->LoadSceneNow("Menu");
        engine->RunFrames(1);
    }
}

}  // namespace
