/*
 * Checks how animator assets are loaded, and above all how faulty ones are refused. One valid
 * document serves as the base: each case parses it afresh, spoils a single thing, defines it under
 * the same asset name and expects Load to return null with a one-line error that leads to the
 * spot. A second test goes through real files under a temporary asset root, to check caching and
 * the path given in errors. The component and the behaviour registered here exist so that the base
 * document has an operation and a behaviour to refer to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/anim/Animator.h"
#include "support/TempDir.h"

namespace {

// Supplies the operation "Ping" named by the clip event in the base document. An event is accepted
// only if some registered component type has its operation.
class PingProbe : public Component {
public:
    void Ping() {}
};

class DelayBehaviour : public StateMachineBehaviour {
public:
    // The one registered field, a number, so that a misspelt name and a text value can both be
    // tried against it.
    float delay = 0;
};

}  // namespace

VC_REGISTER_COMPONENT(PingProbe) {
    return ComponentDef<PingProbe>("Test_AnimAssetProbe").Op("Ping", &PingProbe::Ping);
}

VC_REGISTER_STATE_BEHAVIOUR(DelayBehaviour) {
    return StateBehaviourDef<DelayBehaviour>("Test_AssetBehaviour")
        .Field("delay", &DelayBehaviour::delay);
}

namespace {

// Holds one example of nearly everything the cases spoil. The expected errors spell out its
// indices and names, such as layers[0] or states.open, so a change here has to be carried over to
// them.
constexpr const char* kValid = R"({
    "parameters": {"go": "trigger", "ready": "bool", "idx": "int"},
    "clips": {"open": {"length": 1,
        "tracks": [{"path": "Lid", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]}],
        "events": [{"time": 1, "op": "Ping"}]}},
    "layers": [{"name": "Base",
        "states": {"idle": {}, "open": {"clip": "open", "behaviours": ["Test_AssetBehaviour"]}},
        "transitions": [{"from": "idle", "to": "open", "conditions": [{"param": "go"}]}],
        "anyState": [{"to": "idle", "conditions": [{"param": "ready", "value": true}]}]}]})";

struct BadCase {
    const char* name;
    // Edits its own copy of the base document in place.
    std::function<void(Json&)> spoil;
    const char* error;  // after "<file>: "
};

// Like the two helpers below, this returns a reference into the document, so a case changes the
// document itself and not a copy.
Json& Layer(Json& j) {
    return j["layers"][0];
}
Json& FirstTransition(Json& j) {
    return j["layers"][0]["transitions"][0];
}
Json& Clip(Json& j) {
    return j["clips"]["open"];
}

class AnimatorAssetTest : public ::testing::Test {
protected:
    // The library is shared by the whole process. Clearing it on both sides keeps the spoilt
    // assets away from other tests, and theirs away from here.
    void SetUp() override { AnimatorLibrary::Get().ClearCache(); }
    void TearDown() override { AnimatorLibrary::Get().ClearCache(); }
};

TEST_F(AnimatorAssetTest, EachMalformedAssetGivesOneErrorNamingTheFileAndThePath) {
    std::string error;
    AnimatorLibrary::Get().Define("animators/test_bad", Json::parse(kValid));
    // Shows that the base document loads. Otherwise a case below could be refused for a fault that
    // was there all along.
    ASSERT_NE(AnimatorLibrary::Get().Load("animators/test_bad", error), nullptr) << error;

    // The paths name the place where the fault is noticed, which need not be the place that was
    // edited. In "keys out of order" the first key moves to time 1, equal to the second, and the
    // error names keys[1]; equal times are therefore refused as well.
    const BadCase cases[] = {
        {"unknown top-level member", [](Json& j) { j["layer"] = Json::array(); },
         "layer: unknown member"},
        {"no layers", [](Json& j) { j.erase("layers"); },
         "layers: an animator needs at least one layer"},
        {"unknown state member", [](Json& j) { Layer(j)["states"]["idle"]["looping"] = true; },
         "layers[0].states.idle.looping: unknown member"},
        {"transition to an unknown state", [](Json& j) { FirstTransition(j)["to"] = "opne"; },
         "layers[0].transitions[0].to: no state 'opne' in layer 'Base'"},
        {"unknown default state", [](Json& j) { Layer(j)["defaultState"] = "shut"; },
         "layers[0].defaultState: no state 'shut'"},
        {"unknown parameter in a condition",
         [](Json& j) { FirstTransition(j)["conditions"][0]["param"] = "jump"; },
         "layers[0].transitions[0].conditions[0].param: no parameter 'jump'"},
        {"trigger compared with a value",
         [](Json& j) { FirstTransition(j)["conditions"][0]["value"] = true; },
         "transitions[0].conditions[0]: 'go' is a trigger"},
        {"unknown compare mode",
         [](Json& j) {
             // Replaces the whole list, because the base condition is on a trigger, which has no
             // value to compare. The int parameter gets as far as the mode check.
             FirstTransition(j)["conditions"] =
                 Json::parse(R"([{"param": "idx", "mode": "Above", "value": 1}])");
         },
         "conditions[0].mode: expected Equals, NotEquals, Greater or Less"},
        {"int compared with a fraction",
         [](Json& j) {
             // No mode is given here, and the value alone is at fault: 1.5 cannot equal an int.
             FirstTransition(j)["conditions"] = Json::parse(R"([{"param": "idx", "value": 1.5}])");
         },
         "conditions[0].value: expected an int"},
        {"transition with nothing to wait for",
         [](Json& j) { FirstTransition(j).erase("conditions"); },
         "layers[0].transitions[0]: a transition needs conditions or an exitTime"},
        {"any-state transition without conditions",
         [](Json& j) { Layer(j)["anyState"][0].erase("conditions"); },
         "layers[0].anyState[0]: an any-state transition needs conditions"},
        {"exit time on an any-state transition",
         [](Json& j) { Layer(j)["anyState"][0]["exitTime"] = 1; },
         "layers[0].anyState[0].exitTime: unknown member"},
        {"unknown parameter kind", [](Json& j) { j["parameters"]["idx"] = "integer"; },
         "parameters.idx: expected \"trigger\""},
        {"default of the wrong kind",
         [](Json& j) {
             // The long form of a parameter, with a type and a default. The number 1 is not
             // accepted in place of true.
             j["parameters"]["ready"] = {{"type", "bool"}, {"default", 1}};
         },
         "parameters.ready.default: expected a bool default"},
        {"clip without a length", [](Json& j) { Clip(j).erase("length"); },
         "clips.open: missing \"length\""},
        {"key after the clip ends", [](Json& j) { Clip(j)["tracks"][0]["keys"][1][0] = 2; },
         "clips.open.tracks[0].keys[1]: key time 2 is outside the clip"},
        {"keys out of order", [](Json& j) { Clip(j)["tracks"][0]["keys"][0][0] = 1; },
         "clips.open.tracks[0].keys[1]: key times must increase"},
        {"unknown property", [](Json& j) { Clip(j)["tracks"][0]["property"] = "colour"; },
         "clips.open.tracks[0].property: expected position, rotation"},
        {"key value of the wrong shape",
         [](Json& j) {
             // Two numbers where a position needs three.
             Clip(j)["tracks"][0]["keys"][0][1] = Json::array({0, 0});
         },
         "clips.open.tracks[0].keys[0]: expected [x, y, z]"},
        {"active track on the animator's own entity",
         [](Json& j) {
             // Added as a second track, hence tracks[1] in the error. It has no path, so it would
             // act on the entity that carries the animator.
             Clip(j)["tracks"].push_back(
                 Json::parse(R"({"property": "active", "keys": [[0, true]]})"));
         },
         "clips.open.tracks[1]: an active track needs a child path"},
        {"event no component can take", [](Json& j) { Clip(j)["events"][0]["op"] = "Nope"; },
         "clips.open.events[0].op: no component type has an operation 'Nope'"},
        {"event after the clip ends", [](Json& j) { Clip(j)["events"][0]["time"] = 1.5; },
         "clips.open.events[0].time: must be between 0 and 1"},
        {"state with an unknown clip", [](Json& j) { Layer(j)["states"]["open"]["clip"] = "shut"; },
         "layers[0].states.open.clip: no clip 'shut'"},
        {"unknown behaviour",
         [](Json& j) { Layer(j)["states"]["open"]["behaviours"][0] = "Nobody"; },
         "layers[0].states.open.behaviours[0]: no state behaviour named 'Nobody'"},
        {"unknown behaviour field",
         [](Json& j) {
             // A behaviour can be a bare name, as in the base document, or an object with its type
             // and field values. This is the second form, with "delay" misspelt.
             Layer(j)["states"]["open"]["behaviours"][0] = {{"type", "Test_AssetBehaviour"},
                                                            {"dleay", 1}};
         },
         "layers[0].states.open.behaviours[0].dleay: unknown field"},
        {"behaviour field of the wrong type",
         [](Json& j) {
             // The field exists this time, but holds text where its float needs a number.
             Layer(j)["states"]["open"]["behaviours"][0] = {{"type", "Test_AssetBehaviour"},
                                                            {"delay", "soon"}};
         },
         "layers[0].states.open.behaviours[0].delay: expected a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed anew for each case, so that the faults do not add up.
        Json j = Json::parse(kValid);
        c.spoil(j);
        // The name is the same each time, so a new definition must take the place of whatever was
        // loaded under it before.
        AnimatorLibrary::Get().Define("animators/test_bad", j);
        // The string is shared by all cases, and text left from the last one could satisfy the
        // checks below.
        error.clear();
        EXPECT_EQ(AnimatorLibrary::Get().Load("animators/test_bad", error), nullptr);
        // A result of 0 from rfind with position 0 means that the error starts with the asset's
        // name.
        EXPECT_EQ(error.rfind("animators/test_bad: ", 0), 0u) << error;
        // The expected text may be just the telling part of the message, so it is searched for
        // anywhere in it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // A line break would mean that several errors had been joined together.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST_F(AnimatorAssetTest, FilesAreReadOnceAndBadFilesNameTheirPath) {
    TempDir dir;
    std::filesystem::create_directories(dir / "animators");
    WriteFileBytes(dir / "animators/door.json", kValid);
    // The JSON breaks off in the middle of the array, so it fails in parsing, before any rule
    // about animators applies.
    WriteFileBytes(dir / "animators/broken.json", R"({"layers": [)");
    // The asset root is a global setting, so the old one is kept and put back at the end.
    const std::string savedRoot = AssetPaths::Root();
    AssetPaths::SetRoot(dir.path());

    std::string error;
    auto first = AnimatorLibrary::Get().Load("animators/door", error);
    ASSERT_NE(first, nullptr) << error;
    // The file is now unreadable as JSON, so getting the same pointer again proves that Load
    // answered from its cache.
    WriteFileBytes(dir / "animators/door.json", "not json");
    EXPECT_EQ(AnimatorLibrary::Get().Load("animators/door", error), first);

    EXPECT_EQ(AnimatorLibrary::Get().Load("animators/broken", error), nullptr);
    // For a file, the error must give the full path on disk and not just the asset name, so that
    // the author can find it.
    EXPECT_NE(error.find(dir / "animators/broken.json"), std::string::npos) << error;
    // A file that does not exist is reported in the same way. The error string need not be
    // cleared, since the earlier message cannot contain this path.
    EXPECT_EQ(AnimatorLibrary::Get().Load("animators/absent", error), nullptr);
    EXPECT_NE(error.find(dir / "animators/absent.json"), std::string::npos) << error;

    AssetPaths::SetRoot(savedRoot);
}

}  // namespace
