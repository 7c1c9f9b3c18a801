#pragma once
// Animation state machines: designer assets in assets/animators/<name>.json (id
// "animators/<name>") played by the `Animator` component.
//
// Asset format (every member not listed here is a load error; so is any name that points
// nowhere):
//
// {
//   "parameters": {                          // optional
//     "die": "trigger",                      // kind only: default false / 0
//     "ismoving": "bool",
//     "attackindex": {"type": "int", "default": -1},
//     "speed": {"type": "float", "default": 0.5}
//   },
//   "clips": {                               // optional; states refer to them by name
//     "open": {
//       "length": 1.0,                       // seconds, > 0
//       "tracks": [                          // keys are [time, value], times increasing,
//                                            // inside [0, length]; linear between keys
//         {"path": "Door", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, -2, 0]]]},
//         {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]},  // euler degrees
//         {"property": "scale", "keys": [[0, [0, 0, 0]], [0.2, [1, 1, 1]]]},
//         {"property": "color", "keys": [[0, "#ff0000"], [1, [1, 1, 1, 1]]]},
//         {"property": "alpha", "keys": [[0, 0], [0.3, 1]]},
//         {"path": "Sparks", "property": "active", "keys": [[0, false], [0.5, true]]}
//       ],
//       "events": [{"time": 0.1, "op": "PlayOpenSFX"}, {"time": 1, "op": "OnGateOpened"}]
//     }
//   },
//   "layers": [                              // at least one; later layers override earlier
//     {                                      // ones for the properties their clips animate
//       "name": "Base",                      // optional
//       "defaultState": "closed",            // optional: the first state
//       "states": {
//         "closed": {},                      // no clip: nothing animated, lasts 1 s
//         "opening": {"clip": "open", "speed": 1, "loop": false, "restartOnReenter": false,
//                     "behaviours": ["Gate_Opening", {"type": "Boss_Idle", "idleDuration": 2}]}
//       },
//       "transitions": [
//         {"from": "closed", "to": "opening",
//          "conditions": [{"param": "isopen"}],                       // trigger
//          "exitTime": 0.9,                  // optional: wait until the source's normalized
//                                            // time reaches it (each loop when < 1 on a loop)
//          "duration": 0.1,                  // optional cross-fade in seconds; 0 switches
//          "offset": 0}                      // optional normalized start time of the target
//       ],
//       "anyState": [                        // from whatever plays; needs conditions
//         {"to": "die", "conditions": [{"param": "die"}]},
//         {"to": "walk", "conditions": [{"param": "ismoving", "value": true},   // bool
//                                       {"param": "attackindex", "mode": "Less", "value": 0}]}
//       ]
//     }
//   ]
// }
//
// Conditions: a trigger names only its parameter; a bool compares with "value"; an int or a
// float compares with "value" by "mode" Equals (the default), NotEquals, Greater or Less.
// Triggers stay set until a transition that uses them is taken (or ResetTrigger).
// Each frame the animator advances, it first checks the any-state transitions, then those of
// the playing state, in file order, and takes at most one; a running cross-fade is not
// interrupted (Play ends it).
//
// Tracks act on the animator's entity (no path) or a descendant ("Model/Lid"). Position,
// rotation and scale are offsets from the pose the entity had when the animator woke:
// position adds, rotation turns from the rest rotation, scale multiplies the rest scale, so a
// template can put the entity anywhere. Colour and alpha are absolute and drive the entity's
// MeshRenderer material colour, else its Text colour, else its Image colour. "active" shows
// and hides a descendant. A property any clip animates is written every frame: from the
// playing clip, else back at its rest value, so leaving a state never strands a pose.
//
// Events call the named operation on every component of the animator's entity that has it,
// when playback crosses their time: several in one frame fire in time order, a looping clip
// fires them once per loop, an event at time 0 fires when the state starts.
//
// An any-state transition that targets the state already playing does not restart it unless
// that state says `restartOnReenter`; its triggers are consumed all the same, since what they
// asked for is showing.
//
// State callbacks: a `StateMachineBehaviour` registered by name is attached to states in
// "behaviours". An instant switch calls OnStateExit of the old state then OnStateEnter of the
// new one; a cross-fade calls OnStateEnter of the target when it starts, OnStateUpdate of both
// while it runs, OnStateExit of the source when it ends. OnStateUpdate runs each frame the
// animator advances.

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Api.h"

class Animator;
namespace anim {
struct Controller;
}

// Where a state's playback stands.
struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;  // keeps growing: 2.5 is half way through the third loop
    float length = 0;          // of the state's clip, in seconds at speed 1
    float speed = 1;
    bool loop = false;
    bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
    virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layer*/) {}
};

struct StateBehaviourInfo {
    std::string name;
    std::function<std::unique_ptr<StateMachineBehaviour>()> create;
    // Reads the designer fields of an entry ({"type": name, <fields>}) into one setter.
    std::function<std::function<void(StateMachineBehaviour&)>(const Json&, ReadContext&)> compile;
};

class StateBehaviourRegistry {
public:
    static StateBehaviourRegistry& Get();
    void Add(StateBehaviourInfo info);
    const StateBehaviourInfo* Find(const std::string& name) const;

private:
    std::unordered_map<std::string, std::unique_ptr<StateBehaviourInfo>> byName_;
};

// Describes a behaviour type for assets:
//
//   VC_REGISTER_STATE_BEHAVIOUR(Boss_Gardener_Idle) {
//       return StateBehaviourDef<Boss_Gardener_Idle>("Boss_Gardener_Idle")
//           .Field("idleDuration", &Boss_Gardener_Idle::idleDuration);
//   }
template <class T>
class StateBehaviourDef {
public:
    explicit StateBehaviourDef(std::string name) : name_(std::move(name)) {}

    template <class M>
    StateBehaviourDef&& Field(const char* name, M T::*member) && {
        fields_.Field(name, member);
        return std::move(*this);
    }

    StateBehaviourInfo Build() const {
        static_assert(std::is_base_of_v<StateMachineBehaviour, T>);
        StateBehaviourInfo info;
        info.name = name_;
        info.create = [] { return std::make_unique<T>(); };
        auto fields = std::make_shared<FieldTable<T>>(fields_);
        info.compile = [fields](const Json& j, ReadContext& ctx) {
            std::vector<std::function<void(T&)>> setters;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "type") continue;
                ReadContext::Scope s(ctx, it.key());
                const auto* f = fields->Find(it.key());
                if (!f) {
                    ctx.Problem("unknown field");
                    continue;
                }
                if (auto setter = f->compile(it.value(), ctx)) setters.push_back(setter);
            }
            return [setters](StateMachineBehaviour& b) {
                for (const auto& s : setters)
                    s(static_cast<T&>(b));
            };
        };
        return info;
    }

private:
    std::string name_;
    FieldTable<T> fields_;
};

struct StateBehaviourRegistrar {
    explicit StateBehaviourRegistrar(StateBehaviourInfo info) {
        StateBehaviourRegistry::Get().Add(std::move(info));
    }
};

#define VC_REGISTER_STATE_BEHAVIOUR(T)                                           \
    static StateBehaviourDef<T> VC_CONCAT(vcDescribeBehaviour_, T)();            \
    static const StateBehaviourRegistrar VC_CONCAT(                              \
        vcBehaviourRegistrar_, T){VC_CONCAT(vcDescribeBehaviour_, T)().Build()}; \
    static StateBehaviourDef<T> VC_CONCAT(vcDescribeBehaviour_, T)()

// Compiled animator assets, shared by every animator that plays them.
class AnimatorLibrary {
public:
    static AnimatorLibrary& Get();
    // Compiles (once) and returns the asset; null with `error` set to one line naming the file
    // and the path inside it. Failures are remembered too, so a broken asset reports the same
    // line to every animator without being read again.
    std::shared_ptr<const anim::Controller> Load(const std::string& id, std::string& error);
    // In-memory assets for tests; replaces any cached one with the same id.
    void Define(const std::string& id, const Json& asset);
    void ClearCache();

private:
    std::unordered_map<std::string, std::shared_ptr<const anim::Controller>> loaded_;
    std::unordered_map<std::string, std::string> failed_;
    std::unordered_map<std::string, Json> defined_;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime };
VC_ENUM_NAMES(AnimatorUpdateMode, "Normal", "UnscaledTime");

// Plays an animator asset on its entity. It advances in its Update by the scaled frame time
// (time scale 0 freezes it) or, with updateMode UnscaledTime, by the real frame time, for
// panels shown while the game is paused.
//
// Disabling the component freezes the pose: no time passes and no events fire. With
// `keepStateOnDisable` (the default) it carries on where it stopped when enabled again, as a
// stunned enemy must; without it, enabling it again starts over from the default states with
// default parameters and the rest pose.
class Animator : public Component {
public:
    AnimatorRef controller;
    float speed = 1;
    // Off: tracks with no path leave the entity's own transform to game code.
    bool applyRootOffsets = true;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable = true;

    Animator();
    ~Animator() override;

    // Unknown names, and a parameter of another kind, log a warning (once per name).
    void SetTrigger(const std::string& name);
    // For optional parameters: whether the controller has one of this name (no warning).
    bool HasParameter(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name);
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name);

    // Switches at once, ending any cross-fade, at `normalizedTime` (the default: from the
    // start). Layer -1 is the first layer that has the state. Unknown states log a warning.
    void Play(const std::string& stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());

    // The source state while a cross-fade runs; the next one is its target.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer);
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer);
    bool IsInTransition(int layer);
    int layerCount();
    // The asset loaded and the animator is playing it.
    bool isReady();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Runtime;
    struct Playback;

    bool EnsureReady(bool fromApi);
    void EnterDefaultStates();
    void Advance(float dt);
    void StepLayer(int layer, float dt);
    bool AdvancePlayback(int layer, Playback& p, float dt, uint64_t serial);
    void TryTransition(int layer);
    void SwitchTo(int layer, int state, double time);
    void FinishFade(int layer);
    void Notify(int layer, const Playback& p, int hook);
    AnimatorStateInfo Info(int layer, const Playback& p) const;
    bool ExitReached(int layer, const Playback& p, float exitTime) const;
    void ApplyPose();
    void RestorePose();
    void WritePose();
    int ParamIndex(const std::string& name, int kind, const char* use);
    std::string Who() const;
    void Warn(const std::string& key, const std::string& text);
    bool running() const { return isActiveAndEnabled(); }

    std::unique_ptr<Runtime> rt_;
    std::string failedId_;
    std::vector<std::string> warned_;
    bool resetOnEnable_ = false;
    int busy_ = 0;  // inside callbacks: the asset must not be swapped under them
};
