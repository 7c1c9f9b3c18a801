#include <gtest/gtest.h>

#include "app/AutoplayBot.h"
#include "core/GameDataManager.h"
#include "enemies/EnemyAI_Basic.h"
#include "run/LevelManager.h"
#include "support/GameFixture.h"

namespace {

// A stand-in enemy that falls over on its own a few seconds after it appears, so a whole run can be
// played through the talk, offers and friends without a fight.
class FallsOver : public Component {
public:
    float seconds = 4;  // long enough for a room's talk to come first, as real fights are
    void Start() override {
        Invoke(
            [this] {
                if (LevelManager::instance) LevelManager::instance->DoKillEnemy(&entity());
                Invoke(
                    [this] {
                        if (LevelManager::instance)
                            LevelManager::instance->DoClearKilledEnemy(&entity());
                        engine().Destroy(&entity());
                    },
                    0.3f);
            },
            seconds);
    }
};

class BotTalkTest : public GameFixture {
protected:
    void SetUp() override {
        StartGame("");
        for (const char* minion : {"walker", "beetsaber", "ranged", "creeper", "pollenator"})
            DefineEnemy(minion, "Minion", minion);
        // Named as the bosses introduce themselves in the story table.
        DefineEnemy("boss_gardener", "Boss", "Gardener");
        DefineEnemy("boss_buddy", "Boss", "Buddy");
        DefineEnemy("boss_headchef", "Boss", "Head Chef");
        DefineEnemy("boss_desserter", "Boss", "Desserter");
        audio->SetRecordsKept(0);  // the stories are counted over the whole run
        BotSettings settings;
        settings.runs = 1;
        engine->AddSystem(std::make_unique<AutoplayBot>(
            settings, 1, [this](const Json& line) { runs.push_back(line); }));
    }

    static void DefineEnemy(const std::string& id, const char* type, const std::string& name) {
        Json e = Json::parse(R"({"name": "Enemy", "tag": "enemy", "components": [
            {"type": "EnemyAI_Basic"}, {"type": "Enemy_Health", "maxHealth": 100000},
            {"type": "Test_FallsOver"}]})");
        e["components"][0]["enemyType"] = type;
        e["components"][1]["enemyName"] = name;
        TemplateLibrary::Get().Define("templates/enemies/" + id, e);
    }

    static bool Unlocked(const std::string& id) {
        const auto& ids = GameDataManager::instance->playerData.unlockedFriendsID;
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // Boots and lets the bot play until it stops after its run. Every cutscene line, story,
    // offer and unlock must be answered, or the game would halt and the run never end.
    void PlayOneRun(const std::function<void(WorldLevelsList&)>& rewrite = nullptr) {
        engine->LoadSceneNow("Boot");
        if (rewrite) {
            ASSERT_TRUE(engine->RunUntil(
                [] {
                    return GameDataManager::instance && GameDataManager::instance->worldLevelsData;
                },
                5));
            rewrite(*GameDataManager::instance->worldLevelsData.get());
        }
        ASSERT_TRUE(engine->RunUntil([&] { return engine->quitRequested(); }, 3600));
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["result"], "victory");
        EXPECT_EQ(runs[0]["rooms"], 16);
    }

    std::vector<Json> runs;
};

TEST_F(BotTalkTest, TheBotTalksItsWayThroughTheTutorialAndAWholeWorld) {
    PlayOneRun();
    EXPECT_TRUE(AppManager::isTutorialCleared);
    EXPECT_TRUE(Unlocked("sprout"));  // met in the last tutorial room
    EXPECT_TRUE(Unlocked("cat"));     // met once the garden was cleared
    EXPECT_FALSE(Unlocked("gardener"));
    // The menu greeted both and the bot closed the notices.
    EXPECT_FALSE(store->HasKey("campfriendsprout"));
    EXPECT_FALSE(store->HasKey("campfriendcat"));
    // Stories: the tutorial friend, the world's two bosses and the world's friend.
    int stories = 0;
    for (const auto& p : audio->played())
        stories += p.clip == "story";
    EXPECT_EQ(stories, 4);
    int lines = 0;
    for (const auto& l : log->lines())
        lines += l.text == "bot: cutscene line closed";
    EXPECT_EQ(lines, 3 + 2 + 2);  // every line of the three tutorial rooms
}

TEST_F(BotTalkTest, TheBotAnswersEveryEventOfferWithTheDialogsButtons) {
    // Every event room of the garden holds the fairy, which always asks.
    PlayOneRun([](WorldLevelsList& table) {
        World& garden = table.worldList[0];
        garden.basicEventLevel = garden.specialEventLevelList[1];
        garden.specialEventLevelList = {garden.basicEventLevel};
    });
    int answered = 0;
    for (const auto& l : log->lines())
        answered += l.text.starts_with("bot: event offer answered");
    EXPECT_EQ(answered, 2);  // the garden has two event rooms
}

VC_REGISTER_COMPONENT(FallsOver) {
    return ComponentDef<FallsOver>("Test_FallsOver");
}

}  // namespace
