/*
 * Runs an Animator inside a real Engine, a fixed number of frames at a time, and compares the
 * outcome with hand-computed times, poses and logs. A case passes controller JSON to Spawn, which
 * registers it, builds an entity from a template and returns its animator; the case then sets
 * parameters, steps frames and reads the state info, the transforms or g_journal. Clip events
 * reach the journal through EventProbe, state callbacks through JournalBehaviour, so one list
 * shows the order in which things ran. Cases that loop over several setups call Spawn again, which
 * retires the entity of the previous pass.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/anim/Animator.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"

namespace {

// Shared by the whole file because the probes are created from JSON by the registered definitions
// and hold no link to the fixture. Entries are appended in call order, so comparing the full
// vector also checks ordering.
std::vector<std::string> g_journal;

// Matches whole entries, so "End" does not count something like "die.End".
int Count(const std::string& entry) {
    return static_cast<int>(std::count(g_journal.begin(), g_journal.end(), entry));
}

// Takes the animation events of the entity it sits on.
class EventProbe : public Component {
public:
    void Begin() { g_journal.push_back("Begin"); }
    void A() { g_journal.push_back("A"); }
    void B() { g_journal.push_back("B"); }
    void C() { g_journal.push_back("C"); }
    void End() { g_journal.push_back("End"); }
    // What a cutscene line does: it halts the animation that called it.
    void Halt() {
        g_journal.push_back("Halt");
        // Runs while the animator is still working through a frame's events, which is the
        // situation the freeze test needs. The lookup is not checked for null, so the probe must
        // sit on the same entity as an Animator, as Spawn arranges.
        GetComponent<Animator>()->SetEnabled(false);
    }
};

// Writes "label.hook" entries, such as "idle.Enter". The label comes from the asset, so one class
// can serve several states and still tell them apart.
class JournalBehaviour : public StateMachineBehaviour {
public:
    std::string label;
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { Note("Enter"); }
    void OnStateUpdate(Animator&, const AnimatorStateInfo&, int) override { Note("Update"); }
    void OnStateExit(Animator&, const AnimatorStateInfo&, int) override { Note("Exit"); }
    void Note(const char* hook) { g_journal.push_back(label + "." + hook); }
};

}  // namespace

// The strings given to Op are the names that clip events use in their "op" member, and the type
// name is the one Spawn writes into the template. Renaming either here means changing the JSON
// too.
VC_REGISTER_COMPONENT(EventProbe) {
    return ComponentDef<EventProbe>("Test_AnimEventProbe")
        .Op("Begin", &EventProbe::Begin)
        .Op("A", &EventProbe::A)
        .Op("B", &EventProbe::B)
        .Op("C", &EventProbe::C)
        .Op("End", &EventProbe::End)
        .Op("Halt", &EventProbe::Halt);
}

VC_REGISTER_STATE_BEHAVIOUR(JournalBehaviour) {
    return StateBehaviourDef<JournalBehaviour>("Test_Journal")
        .Field("label", &JournalBehaviour::label);
}

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    // Has to happen before Spawn, since entering the default state already writes to the journal.
    void SetUp() override { g_journal.clear(); }

    // An entity with the animator, the event probe and three children to animate: "Model"
    // (a green mesh at scale 2), "Label" (white text) and "Spark" (hidden).
    Animator* Spawn(const std::string& asset, Json animatorFields = Json::object(),
                    Vector3 position = {}) {
        // Each call defines the same asset name again, so the tests depend on the newest
        // definition being the one the new entity picks up.
        AnimatorLibrary::Get().Define("animators/test_unit", Json::parse(asset));
        Json animator = {{"type", "Animator"}, {"controller", "animators/test_unit"}};
        // Merges the caller's fields over the two defaults: {"applyRootOffsets": false} adds a
        // third member, while a "controller" member would replace the one above.
        animator.update(animatorFields);
        Json tmpl = Json::parse(R"({
            "name": "Thing",
            "children": [
                {"name": "Model", "scale": [2, 2, 2],
                 "components": [{"type": "MeshRenderer", "material": {"color": [0, 1, 0, 1]}}]},
                {"name": "Label", "components": [{"type": "Text"}]},
                {"name": "Spark", "active": false}
            ]})");
        tmpl["components"] = Json::array({animator, {{"type", "Test_AnimEventProbe"}}});
        TemplateLibrary::Get().Define("templates/test_animated", tmpl);
        // Cases in a loop each get a fresh entity; the last one stops taking part.
        if (Entity* previous = last_.get()) {
            // Deactivated as well as destroyed, so the old animator cannot add journal entries to
            // the next case.
            previous->SetActive(false);
            Destroy(previous);
        }
        Entity* e = Instantiate("templates/test_animated", position);
        // Stored even when Instantiate gave null; the next Spawn then finds nothing to retire and
        // the caller gets nullptr.
        last_ = e;
        return e ? e->GetComponent<Animator>() : nullptr;
    }

    // Advances n * dt seconds in separate steps. The step size matters as much as the sum, because
    // transitions are checked once per frame: Frames(5) gives five checks, Frames(1, 0.5f) one.
    void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i)
            engine.Frame(dt);
    }

    static std::string Current(Animator* a, int layer = 0) {
        return a->GetCurrentAnimatorStateInfo(layer).name;
    }

    // Declared before last_, so the reference is destroyed first, while the engine still exists.
    // Googletest builds a new fixture for each test, which gives each test its own engine.
    Engine engine;
    Ref<Entity> last_;
};

// ---- transitions ----------------------------------------------------------------------------

struct ConditionCase {
    const char* name;
    // JSON array text, spliced as it stands into the single transition of the asset.
    const char* conditions;
    // Runs after the spawn and before the one frame that is stepped.
    std::function<void(Animator&)> set;
    bool fires;
};

// The transition has no duration, so a single frame is enough to end in "next" if it fires.
// Comparisons are strict: 1 is not Greater than 1. The default case sets nothing and still fires,
// because idx starts at 7 and is compared with 7; the last case sets "go" but leaves "flag" false,
// so one failed condition blocks the switch.
TEST_F(AnimatorTest, ConditionsDecideWhetherATransitionFires) {
    const ConditionCase cases[] = {
        {"trigger set", R"([{"param": "go"}])", [](Animator& a) { a.SetTrigger("go"); }, true},
        {"trigger not set", R"([{"param": "go"}])", [](Animator&) {}, false},
        {"bool equal", R"([{"param": "flag", "value": true}])",
         [](Animator& a) { a.SetBool("flag", true); }, true},
        {"bool different", R"([{"param": "flag", "value": false}])",
         [](Animator& a) { a.SetBool("flag", true); }, false},
        {"int greater, at the bound", R"([{"param": "idx", "mode": "Greater", "value": 1}])",
         [](Animator& a) { a.SetInteger("idx", 1); }, false},
        {"int greater", R"([{"param": "idx", "mode": "Greater", "value": 1}])",
         [](Animator& a) { a.SetInteger("idx", 2); }, true},
        {"int less than a negative", R"([{"param": "idx", "mode": "Less", "value": 0}])",
         [](Animator& a) { a.SetInteger("idx", -1); }, true},
        {"int equals by default", R"([{"param": "idx", "value": 3}])",
         [](Animator& a) { a.SetInteger("idx", 3); }, true},
        {"int not equals", R"([{"param": "idx", "mode": "NotEquals", "value": 3}])",
         [](Animator& a) { a.SetInteger("idx", 3); }, false},
        {"default int compared", R"([{"param": "idx", "value": 7}])", [](Animator&) {}, true},
        {"float greater, at the bound", R"([{"param": "amount", "mode": "Greater", "value": 0.5}])",
         [](Animator& a) { a.SetFloat("amount", 0.5f); }, false},
        {"float less", R"([{"param": "amount", "mode": "Less", "value": 0.5}])",
         [](Animator& a) { a.SetFloat("amount", 0.25f); }, true},
        {"every condition must hold", R"([{"param": "go"}, {"param": "flag", "value": true}])",
         [](Animator& a) { a.SetTrigger("go"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Animator* a = Spawn(std::string(R"({
            "parameters": {"go": "trigger", "flag": "bool",
                           "idx": {"type": "int", "default": 7}, "amount": "float"},
            "layers": [{"states": {"idle": {}, "next": {}},
                        "transitions": [{"from": "idle", "to": "next", "conditions": )") +
                            c.conditions + "}]}]}");
        ASSERT_NE(a, nullptr);
        c.set(*a);
        Frames(1);
        EXPECT_EQ(Current(a), c.fires ? "next" : "idle");
    }
}

// Both transitions listen to "go", which makes a leftover trigger visible: if the first switch did
// not take it, "next" would return to "idle" within the following three frames.
TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionTakesItThenIsConsumed) {
    Animator* a = Spawn(R"({
        "parameters": {"go": "trigger", "ready": "bool"},
        "layers": [{"states": {"idle": {}, "next": {}},
                    "transitions": [
                        {"from": "idle", "to": "next",
                         "conditions": [{"param": "go"}, {"param": "ready", "value": true}]},
                        {"from": "next", "to": "idle", "conditions": [{"param": "go"}]}]}]})");
    a->SetTrigger("go");
    Frames(3);
    EXPECT_EQ(Current(a), "idle");  // not ready: the trigger waits
    a->SetBool("ready", true);
    Frames(1);
    EXPECT_EQ(Current(a), "next");
    Frames(3);
    EXPECT_EQ(Current(a), "next");  // consumed: it does not send the state straight back

    a->SetTrigger("go");
    // Set and reset with no frame between them, so the transition back, which needs nothing but
    // "go", never sees it.
    a->ResetTrigger("go");
    Frames(2);
    EXPECT_EQ(Current(a), "next");
}

struct ExitCase {
    const char* name;
    bool loop;
    float exitTime;
    bool withCondition;
    // Frames are counted from 1, so 0 means the bool is never set.
    int conditionFromFrame;  // the bool is set before this frame
    int switchFrame;         // first frame after which "b" plays
};

// Frame n checks at (n - 1) * 0.1 s. An exit time of 0.45 is first met at 0.5, in frame 6, and
// 1.95 at 2.0, in frame 21, so time keeps counting after a clip that does not loop has ended. In a
// loop the exit time applies to each pass: a condition set in frame 8 finds 0.7, past 0.55, and
// fires at once, but one set in frame 13 finds 1.2 and waits for 1.6, in frame 17. The exit times
// lie between frame steps, so rounding cannot move the result.
TEST_F(AnimatorTest, ExitTimeWaitsForTheSourceToReachIt) {
    // Frames of 0.1 s on a 1 s clip; a frame checks transitions before it advances.
    const ExitCase cases[] = {
        {"once through", false, 0.45f, false, 0, 6},
        {"past the clip's end", false, 1.95f, false, 0, 21},
        {"loop, condition late in the pass", true, 0.55f, true, 8, 8},
        {"loop, condition early in a later pass", true, 0.55f, true, 13, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json t = {{"from", "a"}, {"to", "b"}, {"exitTime", c.exitTime}};
        if (c.withCondition) t["conditions"] = Json::parse(R"([{"param": "ok", "value": true}])");
        Json asset = Json::parse(R"({
            "parameters": {"ok": "bool"},
            "clips": {"c": {"length": 1}},
            "layers": [{"states": {"a": {"clip": "c"}, "b": {}}}]})");
        // Looping is a property of the state, not of the clip.
        asset["layers"][0]["states"]["a"]["loop"] = c.loop;
        asset["layers"][0]["transitions"] = Json::array({t});
        Animator* a = Spawn(asset.dump());
        // Stays -1 if "b" is never reached within 30 frames, which matches no expected value.
        int switched = -1;
        for (int frame = 1; frame <= 30 && switched < 0; ++frame) {
            // Set before the frame is stepped, so that same frame's check already sees it.
            if (frame == c.conditionFromFrame) a->SetBool("ok", true);
            Frames(1);
            if (Current(a) == "b") switched = frame;
        }
        EXPECT_EQ(switched, c.switchFrame);
    }
}

// The death state: "die" is set again every frame while the enemy lies dying.
TEST_F(AnimatorTest, AnyStateTriggerRestartsTheStateOnlyWhenTheStateAllowsIt) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restartOnReenter" : "no restart");
        // SetUp runs once per test, not once per loop pass, so the entries of the first pass are
        // dropped here.
        g_journal.clear();
        Json asset = Json::parse(R"({
            "parameters": {"die": "trigger"},
            "clips": {"death": {"length": 1, "events": [{"time": 1, "op": "End"}]}},
            "layers": [{"states": {"idle": {}, "die": {"clip": "death"}},
                        "anyState": [{"to": "die", "conditions": [{"param": "die"}]}]}]})");
        asset["layers"][0]["states"]["die"]["restartOnReenter"] = restart;
        Animator* a = Spawn(asset.dump());
        for (int i = 0; i < 20; ++i) {
            a->SetTrigger("die");
            Frames(1);
        }
        EXPECT_EQ(Current(a), "die");
        if (restart) {
            EXPECT_EQ(Count("End"), 0);
            EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.1f, 1e-4f);
        } else {
            EXPECT_EQ(Count("End"), 1);
            EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.0f, 1e-4f);
        }
    }
}

// A flinch asked for while flinching must not linger and flinch again once the first ends.
TEST_F(AnimatorTest, TriggerThatWouldOnlyRestartAPlayingStateIsConsumed) {
    Animator* a = Spawn(R"({
        "parameters": {"hit": "trigger"},
        "clips": {"flinch": {"length": 0.5}},
        "layers": [{"states": {"idle": {}, "flinch": {"clip": "flinch"}},
                    "transitions": [{"from": "flinch", "to": "idle", "exitTime": 1}],
                    "anyState": [{"to": "flinch", "conditions": [{"param": "hit"}]}]}]})");
    a->SetTrigger("hit");
    Frames(2);
    a->SetTrigger("hit");
    Frames(1);
    EXPECT_EQ(Current(a), "flinch");
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
    // The exit at 0.5 s is reached within these frames. A "hit" that was still set would pull
    // "idle" straight back into "flinch", which the three frames after this would reveal.
    Frames(5);
    EXPECT_EQ(Current(a), "idle");
    Frames(3);
    EXPECT_EQ(Current(a), "idle");
}

// Both lists wait for the same trigger, so whichever is checked first takes it. The second half
// starts from "idle", which has no transition of its own, to show that the any-state list applies
// there too.
TEST_F(AnimatorTest, AnyStateTransitionsComeBeforeTheStateOwn) {
    Animator* a = Spawn(R"({
        "parameters": {"hit": "trigger"},
        "layers": [{"states": {"walk": {}, "idle": {}, "flinch": {}},
                    "transitions": [{"from": "walk", "to": "idle", "conditions": [{"param": "hit"}]}],
                    "anyState": [{"to": "flinch", "conditions": [{"param": "hit"}]}]}]})");
    a->SetTrigger("hit");
    Frames(1);
    EXPECT_EQ(Current(a), "flinch");
    a->Play("idle");
    a->SetTrigger("hit");
    Frames(1);
    EXPECT_EQ(Current(a), "flinch");
}

// ---- Play -----------------------------------------------------------------------------------

TEST_F(AnimatorTest, PlaySwitchesAtOnceAtTheGivenTimeAndSkipsEarlierEvents) {
    Animator* a = Spawn(R"({
        "clips": {"c": {"length": 2, "events": [{"time": 0, "op": "Begin"}, {"time": 0.6, "op": "A"},
                                                {"time": 1.4, "op": "B"}]}},
        "layers": [{"states": {"idle": {}, "show": {"clip": "c"}}},
                   {"name": "Overlay", "states": {"none": {}, "flash": {}}}]})");
    // The third argument is a fraction of the clip: 0.5 of 2 s starts at 1 s. The state info is
    // read before any frame has run, so the switch must take effect inside the call.
    a->Play("show", 0, 0.5f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("show"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 2.0f);
    // Runs from 1.0 to 1.5 s and crosses the event at 1.4. Those at 0 and 0.6 lie before the
    // starting point and must not be caught up on.
    Frames(5);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"B"}));

    g_journal.clear();
    a->Play("show");  // from the start, although it is already playing
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // An event at time 0 fires in the first frame after the start, not inside Play.
    Frames(1);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"Begin"}));

    a->Play("flash");  // layer -1: the first layer that has it
    EXPECT_EQ(Current(a, 1), "flash");
    EXPECT_EQ(Current(a, 0), "show");

    ScopedLogCapture log;
    // With an explicit layer there is no search in the others, so the call warns and leaves layer
    // 0 in "show".
    a->Play("flash", 0);
    EXPECT_EQ(Current(a, 0), "show");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no state 'flash' in layer 0"));
}

TEST_F(AnimatorTest, PlayEndsACrossFade) {
    Animator* a = Spawn(R"({
        "parameters": {"go": "trigger"},
        "layers": [{"states": {"a": {}, "b": {}, "c": {}},
                    "transitions": [{"from": "a", "to": "b", "duration": 1,
                                     "conditions": [{"param": "go"}]}]}]})");
    a->SetTrigger("go");
    // Two frames put the fade at 0.2 of its 1 s. Until it completes, the source is still the
    // current state and the target is reported as the next one.
    Frames(2);
    ASSERT_TRUE(a->IsInTransition(0));
    EXPECT_EQ(Current(a), "a");
    EXPECT_EQ(a->GetNextAnimatorStateInfo(0).name, "b");
    // Drops both sides of the fade; neither "a" nor "b" remains in play.
    a->Play("c");
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_EQ(Current(a), "c");
}

// ---- events ---------------------------------------------------------------------------------

TEST_F(AnimatorTest, EventsFireInTimeOrderOncePerLoopEvenWhenOneFrameCrossesSeveral) {
    Spawn(R"({
        "clips": {"c": {"length": 1, "events": [{"time": 0.2, "op": "C"}, {"time": 0, "op": "Begin"},
                                                {"time": 0.1, "op": "A"}, {"time": 0.15, "op": "B"}]}},
        "layers": [{"states": {"spin": {"clip": "c", "loop": true}}}]})");
    Frames(1, 0.25f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"Begin", "A", "B", "C"}));
    // Frames of 0.25 s land exactly on 1 s and 2 s. An event at 0 that fired on both sides of such
    // a seam would push its count above 3.
    Frames(9, 0.25f);  // 2.5 s in all: three passes have begun
    for (const char* op : {"Begin", "A", "B", "C"})
        EXPECT_EQ(Count(op), 3) << op;
}

struct FreezeCase {
    const char* name;
    bool enabled;
    float timeScale;
    AnimatorUpdateMode mode;
    bool advances;
};

// Four frames of 0.1 s reach 0.4 and cross the event at 0.3, unless the animator is disabled or
// follows a time scale of 0.
TEST_F(AnimatorTest, DisabledOrPausedAnimatorKeepsItsTimeAndFiresNothing) {
    const FreezeCase cases[] = {
        {"playing", true, 1, AnimatorUpdateMode::Normal, true},
        {"disabled", false, 1, AnimatorUpdateMode::Normal, false},
        {"time scale 0", true, 0, AnimatorUpdateMode::Normal, false},
        {"time scale 0, unscaled", true, 0, AnimatorUpdateMode::UnscaledTime, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_journal.clear();
        Animator* a = Spawn(R"({
            "clips": {"c": {"length": 1, "events": [{"time": 0.3, "op": "A"}]}},
            "layers": [{"states": {"s": {"clip": "c"}}}]})",
                            {{"updateMode", EnumName(c.mode)}});
        a->SetEnabled(c.enabled);
        Time::SetTimeScale(c.timeScale);
        Frames(4);
        // The time scale is static and outlives the entity, so it is put back before the next case
        // spawns.
        Time::SetTimeScale(1);
        EXPECT_EQ(Count("A"), c.advances ? 1 : 0);
        EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, c.advances ? 0.4f : 0.0f,
                    1e-4f);
    }
}

TEST_F(AnimatorTest, EventThatDisablesTheAnimatorFreezesItAtTheEventAndResumesFromThere) {
    Animator* a = Spawn(R"({
        "clips": {"c": {"length": 1, "events": [{"time": 0.3, "op": "Halt"}, {"time": 0.32, "op": "B"}]}},
        "layers": [{"states": {"s": {"clip": "c"}}}]})");
    Frames(2, 0.25f);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"Halt"}));
    EXPECT_FALSE(a->enabled());
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.3f, 1e-5f);
    // Frames that pass while disabled must not be made up for later.
    Frames(3);
    a->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"Halt", "B"}));
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-5f);
}

// ---- tracks ---------------------------------------------------------------------------------

constexpr const char* kMoveAsset = R"({
    "parameters": {"stop": "trigger"},
    "clips": {"move": {"length": 1, "tracks": [
        {"property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]]},
        {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},
        {"path": "Model", "property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 3]]]},
        {"path": "Model", "property": "color", "keys": [[0, [1, 0, 0, 1]], [1, [0, 0, 1, 1]]]},
        {"path": "Label", "property": "alpha", "keys": [[0, 0], [0.5, 1]]},
        {"path": "Spark", "property": "active", "keys": [[0, false], [0.5, true]]}]}},
    "layers": [{"defaultState": "move",
                "states": {"idle": {}, "move": {"clip": "move"}},
                "transitions": [{"from": "move", "to": "idle", "conditions": [{"param": "stop"}]}]}]})";

void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

// At 0.25 s of the 1 s clip, position adds 0.25 * 2 to the rest x of 10, and the scale factor is 1
// + 0.25 * 2 = 1.5, multiplied by the rest scale of 2. Colour replaces the rest value instead: the
// green of the mesh is gone and red to blue gives 0.75 and 0.25. Alpha has its last key at 0.5 s,
// so it is already halfway.
TEST_F(AnimatorTest, TracksSampleBetweenKeysRelativeToTheRestPoseAndReturnToIt) {
    Animator* a = Spawn(kMoveAsset, Json::object(), {10, 0, 5});
    Entity& root = a->entity();
    Transform& model = *root.transform().Find("Model");
    // Found although it is inactive; the test needs the reference before the track switches it on.
    Entity& spark = root.transform().Find("Spark")->entity();
    Text& label = *root.transform().Find("Label")->entity().GetComponent<Text>();

    Frames(1, 0.25f);
    ExpectNear(root.transform().localPosition, {10.5f, 0, 5});
    ExpectNear(root.transform().localEulerAngles(), {0, 22.5f, 0});
    ExpectNear(model.localScale, {3, 3, 3});  // rest scale 2, halfway from 1 to 3 times
    Color c = model.entity().GetComponent<MeshRenderer>()->material.color;
    EXPECT_NEAR(c.r, 0.75f, 1e-4f);
    EXPECT_NEAR(c.g, 0, 1e-4f);
    EXPECT_NEAR(c.b, 0.25f, 1e-4f);
    EXPECT_NEAR(label.color.a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(label.color.r, 1);  // an alpha track leaves the colour alone
    EXPECT_FALSE(spark.activeSelf());
    // Reaches 0.55 s. An "active" track does not blend: it holds false until the key at 0.5 and is
    // true from there.
    Frames(1, 0.3f);
    EXPECT_TRUE(spark.activeSelf());

    // "idle" has no clip, so nothing drives these properties any more and each must return to the
    // value it had at spawn.
    a->SetTrigger("stop");
    Frames(1);
    ExpectNear(root.transform().localPosition, {10, 0, 5});
    EXPECT_NEAR(Quaternion::Angle(root.transform().localRotation, Quaternion::identity()), 0, 0.1f);
    ExpectNear(model.localScale, {2, 2, 2});
    EXPECT_EQ(model.entity().GetComponent<MeshRenderer>()->material.color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(label.color.a, 1);
    EXPECT_FALSE(spark.activeSelf());
}

// The option covers the animated entity itself, not its children: the position stays put while
// Model is still scaled to 3.
TEST_F(AnimatorTest, WithoutRootOffsetsTheEntityOwnTransformIsLeftToGameCode) {
    Animator* a = Spawn(kMoveAsset, {{"applyRootOffsets", false}}, {10, 0, 5});
    Transform& root = a->transform();
    Frames(1, 0.25f);
    ExpectNear(root.localPosition, {10, 0, 5});
    ExpectNear(root.Find("Model")->localScale, {3, 3, 3});
}

// Both clips hold a single key and so are constant at y 0 and y 4, which leaves the fade as the
// sole cause of movement.
TEST_F(AnimatorTest, CrossFadeBlendsTheTwoClips) {
    Animator* a = Spawn(R"({
        "parameters": {"go": "trigger"},
        "clips": {"low": {"length": 1, "tracks": [{"property": "position", "keys": [[0, [0, 0, 0]]]}]},
                  "high": {"length": 1, "tracks": [{"property": "position", "keys": [[0, [0, 4, 0]]]}]}},
        "layers": [{"states": {"a": {"clip": "low"}, "b": {"clip": "high"}},
                    "transitions": [{"from": "a", "to": "b", "duration": 1,
                                     "conditions": [{"param": "go"}]}]}]})");
    a->SetTrigger("go");
    // The frame that starts the fade also advances it, by 0.25 of its 1 s: 0.25 * 4 = 1.
    Frames(1, 0.25f);  // a quarter of the way
    ExpectNear(a->transform().localPosition, {0, 1, 0});
    Frames(3, 0.25f);
    EXPECT_FALSE(a->IsInTransition(0));
    ExpectNear(a->transform().localPosition, {0, 4, 0});
}

// ---- state callbacks ------------------------------------------------------------------------

TEST_F(AnimatorTest, StateCallbacksRunInOrderForSwitchesAndCrossFades) {
    Animator* a = Spawn(R"({
        "parameters": {"go": "trigger", "fade": "trigger"},
        "layers": [{"states": {
                        "idle": {"behaviours": [{"type": "Test_Journal", "label": "idle"}]},
                        "attack": {"behaviours": [{"type": "Test_Journal", "label": "attack"}]},
                        "rest": {"behaviours": [{"type": "Test_Journal", "label": "rest"}]}},
                    "transitions": [
                        {"from": "idle", "to": "attack", "conditions": [{"param": "go"}]},
                        {"from": "attack", "to": "rest", "duration": 0.15,
                         "conditions": [{"param": "fade"}]}]}]})");
    // Entered during Spawn, before any frame. The asset names no default state, so the first one
    // listed is used.
    EXPECT_EQ(g_journal, (std::vector<std::string>{"idle.Enter"}));
    Frames(1);
    a->SetTrigger("go");
    Frames(1);
    a->SetTrigger("fade");
    // The fade lasts 0.15 s and frames are 0.1 s. The first frame enters "rest" and updates both
    // states; the second passes the end, so "attack" exits and "rest" alone is updated. A plain
    // switch exits the old state before entering the new one, while a fade enters the target long
    // before the source exits.
    Frames(2);
    EXPECT_EQ(g_journal,
              (std::vector<std::string>{"idle.Enter", "idle.Update", "idle.Exit", "attack.Enter",
                                        "attack.Update", "rest.Enter", "attack.Update",
                                        "rest.Update", "attack.Exit", "rest.Update"}));
}

// ---- parameters and setup -------------------------------------------------------------------

TEST_F(AnimatorTest, UnknownOrMistypedParameterWarnsOnceAndChangesNothing) {
    Animator* a = Spawn(R"({
        "parameters": {"go": "trigger", "n": {"type": "int", "default": 4}},
        "layers": [{"states": {"idle": {}}}]})");
    ScopedLogCapture log;
    // Six wrong calls, two different mistakes, two warnings: repeats of the same mistake stay
    // quiet.
    for (int i = 0; i < 3; ++i) {
        a->SetBool("nope", true);
        a->SetBool("n", true);
    }
    // Read before the warnings are counted, so the total of 2 also covers this lookup.
    EXPECT_FALSE(a->GetBool("nope"));
    EXPECT_EQ(a->GetInteger("n"), 4);
    EXPECT_EQ(log->Count(LogLevel::Warning), 2);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "no parameter 'nope'"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'n' is not a bool"));
}

TEST_F(AnimatorTest, BrokenAssetLogsOneErrorAndLeavesTheAnimatorInert) {
    // Starts before Spawn so that errors logged while the entity is created are captured.
    ScopedLogCapture log;
    Animator* a = Spawn(R"({"layers": [{"states": {"idle": {"clip": "missing"}}}]})");
    // Calls on an animator without a usable controller must be harmless and must not log further
    // errors.
    a->SetTrigger("go");
    a->Play("idle");
    Frames(3);
    EXPECT_FALSE(a->isReady());
    EXPECT_EQ(log->Count(LogLevel::Error), 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "animators/test_unit"));
}

// Five frames bring the 1 s clip to 0.5, where x is 10 + 0.5 * 2 = 11. No frame runs after the
// toggle, so the reset, rest pose included, has to be complete once SetEnabled returns.
TEST_F(AnimatorTest, WithoutKeepStateReenablingStartsOverFromTheDefaults) {
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "reset");
        Animator* a = Spawn(kMoveAsset, {{"keepStateOnDisable", keep}}, {10, 0, 5});
        Frames(5);
        a->SetEnabled(false);
        a->SetEnabled(true);
        EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, keep ? 0.5f : 0.0f, 1e-4f);
        ExpectNear(a->transform().localPosition, {keep ? 11.0f : 10.0f, 0, 5});
    }
}

}  // namespace
