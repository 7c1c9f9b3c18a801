#pragma once
// Compiled animator assets. Only the animator's own sources use these; game code goes
// through Animator.h.

#include <array>
#include <string>
#include <vector>

#include "platform/anim/Animator.h"

namespace anim {

enum class ParamKind { Trigger, Bool, Int, Float };

struct Parameter {
    std::string name;
    ParamKind kind = ParamKind::Trigger;
    double defaultValue = 0;  // bools and triggers as 0 / 1
};

// What a binding drives on its entity; every value is four floats.
enum class Channel { Position, Rotation, Scale, Color, Active };

// One animated property of one entity, shared by every clip that animates it.
struct Binding {
    std::string path;  // empty: the animator's entity
    Channel channel = Channel::Position;
};

using Value = std::array<float, 4>;

struct Key {
    float time = 0;
    Value value{};
};

struct Track {
    int binding = 0;
    uint8_t mask = 0;   // which of the four floats this track writes
    bool step = false;  // holds each key until the next (active)
    std::vector<Key> keys;
};

struct ClipEvent {
    float time = 0;
    std::string op;
};

struct Clip {
    std::string name;
    float length = 1;
    std::vector<Track> tracks;
    std::vector<ClipEvent> events;  // in time order
};

enum class Compare { Trigger, Equals, NotEquals, Greater, Less };

struct Condition {
    int param = 0;
    Compare mode = Compare::Trigger;
    double value = 0;
};

struct Transition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    float offset = 0;
};

struct BehaviourEntry {
    const StateBehaviourInfo* info = nullptr;
    std::function<void(StateMachineBehaviour&)> setup;
};

struct State {
    std::string name;
    int clip = -1;
    float speed = 1;
    bool loop = false;
    bool restartOnReenter = false;
    std::vector<BehaviourEntry> behaviours;
    std::vector<int> outgoing;  // indices into the layer's transitions, in file order
};

struct Layer {
    std::string name;
    std::vector<State> states;
    int defaultState = 0;
    std::vector<Transition> transitions;
    std::vector<Transition> anyState;
};

struct Controller {
    std::string id;
    std::string file;
    std::vector<Parameter> params;
    std::vector<Clip> clips;
    std::vector<Layer> layers;
    std::vector<Binding> bindings;

    int FindParam(const std::string& name) const;
    // Seconds of one pass of the state: its clip's length, 1 without a clip.
    float StateLength(const State& s) const { return s.clip >= 0 ? clips[s.clip].length : 1; }
};

// Compiles an asset; on failure returns null and sets `error` to the first problem.
std::shared_ptr<Controller> Compile(const Json& j, const std::string& id, const std::string& file,
                                    std::string& error);

// Writes the track's value at `time` (seconds into the clip) into the masked floats of `out`.
void Sample(const Track& track, float time, Value& out);

}  // namespace anim
