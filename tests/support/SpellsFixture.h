/*
 * Builds a one-room level out of JSON templates and takes a run into it. SetUp registers the
 * enemy, its animator and its damage number, and makes test/arena the only level in the first
 * world's list. A test then calls DefineArena, with DefineEnemy if the default enemy won't do, and
 * EnterArena last, since the scene load is what turns the templates into objects. Damage comes
 * back through the static Enemy_Health::showDamageNumber hook into hits, which the test reads.
 */
#pragma once
// A run in the real "Game" scene with an arena made for the hero's spells: walls all round
// (the north one holding a door behind a gate), enemies with real health at chosen spots, and
// optional obstacles. Every hit an enemy takes is recorded.

#include <algorithm>
#include <string>
#include <vector>

#include "enemies/EnemyAI_Basic.h"
#include "enemies/Enemy_Health.h"
#include "platform/anim/Animator.h"
#include "player/Player_Attack.h"
#include "player/Player_SpellElement.h"
#include "player/ProjectileEffect.h"
#include "player/Projectile_Player_Normal.h"
#include "support/RunFixture.h"

// Moves the engine's random stream on until the next integer drawn from [0, 100) is `r`.
inline void ArrangeNextRoll(int r) {
    // The state is saved before each draw and put back on a match, so the caller's next draw
    // repeats it: for r = 30 and draws of 71, 4, 30, the stream ends just before the 30. An r
    // outside 0 to 99 never matches and loops forever.
    for (;;) {
        Random::State before = Random::GetState();
        if (Random::Range(0, 100) == r) {
            Random::SetState(before);
            return;
        }
    }
}

class SpellsFixture : public RunFixture {
protected:
    // One call of the damage number hook; position is the point handed to the hook for the number.
    struct Hit {
        int damage;
        Element element;
        bool critical;
        Vector3 position;
    };
    // The default health is twice the 300 attack damage that EnterArena sets.
    struct EnemyTraits {
        int maxHealth = 600;
        bool isInvincible = false;
        EnemyAI_Basic::EnemyType type = EnemyAI_Basic::EnemyType::Minion;
    };
    // Something solid in the arena: an obstacle (layer 9) unless another tag is given.
    struct Obstacle {
        Vector3 position;
        Vector3 size;
        float yaw = 0;
        std::string tag = "obstacle";
    };

    void SetUp() override {
        RunFixture::SetUp();
        // The die trigger leads from any state to dying, whose clip shrinks the model to nothing
        // and raises OnDieAnimationEnd at 0.3 s. No transition uses takedamage or move, so those
        // triggers leave the state alone.
        AnimatorLibrary::Get().Define("test/enemy_animator", Json::parse(R"({
            "parameters": {"die": "trigger", "takedamage": "trigger", "move": "trigger"},
            "clips": {"die": {"length": 0.3,
                              "tracks": [{"path": "Model", "property": "scale",
                                          "keys": [[0, [1, 1, 1]], [0.3, [0, 0, 0]]]}],
                              "events": [{"time": 0.3, "op": "OnDieAnimationEnd"}]}},
            "layers": [{"defaultState": "idle",
                        "states": {"idle": {}, "dying": {"clip": "die"}},
                        "anyState": [{"to": "dying", "conditions": [{"param": "die"}]}]}]})"));
        TemplateLibrary::Get().Define("test/number", Json::parse(R"({"name": "DamageNumber"})"));
        DefineEnemy({});
        // The number is destroyed as soon as its values are copied. The lambda holds this, so it
        // must not outlive the fixture.
        Enemy_Health::showDamageNumber = [this](Entity& number, Vector3 at, float, int damage,
                                                Element element, bool critical) {
            hits.push_back({damage, element, critical, at});
            engine->Destroy(&number);
        };
        // A reference, so the edits change the loaded data itself; this needs the instance to
        // exist after RunFixture::SetUp.
        World& w = GameDataManager::instance->worldLevelsData->worldList[0];
        w.roomType = {RoomType::Normal, RoomType::Normal, RoomType::Normal};
        w.levelList = {{true, RoomType::Normal, "test/arena"}};
    }

    void TearDown() override {
        // The hooks are static and would carry over into the next test, the first one with a
        // dangling this.
        Enemy_Health::showDamageNumber = nullptr;
        Enemy_Health::assignHealthBar = nullptr;
        Projectile_Player_Normal::isObstacle = nullptr;
        RunFixture::TearDown();
    }

    void DefineEnemy(const EnemyTraits& traits) {
        Json enemy = Json::parse(R"({
            "name": "HealthEnemy", "tag": "enemy",
            "components": [
                {"type": "EnemyAI_Basic", "expWorth": 0, "goldWorth": 5},
                {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.5, "height": 1.8,
                 "center": [0, 0.9, 0]},
                {"type": "Enemy_Health", "model": "#Model",
                 "guiDamageTextTemplate": "test/number"},
                {"type": "Animator", "controller": "test/enemy_animator"}],
            "children": [{"name": "Model", "components": [{"type": "MeshRenderer"}]}]})");
        // Components are addressed by their place in the array above: 0 is the AI, 2 the health.
        // Reordering the JSON means changing these indices.
        enemy["components"][0]["enemyType"] = EnumName(traits.type);
        enemy["components"][2]["maxHealth"] = traits.maxHealth;
        enemy["components"][2]["isInvincible"] = traits.isInvincible;
        TemplateLibrary::Get().Define("test/health_enemy", enemy);
    }

    static Json Wall(const std::string& name, Vector3 at, Vector3 size,
                     const std::string& tag = "wall") {
        return {{"name", name},
                {"tag", tag},
                {"position", {at.x, at.y, at.z}},
                {"components", {{{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}}}}};
    }

    // The arena: 14 x 24 inside its walls, the hero's start (0, 0, -9) in its south half.
    void DefineArena(const std::vector<Vector3>& enemies,
                     const std::vector<Obstacle>& obstacles = {}) {
        // Each position becomes a spawn point fixed to test/health_enemy, named P0, P1 and so on
        // in the order given.
        Json spawns = Json::array();
        for (size_t i = 0; i < enemies.size(); ++i)
            spawns.push_back(
                {{"name", "P" + std::to_string(i)},
                 {"position", {enemies[i].x, enemies[i].y, enemies[i].z}},
                 {"components",
                  {{{"type", "SpawnPoint"}, {"fixedSpawnTargetTemplate", "test/health_enemy"}}}}});
        // Walls are 1 thick and centred half a unit outside the floor: the west one at x = -7.5
        // has its inner face at -7. In the north, the door spans x from -2.5 to 2.5 and each side
        // piece runs from there to 7, leaving no gap.
        Json children = Json::array({
            {{"name", "Area"},
             {"position", {0, 3, 0}},
             {"components",
              {{{"type", "BoxCollider"},
                {"enabled", false},
                {"isTrigger", true},
                {"size", {14, 6, 24}}}}}},
            Wall("WallWest", {-7.5f, 1.5f, 0}, {1, 3, 26}),
            Wall("WallEast", {7.5f, 1.5f, 0}, {1, 3, 26}),
            Wall("WallSouth", {0, 1.5f, -12.5f}, {16, 3, 1}),
            Wall("WallNorthWest", {-4.75f, 1.5f, 12.5f}, {4.5f, 3, 1}),
            Wall("WallNorthEast", {4.75f, 1.5f, 12.5f}, {4.5f, 3, 1}),
            Wall("Door", {0, 1.5f, 12.5f}, {5, 3, 1}, "door"),
            {{"name", "Spawns"},
             {"components", {{{"type", "SpawnPositions"}}}},
             {"children", spawns}},
        });
        // Index 6 is the Door in the list above; a child inserted before it would shift the index.
        children[6]["components"].push_back({{"type", "LevelDoor"}});
        // The door stays shut until the gate has opened.
        children.push_back(
            {{"name", "Gate"},
             {"position", {0, 0, 12}},
             {"components",
              {{{"type", "Animator"}, {"controller", "animators/gate"}}, {{"type", "LevelGate"}}}},
             {"children", {{{"name", "Bars"}}}}});
        for (size_t i = 0; i < obstacles.size(); ++i) {
            const Obstacle& ob = obstacles[i];
            Json o = Wall("Obstacle" + std::to_string(i), ob.position, ob.size, ob.tag);
            // Only the obstacle tag gets the layer; with another tag the entry sets none.
            if (ob.tag == "obstacle") o["layer"] = 9;
            o["rotation"] = {0, ob.yaw, 0};
            children.push_back(o);
        }
        // The # names must match the children built above.
        Json comps = {
            {"type", "LevelRoom"}, {"room", "#Area"}, {"door", "#Door"}, {"gate", "#Gate"}};
        // Without enemies the Spawns child is still there but empty, and the room gets no
        // reference to it.
        if (!enemies.empty()) comps["enemySpawnPositions"] = "#Spawns";
        TemplateLibrary::Get().Define(
            "test/arena", {{"name", "Arena"}, {"components", {comps}}, {"children", children}});
    }

    SpellElementRef Entry(Element e) const {
        return GameDataManager::instance->spellElementsData->DoGetSpellElementByElement(e);
    }

    // Starts a run and enters the arena as its room 1 holding the slots (e0, e1); the hero
    // fires plain 300-point shots unless a test changes the shared values afterwards.
    void EnterArena(Element e0 = Element::Fire, Element e1 = Element::Fire) {
        // The scene loads twice: first as room 0 to start the run, then as room 1. The shared
        // values are set in between, so the first load cannot overwrite them and the second
        // already sees them.
        AppManager::currentLevelRoomIndex = 0;
        engine->LoadScene("Game");
        engine->RunFrames(2);
        AppManager::playerCurrentAttackDamage = 300;
        AppManager::playerCurrentAttackInterval = 0.8f;
        AppManager::playerCurrentCriticalChance = 0;
        AppManager::playerCurrentInstantKillChance = 0;
        AppManager::currentElements = {Entry(e0), Entry(e1)};
        AppManager::currentLevelRoomIndex = 1;
        // The world has just one level to offer, so the second load starts with an empty list.
        GameDataManager::instance->worldLevelsData->loadedLevels.clear();
        engine->LoadScene("Game");
        engine->RunFrames(2);
        // A failure here returns from EnterArena only; the test body goes on unless it checks for
        // it.
        ASSERT_TRUE(LevelManager::instance);
        // Drops whatever was recorded while entering, so the test counts its own hits.
        hits.clear();
    }

    Player_Attack* Attack() { return Hero()->GetComponent<Player_Attack>(); }
    std::vector<Enemy_Health*> HealthEnemies() { return engine->FindObjectsOfType<Enemy_Health>(); }
    std::vector<Projectile_Player_Normal*> Projectiles() {
        return engine->FindObjectsOfType<Projectile_Player_Normal>();
    }

    // A projectile of a real template at a pose, as a muzzle would spawn it.
    Projectile_Player_Normal* Shoot(const std::string& templateId, Vector3 at, float yaw,
                                    Element added = Element::None) {
        // The effect is added before any frame runs, so it is in place for the projectile's first
        // update. The result is null if the template can't be instantiated.
        Entity* e = Instantiate(templateId, at, Quaternion::Euler(0, yaw, 0));
        if (!e) return nullptr;
        AddLevel1Effect(*e, added);
        return e->GetComponent<Projectile_Player_Normal>();
    }

    // Counts exact name matches over the whole record, which can include sounds from entering the
    // arena; compare counts before and after an action.
    int Played(const std::string& clip) const {
        return static_cast<int>(std::count_if(audio->played().begin(), audio->played().end(),
                                              [&](const PlayRecord& p) { return p.clip == clip; }));
    }

    std::vector<Hit> hits;
};
