#pragma once
// A run in the real "Game" scene with rooms and enemies made for tests: fixture enemies die
// on command, rooms are small and flat, and the first world's table is rewritten to use them.

#include "core/GameDataManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "platform/input/Joystick.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"
#include "player/Pickup.h"
#include "player/Player_Health.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"
#include "support/GameFixture.h"
#include "ui/GUI_LevelUpSkills.h"

// Dies when told: reported killed at once and cleared `clearDelay` later, as the death
// animation would.
class FixtureEnemy : public Component {
public:
    float clearDelay = 0.5f;
    void Die() {
        LevelManager::instance->DoKillEnemy(&entity());
        Invoke(
            [this] {
                LevelManager::instance->DoClearKilledEnemy(&entity());
                engine().Destroy(&entity());
            },
            clearDelay);
    }
};

class RunFixture : public GameFixture {
protected:
    void SetUp() override {
        store->SetString("istutorialcleared", "true");
        StartGame();
        ASSERT_TRUE(Boot());
        DefineTestContent();
    }

    static Json Room(int enemies, bool gate = true) {
        Json spawns = Json::array();
        for (int i = 0; i < enemies; ++i)
            spawns.push_back(
                {{"name", "P" + std::to_string(i)},
                 {"position", {-3.0 + 2.0 * i, 0, 4}},
                 {"components",
                  {{{"type", "SpawnPoint"}, {"fixedSpawnTargetTemplate", "test/enemy"}}}}});
        Json comps = {{"type", "LevelRoom"},
                      {"room", "#Area"},
                      {"door", "#Door"},
                      {"textLevelNumber", "#Number"}};
        if (gate) comps["gate"] = "#Gate";
        if (enemies) comps["enemySpawnPositions"] = "#Spawns";
        Json children = Json::array({
            {{"name", "Area"},
             {"position", {0, 3, 0}},
             {"components",
              {{{"type", "BoxCollider"},
                {"enabled", false},
                {"isTrigger", true},
                {"size", {14, 6, 24}}}}}},
            {{"name", "Number"}, {"components", {{{"type", "Text"}}}}},
            {{"name", "WallNorth"},
             {"tag", "wall"},
             {"position", {0, 1.5, 13.5}},
             {"components", {{{"type", "BoxCollider"}, {"size", {16, 3, 1}}}}}},
            {{"name", "Door"},
             {"tag", "door"},
             {"position", {0, 1.5, 12.5}},
             {"components",
              {{{"type", "BoxCollider"}, {"size", {3.5, 3, 0.8}}}, {{"type", "LevelDoor"}}}}},
            {{"name", "Spawns"},
             {"components", {{{"type", "SpawnPositions"}}}},
             {"children", spawns}},
        });
        if (gate)
            children.push_back({{"name", "Gate"},
                                {"position", {0, 0, 12}},
                                {"components",
                                 {{{"type", "Animator"}, {"controller", "animators/gate"}},
                                  {{"type", "LevelGate"}}}},
                                {"children", {{{"name", "Bars"}}}}});
        return {{"name", "TestRoom"}, {"components", {comps}}, {"children", children}};
    }

    void DefineTestContent() {
        TemplateLibrary::Get().Define("test/enemy", Json::parse(R"({
            "name": "TestEnemy", "tag": "enemy",
            "components": [{"type": "EnemyAI_Basic", "expWorth": 12, "goldWorth": 5},
                           {"type": "Test_FixtureEnemy"}]})"));
        TemplateLibrary::Get().Define("test/room_start", Room(0, false));
        TemplateLibrary::Get().Define("test/room_a", Room(2));
        TemplateLibrary::Get().Define("test/room_b", Room(3));
        World& w = GameDataManager::instance->worldLevelsData->worldList[0];
        w.firstBlankRoomTemplate = "test/room_start";
        w.roomType = {RoomType::Normal, RoomType::Normal, RoomType::Normal};
        w.levelList = {{true, RoomType::Normal, "test/room_a"},
                       {true, RoomType::Normal, "test/room_b"}};
        AppManager::selectedWorldIndex = 0;
    }

    // Starts a run of the first world in its start room, then jumps to room `index`.
    void EnterRoom(int index) {
        AppManager::currentLevelRoomIndex = 0;
        engine->LoadScene("Game");
        engine->RunFrames(2);
        ASSERT_EQ(engine->activeSceneName(), "Game");
        if (index == 0) return;
        AppManager::currentLevelRoomIndex = index;
        engine->LoadScene("Game");
        engine->RunFrames(2);
    }

    std::vector<FixtureEnemy*> Enemies() { return engine->FindObjectsOfType<FixtureEnemy>(); }
    Entity* Hero() { return engine->FindWithTag("Player"); }

    // Takes the first offered skill of an open level-up choice, pressing its button.
    void PickAnySkill() {
        auto* choice = engine->FindObjectOfType<GUI_LevelUpSkills>();
        if (!choice || !choice->isOpen() || !choice->skills[0]) return;
        if (auto* b = choice->skills[0]->GetComponent<Button>()) b->Click();
    }

    // Walks the hero with the joystick until `pred` holds (or `seconds` pass).
    bool Walk(float h, float v, const std::function<bool()>& pred, double seconds = 10) {
        bool ok = engine->RunUntil(
            [&] {
                // Found each frame: walking through a door loads a new scene with a new stick.
                if (auto* s = engine->FindObjectOfType<VirtualJoystick>()) s->SetAxes(h, v);
                PickAnySkill();
                return pred();
            },
            seconds);
        if (auto* s = engine->FindObjectOfType<VirtualJoystick>()) s->Release();
        return ok;
    }
};
