#pragma once
// A small headless game for the run's experience and skills: a "Game" scene built in code
// with the hero, the skill holder and the real skill choice panel, and empty "Boot" and
// "Menu" scenes at build indices 0 and 1. The skill table is the real one unless a test
// hands in its own.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppManager.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"
#include "player/CurrentRoomType.h"
#include "player/LevelSkillEffect.h"
#include "player/Player_ExperiencePoints.h"
#include "player/Player_LevelSkills.h"
#include "presentation/SoundManager.h"
#include "ui/GUI_LevelUpSkills.h"

class SkillsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppManager::ResetToInitialValues();
        DataAssets::Clear();
        TemplateLibrary::Get().ClearCache();
        previousRoomSource_ = SetRoomTypeSource([this] { return roomType; });
        engine = std::make_unique<Engine>();
        audio = engine->AddSystem(
            std::make_unique<AudioSystem>(std::make_unique<SilentAudioBackend>()));
        engine->AddSystem(std::make_unique<PhysicsSystem>());
        std::string error;
        table.id = "tables/level_skills";
        table.data = DataAssets::Load<LevelUpSkillsList>(table.id, error);
        ASSERT_TRUE(table) << error;
        engine->SetBuildList({{"Boot", [](Engine&) {}},
                              {"Menu", [](Engine&) {}},
                              {"Game", [this](Engine& e) { BuildGame(e); }}});
        // The sound manager outlives scene loads, as the boot scene's does.
        Entity* sound = engine->CreateEntity("SoundManager");
        sound->AddComponent<AudioSource>();
        sound->AddComponent<SoundManager>();
    }

    void TearDown() override {
        engine.reset();
        SetRoomTypeSource(previousRoomSource_);
        AppManager::ResetToInitialValues();
        DataAssets::Clear();
    }

    // Enters a room: `roomIndex` 0 starts a run.
    void EnterRoom(int roomIndex) {
        AppManager::currentLevelRoomIndex = roomIndex;
        engine->LoadSceneNow("Game");
    }

    void RunSeconds(double seconds) { engine->RunFrames(static_cast<int>(seconds * 60 + 0.5)); }

    Player_ExperiencePoints* hero() const {
        return engine->FindObjectOfType<Player_ExperiencePoints>();
    }
    GUI_LevelUpSkills* choice() const { return engine->FindObjectOfType<GUI_LevelUpSkills>(true); }
    bool choiceOpen() const { return choice() && choice()->isOpen(); }

    // Presses a choice button as a finger would; false when it did not take the press.
    bool Choose(int index) {
        auto* gui = choice();
        if (!gui || !gui->skills[index]) return false;
        auto* button = gui->skills[index]->GetComponent<Button>();
        return button && button->Click();
    }

    // Waits (in unscaled time) until the choice opens; the game time it took, or < 0.
    double WaitForChoice(double maxSeconds) {
        double start = engine->time().time;
        if (!engine->RunUntil([&] { return choiceOpen(); }, maxSeconds)) return -1;
        return engine->time().time - start;
    }

    const LevelUpSkill& Record(const std::string& name) const {
        const LevelUpSkill* r = table->DoGetLevelUpSkillByName(name);
        EXPECT_NE(r, nullptr) << name;
        static const LevelUpSkill none;
        return r ? *r : none;
    }

    std::vector<std::string> GainedNames() const {
        std::vector<std::string> out;
        for (const auto& s : table->gainedSkills)
            out.push_back(s.skillName);
        return out;
    }

    std::vector<int> curve{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
    DataAsset<LevelUpSkillsList> table;
    RoomType roomType = RoomType::Normal;
    std::unique_ptr<Engine> engine;
    AudioSystem* audio = nullptr;
    ScopedLogCapture log;

private:
    void BuildGame(Engine& e) {
        Entity* skills = e.NewEntity("LevelSkills", nullptr);
        skills->AddComponent<Player_LevelSkills>()->skillList = table;
        e.Place(skills);
        Entity* player = e.NewEntity("Hero", nullptr);
        player->tag = "Player";
        player->AddComponent<Player_ExperiencePoints>()->nextLevelEXP = curve;
        e.Place(player);
        Entity* panel = Instantiate("templates/ui/level_up_skills");
        ASSERT_NE(panel, nullptr);
        panel->GetComponent<GUI_LevelUpSkills>()->skillList = table;
    }

    RoomTypeSource previousRoomSource_;
};

// A table in code; every skill spawns the same small effect (one more volley), which never
// runs out of things to add.
inline DataAsset<LevelUpSkillsList> MakeTable(
    const std::vector<std::pair<std::string, bool>>& namesAndStack) {
    TemplateLibrary::Get().Define("test/skills/plain", Json::parse(R"({"name": "Plain",
        "components": [{"type": "LevelSkill_ShotMulti"}]})"));
    DataAsset<LevelUpSkillsList> t;
    t.id = "test/skills";
    t.data = std::make_shared<LevelUpSkillsList>();
    t.data->assetName = t.id;
    for (const auto& [name, stack] : namesAndStack) {
        LevelUpSkill s;
        s.skillName = name;
        s.canStack = stack;
        s.applyEffectTemplate = "test/skills/plain";
        t.data->skillList.push_back(s);
    }
    return t;
}
