/*
 * Checks that templates written as JSON become live entities with typed components, and that
 * mistakes in the data come back as readable errors. Two small components are registered with
 * their fields and operations; the fixture defines a walker template, and the tests build it by
 * id, nest it, copy it or place it in a scene, then read the component members back. Templates sit
 * in a library reached through Get(), so an id has to be defined before something instantiates or
 * loads it. The last test swaps whole scenes on an engine of its own.
 */
#include <gtest/gtest.h>

#include "platform/engine/Api.h"

namespace {

enum class Mood { Calm, Angry };

struct Attack {
    std::string name;
    float delay = 1;
    // The table is built on the first call and shared afterwards. It is what lets the elements of
    // "attacks" be read from JSON objects; a key missing from it is a load error, as "nme" shows
    // below.
    static const FieldTable<Attack>& Fields() {
        static const auto t =
            FieldTable<Attack>().Field("name", &Attack::name).Field("delay", &Attack::delay);
        return t;
    }
};

class Walker : public Component {
public:
    float speed = 3;
    int hp = 10;
    Mood mood = Mood::Calm;
    std::string label;
    std::vector<Attack> attacks;
    TemplateRef shotTemplate;
    Ref<Entity> weapon;
    Ref<Walker> buddy;
    // Stays -1 until Awake runs, then keeps the speed seen at that moment: 3 would mean Awake ran
    // before the fields were set, 7 that the template's value was already there.
    int awakeSpeedSeen = -1;
    void Awake() override { awakeSpeedSeen = static_cast<int>(speed); }
    void Hit() { hp -= 1; }
    void Heal(int amount) { hp += amount; }
};

// Stands in for a button: the bindings come from data, and Click invokes them in list order.
class Panel : public Component {
public:
    std::vector<OpBinding> onClick;
    void Click() {
        for (auto& b : onClick)
            b.Invoke();
    }
};

}  // namespace

// The names follow the order of the enumerators, so a reordering of Mood has to be repeated here.
// The template below writes "angry" in lower case and still gets Mood::Angry.
VC_ENUM_NAMES(Mood, "Calm", "Angry");

VC_REGISTER_COMPONENT(Walker) {
    return ComponentDef<Walker>("Test_Walker")
        .Field("speed", &Walker::speed)
        .Field("hp", &Walker::hp)
        .Field("mood", &Walker::mood)
        .Field("label", &Walker::label)
        .Field("attacks", &Walker::attacks)
        .Field("shotTemplate", &Walker::shotTemplate)
        .Field("weapon", &Walker::weapon)
        .Field("buddy", &Walker::buddy)
        .Op("Hit", &Walker::Hit)
        .Op("Heal", &Walker::Heal);
}

VC_REGISTER_COMPONENT(Panel) {
    return ComponentDef<Panel>("Test_Panel").Field("onClick", &Panel::onClick);
}

namespace {

class TemplateTest : public ::testing::Test {
protected:
    // Redefines the walker before each test. It leaves out hp, label and buddy on purpose of the
    // default checks, and its weapon path "#Arm/Hand" leads to a grandchild that starts inactive.
    void SetUp() override {
        TemplateLibrary::Get().Define("test/walker", Json::parse(R"({
            "name": "Walker", "tag": "enemy", "layer": 13,
            "components": [{"type": "Test_Walker", "speed": 7, "mood": "angry",
                            "attacks": [{"name": "bite", "delay": 0.5}],
                            "shotTemplate": "templates/enemy_shot",
                            "weapon": "#Arm/Hand"}],
            "children": [{"name": "Arm", "position": [1, 0, 0],
                          "children": [{"name": "Hand", "active": false}]}]
        })"));
    }
    Engine engine;
};

TEST_F(TemplateTest, FieldsAreSetBeforeAwakeAndReferencesPointIntoTheCopy) {
    Entity* a = Instantiate("test/walker", {5, 0, 0});
    // A second copy is needed to tell a reference into one's own copy from one into shared
    // template data.
    Entity* b = Instantiate("test/walker", {-5, 0, 0});
    auto* wa = a->GetComponent<Walker>();
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(wa->awakeSpeedSeen, 7);
    EXPECT_EQ(wa->mood, Mood::Angry);
    EXPECT_EQ(wa->hp, 10);  // not written: keeps the class default
    ASSERT_EQ(wa->attacks.size(), 1u);
    EXPECT_FLOAT_EQ(wa->attacks[0].delay, 0.5f);
    EXPECT_EQ(wa->shotTemplate.id, "templates/enemy_shot");
    EXPECT_EQ(wa->weapon.get(), &a->transform().Find("Arm/Hand")->entity());
    EXPECT_NE(wa->weapon.get(), b->GetComponent<Walker>()->weapon.get());
    EXPECT_EQ(a->tag, "enemy");
    EXPECT_EQ(a->layer, 13);
    // The hand is switched off, yet both the weapon reference and Find still reach it.
    EXPECT_FALSE(wa->weapon->activeSelf());
    // Arm sits at local x 1 under a root placed at x 5, so its world x is 6.
    EXPECT_NEAR(a->transform().Find("Arm")->position().x, 6, 1e-5);
}

TEST_F(TemplateTest, BadDataIsALoadErrorNamingFilePathAndName) {
    struct Case {
        const char* json;
        const char* expect;
    };
    // Each row pairs one mistake with the part of the message that pins it down, such as the field
    // path. The self-inclusion row works because the loop defines its rows under that very id.
    const Case cases[] = {
        {R"({"components": [{"type": "NoSuchThing"}]})", "unknown component 'NoSuchThing'"},
        {R"({"components": [{"type": "Test_Walker", "sped": 1}]})", "sped: unknown field"},
        {R"({"components": [{"type": "Test_Walker", "hp": "ten"}]})", "hp: expected an integer"},
        {R"({"components": [{"type": "Test_Walker", "mood": "sleepy"}]})", "'sleepy'"},
        {R"({"components": [{"type": "Test_Walker", "weapon": "#Nowhere"}]})", "'#Nowhere'"},
        {R"({"components": [{"type": "Test_Walker", "attacks": [{"nme": "x"}]}]})",
         "attacks[0].nme: unknown field"},
        {R"({"naem": "x"})", "naem: unknown entity member"},
        {R"({"template": "test/bad_self"})", "includes itself"},
    };
    for (const auto& c : cases) {
        // Reusing one id relies on Define replacing the earlier entry; otherwise later rows would
        // meet the first row's error.
        TemplateLibrary::Get().Define("test/bad_self", Json::parse(c.json));
        // Declared inside the loop so that a message left by an earlier row cannot satisfy this
        // one.
        std::string err;
        EXPECT_EQ(TemplateLibrary::Get().Load("test/bad_self", err), nullptr) << c.json;
        EXPECT_NE(err.find("test/bad_self"), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    ScopedLogCapture capture;
    EXPECT_EQ(Instantiate("test/missing_file"), nullptr);
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "test/missing_file"));
}

TEST_F(TemplateTest, NestedTemplateWithOverridesResolvesEachScopeOnItsOwn) {
    // "set" is keyed by component type, then by field, and changes just the copy it is written on:
    // Left gets hp 3 while Right keeps 10. "#Left" is looked up among Pair's children, whereas
    // "#Arm/Hand" comes from the walker template and is looked up within each walker.
    TemplateLibrary::Get().Define("test/pair", Json::parse(R"({
        "name": "Pair",
        "children": [
            {"template": "test/walker", "name": "Left", "set": {"Test_Walker": {"hp": 3}}},
            {"template": "test/walker", "name": "Right",
             "set": {"Test_Walker": {"buddy": "#Left"}}}
        ]})"));
    Entity* pair = Instantiate("test/pair");
    auto* left = pair->transform().Find("Left")->entity().GetComponent<Walker>();
    auto* right = pair->transform().Find("Right")->entity().GetComponent<Walker>();
    EXPECT_EQ(left->hp, 3);
    EXPECT_EQ(right->hp, 10);
    EXPECT_EQ(right->buddy.get(), left);
    // Inside each copy, "#Arm/Hand" is that copy's own hand.
    EXPECT_TRUE(left->weapon->transform().IsChildOf(left->transform()));
    EXPECT_TRUE(right->weapon->transform().IsChildOf(right->transform()));
}

TEST_F(TemplateTest, CopyingAnEntityRebuildsItFromItsNode) {
    Entity* a = Instantiate("test/walker");
    a->GetComponent<Walker>()->speed = 99;  // runtime change is not copied
    // The copy is built again from the template data, so it has speed 7 rather than 99, and its
    // weapon reference leads to its own hand instead of the hand of the entity it was copied from.
    Entity* copy = Instantiate(a, {0, 0, 3}, Quaternion::identity());
    auto* w = copy->GetComponent<Walker>();
    EXPECT_FLOAT_EQ(w->speed, 7);
    EXPECT_TRUE(w->weapon->transform().IsChildOf(copy->transform()));
    EXPECT_FLOAT_EQ(copy->transform().position().z, 3);
}

TEST_F(TemplateTest, BindingsCallOperationsByNameWithArguments) {
    TemplateLibrary::Get().DefineScene("test/scene", Json::parse(R"({"entities": [
        {"template": "test/walker", "name": "Target"},
        {"name": "Ui", "components": [{"type": "Test_Panel", "onClick": [
            {"target": "#Target", "op": "Hit"},
            {"target": "#Target", "op": "Heal", "arg": 5}]}]}
    ]})"));
    std::string err;
    auto scene = TemplateLibrary::Get().LoadScene("test/scene", err);
    ASSERT_TRUE(scene) << err;
    std::vector<std::string> errors;
    // Both entities exist once the build is done, so the tests can find them by name and the
    // bindings can reach Target.
    ASSERT_TRUE(BuildScene(engine, *scene, &errors));
    auto* w = engine.Find("Target")->GetComponent<Walker>();
    engine.Find("Ui")->GetComponent<Panel>()->Click();
    // Starting from 10, Hit takes 1 and Heal adds 5, which gives 14; a lost argument or a skipped
    // binding would give another number.
    EXPECT_EQ(w->hp, 14);

    TemplateLibrary::Get().DefineScene("test/bad_scene", Json::parse(R"({"entities": [
        {"template": "test/walker", "name": "Target"},
        {"name": "Ui", "components": [{"type": "Test_Panel", "onClick": [
            {"target": "#Target", "op": "Explode"}]}]}]})"));
    // Loading succeeds despite the unknown operation. The name is checked against the target's
    // component during BuildScene, which then returns false and fills the error list.
    scene = TemplateLibrary::Get().LoadScene("test/bad_scene", err);
    ASSERT_TRUE(scene);
    ScopedLogCapture capture;
    // The list is shared with the first build, and errors[0] below has to come from the second.
    errors.clear();
    EXPECT_FALSE(BuildScene(engine, *scene, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("no operation 'Explode'"), std::string::npos) << errors[0];
}

TEST(Scenes, LoadReplacesAllButKeptEntitiesAndNotifies) {
    Engine engine;
    int built = 0;
    engine.SetBuildList({{"Boot", [&](Engine& e) { e.CreateEntity("boot-thing"); }},
                         {"Game", [&](Engine& e) {
                              ++built;
                              e.CreateEntity("game-thing");
                          }}});
    engine.LoadSceneNow("Boot");
    // Created after Boot has loaded and then marked to be kept, so it should outlive the switch
    // that removes boot-thing.
    Entity* keeper = engine.CreateEntity("keeper");
    engine.DontDestroyOnLoad(keeper);
    Ref<Entity> bootThing = engine.Find("boot-thing");
    std::vector<std::string> loaded;
    // Added after Boot was loaded, so the list holds just the switch to Game. Its index is 1, the
    // position in the build list, hence "Game:1".
    engine.AddSceneLoadedListener(
        [&](const std::string& n, int i) { loaded.push_back(n + ":" + std::to_string(i)); });
    engine.LoadScene("Game");
    EXPECT_TRUE(bootThing);  // deferred to the end of the frame
    engine.RunFrames(1);
    EXPECT_FALSE(bootThing);
    EXPECT_NE(engine.Find("keeper"), nullptr);
    EXPECT_NE(engine.Find("game-thing"), nullptr);
    EXPECT_EQ(loaded, std::vector<std::string>{"Game:1"});
    EXPECT_EQ(engine.activeSceneIndex(), 1);
    ScopedLogCapture capture;
    // An unknown name is reported at once: the error is expected without running another frame.
    engine.LoadScene("Nowhere");
    EXPECT_TRUE(capture->Contains(LogLevel::Error, "Nowhere"));
}

}  // namespace
