#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "enemies/Boss_Attacks.h"
#include "player/Player_Attack.h"
#include "support/RunFixture.h"

// Every enemy and boss, from its own template, in a copy of the room the world puts it in,
// against a hero that stands still the whole time: each attack meant for the hero must hurt it.
// The hero holds its fire so the attacker lives, and cannot dodge, so a miss is a miss.
namespace {

class AttackReachTest : public RunFixture {
protected:
    // The real world tables, not the fixture's test rooms.
    void SetUp() override {
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        worlds_ = GameDataManager::instance->worldLevelsData->worldList;
    }

    // The first room of the world's tables that spawns `attacker`, with only its spawn point
    // number `which` left (joining from the first room on).
    Json OwnRoom(int world, const std::string& attacker, int which, bool& boss) {
        const World& w = worlds_[size_t(world)];
        for (const auto* list : {&w.levelList, &w.bossList}) {
            for (const WorldLevel& level : *list) {
                std::ifstream in(AssetPaths::JsonFile(level.levelRoomTemplate.id));
                Json room = Json::parse(in);
                for (Json& child : room["children"]) {
                    if (child["name"] != "EnemySpawns") continue;
                    for (Json& spawn : child["children"]) {
                        if (spawn["components"][0]["fixedSpawnTargetTemplate"] != attacker ||
                            which-- > 0)
                            continue;
                        spawn["components"] = Json::array({spawn["components"][0]});
                        child["children"] = Json::array({spawn});
                        boss = list == &w.bossList;
                        return room;
                    }
                }
            }
        }
        ADD_FAILURE() << attacker << " is in no room of world " << world;
        return {};
    }

    // Starts a run and enters the attacker's room as its second room.
    void EnterOwnRoom(int world, const std::string& attacker, int which, const std::string& id) {
        bool boss = false;
        Json room = OwnRoom(world, attacker, which, boss);
        ASSERT_FALSE(room.is_null());
        TemplateLibrary::Get().Define(id, room);
        auto* table = GameDataManager::instance->worldLevelsData.get();
        table->loadedLevels.clear();
        table->nextBossIndex = 0;
        World& w = table->worldList[size_t(world)];
        RoomType type = boss ? RoomType::Boss : RoomType::Normal;
        w.roomType = {RoomType::Normal, type};
        WorldLevel level;
        level.roomType = type;
        level.levelRoomTemplate = id;
        (boss ? w.bossList : w.levelList) = std::vector<WorldLevel>{level};
        AppManager::selectedWorldIndex = world;
        EnterRoom(1);
        // The boss introduction would wait for a reader; the boss does not.
        if (Entity* story = engine->Find("Canvas/StoryDialog")) engine->Destroy(story);
    }

    // The drawn attack of whichever boss this is.
    static int* NextAttack(Entity& e) {
        if (auto* a = e.GetComponent<Boss_Gardener_Attack>()) return &a->nextAttackIndex;
        if (auto* a = e.GetComponent<Enemy_Attack_Boss>()) return &a->nextAttackIndex;
        if (auto* a = e.GetComponent<Boss_Buddy_Attack>()) return &a->nextAttackIndex;
        if (auto* a = e.GetComponent<Boss_Desserter_Attack>()) return &a->nextAttackIndex;
        return nullptr;
    }

    std::vector<World> worlds_;
};

TEST_F(AttackReachTest, EachAttackMeantForTheHeroHurtsOneThatStandsStill) {
    struct Case {
        int world;
        const char* attacker;
        int attack;           // the boss attack forced every time it draws; -1 for a minion
        int walkInWith = -1;  // a walking attack forced first, until the boss is within reach
        int spawn = 0;        // which of its spawn points in that room
    };
    // The lob attacks and the buddy's spray in a random direction aim around the hero, not at
    // it, and may miss by design; every other attack is here. The head chef's slam and the
    // gardener's charge start from where the boss stands without walking: in play they follow
    // a walking attack, and the gardener's room has a rock between its spot and the hero's.
    const Case cases[] = {
        {0, "templates/enemies/walker", -1},
        {0, "templates/enemies/beetsaber", -1},
        {0, "templates/enemies/ranged", -1},
        {0, "templates/enemies/creeper", -1},
        // It never moves, and its first spot is behind a rock from where the hero starts.
        {0, "templates/enemies/pollenator", -1, -1, 1},
        {0, "templates/enemies/boss_gardener", 0},
        {0, "templates/enemies/boss_gardener", 1},
        {0, "templates/enemies/boss_gardener", 2, 0},
        {0, "templates/enemies/boss_buddy", 0},
        {1, "templates/enemies/boss_headchef", 0},
        {1, "templates/enemies/boss_headchef", 1},
        {1, "templates/enemies/boss_headchef", 2, 1},
        {1, "templates/enemies/boss_desserter", 1},
        {1, "templates/enemies/boss_desserter", 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string what = std::string(c.attacker) + " attack " + std::to_string(c.attack);
        SCOPED_TRACE(what);
        EnterOwnRoom(c.world, c.attacker, c.spawn, "test/own_room_" + std::to_string(n++));
        ASSERT_EQ(LevelManager::instance->enemiesList.size(), 1u);
        Ref<Entity> enemy = LevelManager::instance->enemiesList[0];
        Entity* hero = Hero();
        ASSERT_TRUE(enemy && hero);
        auto* ai = enemy->GetComponent<EnemyAI_Basic>();
        auto* attack = enemy->GetComponent<Enemy_Attack>();
        ASSERT_TRUE(ai && attack);
        const Vector3 stand = hero->transform().position();
        bool walkingIn = c.walkInWith >= 0;
        int before = AppManager::playerCurrentHealth;
        ASSERT_GT(before, 0);
        bool hurt = engine->RunUntil(
            [&] {
                PickAnySkill();
                hero->GetComponent<Player_Attack>()->canAttack = false;
                AppManager::playerCurrentDodgeChance = 0;
                hero->GetComponent<Player_Health>()->currentDodgeChance = 0;
                if (!enemy) return false;
                // Hits while walking in do not count; the switch waits for the boss to be idle
                // again, so that nothing of the walking attack is still under way.
                if (walkingIn && ai->currentState == EnemyState::Idle &&
                    Vector3::Distance(enemy->transform().position(), stand) <=
                        attack->attackRange + 0.1f) {
                    walkingIn = false;
                    before = AppManager::playerCurrentHealth;
                }
                if (int* next = NextAttack(*enemy); next && c.attack >= 0)
                    *next = walkingIn ? c.walkInWith : c.attack;
                return !walkingIn && AppManager::playerCurrentHealth < before;
            },
            40);
        const Vector3 at = enemy ? enemy->transform().position() : Vector3{};
        EXPECT_FALSE(walkingIn) << what << " never came within reach";
        EXPECT_TRUE(hurt) << what << " never hurt the hero; it ended at (" << at.x << ", " << at.z
                          << "), the hero stands at (" << stand.x << ", " << stand.z << ")";
        EXPECT_LT(Vector3::Distance(hero->transform().position(), stand), 1e-3f)
            << "the hero was moved";
        AppManager::playerCurrentHealth = AppManager::playerCurrentMaxHealth;
    }
}

}  // namespace
