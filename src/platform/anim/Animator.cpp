/*
 * Runs layered animation state machines on an entity: picks states from parameters and exit times,
 * moves playback forward, fires clip events and state callbacks, and writes the resulting pose to
 * the entity and its descendants. EnsureReady builds a Runtime from the shared controller asset,
 * and the other methods work on that Runtime by index. Each frame, Update steps the layers one by
 * one (transition check, time and events, end of fade, update callbacks) and then ApplyPose
 * rebuilds the pose from rest values upward. Callbacks and event handlers may call back into the
 * animator or disable it, so code that runs after them checks a layer's serial and running()
 * before carrying on.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/Controller.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Widgets.h"

using anim::Channel;
using anim::Value;

// ---- behaviour registry ---------------------------------------------------------------------

StateBehaviourRegistry& StateBehaviourRegistry::Get() {
    // Built on first use, so static registrars in other source files can call Add during start-up
    // in whatever order they run.
    static StateBehaviourRegistry r;
    return r;
}

void StateBehaviourRegistry::Add(StateBehaviourInfo info) {
    // Copied first because the next line moves info away, and its name with it.
    std::string name = info.name;
    // Adding a name again replaces and frees the earlier entry, so a pointer from Find lasts only
    // until then. Growth of the map does not move the entries.
    byName_[name] = std::make_unique<StateBehaviourInfo>(std::move(info));
}

const StateBehaviourInfo* StateBehaviourRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

// ---- runtime --------------------------------------------------------------------------------

namespace {

// Unscoped so the values convert to the plain int that Notify takes; the header does not know this
// enum.
enum Hook { kEnter, kUpdate, kExit };

// A frame that crosses a tiny looping clip many times still fires a bounded number of events.
constexpr int kMaxLoopsPerFrame = 64;

// Where one binding writes, and the value it goes back to when nothing animates it.
struct Target {
    // Filled by EnsureReady: entity for a resolved binding, and for a colour binding the first
    // component found of mesh, text and image.
    Ref<Entity> entity;
    Ref<MeshRenderer> mesh;
    Ref<Text> text;
    Ref<Image> image;
    bool root = false;
    bool valid = false;
    // Position and scale keep their starting transform value here and rotation keeps it in
    // restRotation, while rest holds the neutral value in pose terms: zero offset, scale factor 1,
    // or the absolute colour or active flag.
    Vector3 restVector;
    Quaternion restRotation;
    Value rest{};
};

}  // namespace

// One state's position in time. Copies are cheap and hold no pointers, so callers copy it before
// callbacks that may replace the original.
struct Animator::Playback {
    int state = -1;
    double time = 0;           // seconds into the clip, not wrapped
    double prevTime = 0;       // before the latest advance: exit times crossed on a loop
    bool includeStart = true;  // events at the start time are still due
};

// Everything tied to one loaded controller, dropped as a whole when the controller is swapped. The
// vectors run parallel to the asset: params to its parameters, layers to its layers, targets and
// pose to its bindings. An index valid in one is valid in its partner.
struct Animator::Runtime {
    struct LayerRun {
        // next means something only while fading is true; after a fade it keeps stale data.
        Playback cur, next;
        bool fading = false;
        float fadeElapsed = 0;
        float fadeDuration = 0;
        uint64_t serial = 0;  // moves on whenever the playing states change
        // Indexed by state, then in the order the asset lists them. The instances belong to this
        // animator, so their fields are not shared with others playing the same asset.
        std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;
    };
    std::shared_ptr<const anim::Controller> ctl;
    std::vector<double> params;
    std::vector<LayerRun> layers;
    std::vector<Target> targets;
    // below and fadeTo are scratch space for ApplyPose, kept here to reuse their storage between
    // frames.
    std::vector<Value> pose, below, fadeTo;
    // Scratch list of events to fire in the current step; the pointers refer into the asset that
    // ctl keeps alive.
    std::vector<std::pair<double, const anim::ClipEvent*>> due;
};

// Defined here rather than in the header because the unique_ptr member needs the complete Runtime
// type to destroy it.
Animator::Animator() = default;
Animator::~Animator() = default;

std::string Animator::Who() const {
    return "Animator on '" + entity().name + "' (" + controller.id + ")";
}

// The key decides what counts as a repeat, not the text. Keys are kept for the animator's
// lifetime, including across a controller swap.
void Animator::Warn(const std::string& key, const std::string& text) {
    if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
    warned_.push_back(key);
    Log::Warning(text);
}

// Loads on demand, so every public call and Update can start with it. fromApi only decides whether
// an empty controller is worth a warning; Update would otherwise complain about an animator that
// has none.
bool Animator::EnsureReady(bool fromApi) {
    if (rt_ && rt_->ctl->id == controller.id) return true;
    // Inside a callback the old runtime stays in use even if the controller id has changed, since
    // Notify and AdvancePlayback still hold references into it. The swap happens on a later call.
    if (busy_ > 0) return rt_ != nullptr;
    if (rt_) {  // the controller was swapped: leave the old pose behind cleanly
        // Must come before the new targets are captured below. With a rest position of 1 and an
        // offset of 2 the entity stands at 3, and the new controller would otherwise take 3 as its
        // rest.
        RestorePose();
        rt_.reset();
    }
    if (controller.empty()) {
        if (fromApi) Warn("controller", "Animator on '" + entity().name + "' has no controller");
        return false;
    }
    // A failed id is not tried again until another controller has loaded, so Update does not log
    // the same error every frame.
    if (failedId_ == controller.id) return false;
    std::string err;
    auto ctl = AnimatorLibrary::Get().Load(controller.id, err);
    if (!ctl) {
        failedId_ = controller.id;
        Log::Error("Animator on '" + entity().name + "': " + err);
        return false;
    }
    failedId_.clear();
    auto rt = std::make_unique<Runtime>();
    rt->ctl = ctl;
    for (const auto& p : ctl->params)
        rt->params.push_back(p.defaultValue);

    for (const auto& b : ctl->bindings) {
        Target t;
        Entity* e = &entity();
        if (!b.path.empty()) {
            Transform* tr = transform().Find(b.path);
            e = tr ? &tr->entity() : nullptr;
        }
        if (!e) {
            Warn("path:" + b.path, Who() + ": no entity at '" + b.path + "' for its tracks");
            // An unresolved binding still gets an entry, with valid false, to keep targets aligned
            // with the asset's bindings.
            rt->targets.push_back(t);
            continue;
        }
        t.entity = e;
        t.root = b.path.empty();
        t.valid = true;
        Transform& tr = e->transform();
        switch (b.channel) {
            case Channel::Position:
                t.restVector = tr.localPosition;
                break;
            case Channel::Rotation:
                t.restRotation = tr.localRotation;
                break;
            case Channel::Scale:
                t.restVector = tr.localScale;
                // Scale multiplies, so its neutral value is 1; position and rotation are offsets
                // and keep the zero default.
                t.rest = {1, 1, 1, 0};
                break;
            case Channel::Color: {
                Color c;
                if ((t.mesh = e->GetComponent<MeshRenderer>())) {
                    c = t.mesh->material.color;
                } else if ((t.text = e->GetComponent<Text>())) {
                    c = t.text->color;
                } else if ((t.image = e->GetComponent<Image>())) {
                    c = t.image->color;
                } else {
                    Warn("color:" + b.path, Who() + ": '" + (b.path.empty() ? e->name : b.path) +
                                                "' has no MeshRenderer, Text or Image to colour");
                    t.valid = false;
                }
                t.rest = {c.r, c.g, c.b, c.a};
                break;
            }
            case Channel::Active:
                t.rest = {e->activeSelf() ? 1.0f : 0.0f, 0, 0, 0};
                break;
        }
        rt->targets.push_back(t);
    }

    rt->layers.resize(ctl->layers.size());
    for (size_t li = 0; li < ctl->layers.size(); ++li) {
        const auto& states = ctl->layers[li].states;
        auto& lists = rt->layers[li].behaviours;
        lists.resize(states.size());
        for (size_t si = 0; si < states.size(); ++si) {
            for (const auto& entry : states[si].behaviours) {
                auto b = entry.info->create();
                if (entry.setup) entry.setup(*b);
                lists[si].push_back(std::move(b));
            }
        }
    }
    rt->pose.resize(ctl->bindings.size());
    // Published before the default states are entered, because Notify reads rt_ and the enter
    // callbacks may call the animator's own methods.
    rt_ = std::move(rt);
    EnterDefaultStates();
    ApplyPose();
    return true;
}

// May itself load the asset, so the first call can run enter callbacks and write the pose.
bool Animator::isReady() {
    return EnsureReady(false);
}

int Animator::layerCount() {
    return EnsureReady(true) ? static_cast<int>(rt_->layers.size()) : 0;
}

void Animator::EnterDefaultStates() {
    for (size_t li = 0; li < rt_->layers.size(); ++li) {
        auto& L = rt_->layers[li];
        double start = 0;
        L.cur = Playback{rt_->ctl->layers[li].defaultState, start, start, true};
        L.fading = false;
        ++L.serial;
        Notify(static_cast<int>(li), L.cur, kEnter);
    }
}

// Gives a default info, with an empty name, when no state is playing.
AnimatorStateInfo Animator::Info(int layer, const Playback& p) const {
    AnimatorStateInfo info;
    if (!rt_ || p.state < 0) return info;
    const auto& s = rt_->ctl->layers[layer].states[p.state];
    info.name = s.name;
    info.length = rt_->ctl->StateLength(s);
    // p.time already includes the state's speed, so it is divided by the length at speed 1. A 2 s
    // clip at speed 2 has time 2 after one second, which gives 1.
    info.normalizedTime = static_cast<float>(p.time / info.length);
    info.speed = s.speed;
    info.loop = s.loop;
    return info;
}

// The list and the info are fixed before the first callback, so if one behaviour switches state,
// the remaining ones still hear about the same event with the same values.
void Animator::Notify(int layer, const Playback& p, int hook) {
    auto& list = rt_->layers[layer].behaviours[p.state];
    if (list.empty()) return;
    const AnimatorStateInfo info = Info(layer, p);
    // A counter rather than a flag, because a callback can call Play, which enters Notify again.
    ++busy_;
    for (auto& b : list) {
        if (hook == kEnter)
            b->OnStateEnter(*this, info, layer);
        else if (hook == kUpdate)
            b->OnStateUpdate(*this, info, layer);
        else
            b->OnStateExit(*this, info, layer);
    }
    --busy_;
}

// ---- parameters -----------------------------------------------------------------------------

int Animator::ParamIndex(const std::string& name, int kind, const char* use) {
    if (!EnsureReady(true)) return -1;
    const auto& params = rt_->ctl->params;
    int i = rt_->ctl->FindParam(name);
    if (i < 0) {
        Warn("param:" + name, Who() + ": no parameter '" + name + "'");
        return -1;
    }
    if (static_cast<int>(params[i].kind) != kind) {
        Warn("kind:" + name, Who() + ": '" + name + "' is not a " + use);
        return -1;
    }
    return i;
}

void Animator::SetTrigger(const std::string& name) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Trigger), "trigger");
    // A trigger is stored as 1 and stays so until TryTransition consumes it or ResetTrigger clears
    // it.
    if (i >= 0) rt_->params[i] = 1;
}

bool Animator::HasParameter(const std::string& name) {
    return EnsureReady(true) && rt_->ctl->FindParam(name) >= 0;
}

void Animator::ResetTrigger(const std::string& name) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Trigger), "trigger");
    if (i >= 0) rt_->params[i] = 0;
}

void Animator::SetBool(const std::string& name, bool value) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Bool), "bool");
    if (i >= 0) rt_->params[i] = value ? 1 : 0;
}

bool Animator::GetBool(const std::string& name) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Bool), "bool");
    return i >= 0 && rt_->params[i] != 0;
}

void Animator::SetInteger(const std::string& name, int value) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Int), "int");
    // Parameters of all kinds share one vector of doubles, which represents a 32-bit int exactly,
    // so Equals on ints is reliable.
    if (i >= 0) rt_->params[i] = value;
}

int Animator::GetInteger(const std::string& name) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Int), "int");
    return i >= 0 ? static_cast<int>(rt_->params[i]) : 0;
}

void Animator::SetFloat(const std::string& name, float value) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Float), "float");
    if (i >= 0) rt_->params[i] = value;
}

float Animator::GetFloat(const std::string& name) {
    int i = ParamIndex(name, static_cast<int>(anim::ParamKind::Float), "float");
    return i >= 0 ? static_cast<float>(rt_->params[i]) : 0.0f;
}

// ---- states ---------------------------------------------------------------------------------

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (!EnsureReady(true)) return;
    const auto& layers = rt_->ctl->layers;
    // Only the upper bound is tested, because a negative layer means a search through all layers.
    if (layer >= static_cast<int>(layers.size())) {
        Warn("layer:" + std::to_string(layer), Who() + ": no layer " + std::to_string(layer));
        return;
    }
    int first = layer < 0 ? 0 : layer;
    int last = layer < 0 ? static_cast<int>(layers.size()) - 1 : layer;
    for (int li = first; li <= last; ++li) {
        const auto& states = layers[li].states;
        for (size_t si = 0; si < states.size(); ++si) {
            if (states[si].name != stateName) continue;
            // The infinite default and NaN leave the start at 0, and negative values are clamped
            // to it. 0.5 on a 2 s state starts at 1.0 s, and events before that point do not fire.
            double start = 0;
            if (std::isfinite(normalizedTime))
                start = std::max(0.0f, normalizedTime) * rt_->ctl->StateLength(states[si]);
            SwitchTo(li, static_cast<int>(si), start);
            // Shown at once: a panel activated and played this frame must not flash its old pose.
            if (rt_) ApplyPose();
            return;
        }
    }
    Warn("state:" + stateName, Who() + ": no state '" + stateName + "'" +
                                   (layer >= 0 ? " in layer " + std::to_string(layer) : ""));
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) {
    // A bad layer is answered quietly with an empty name, for which IsName is false.
    if (!EnsureReady(true) || layer < 0 || layer >= static_cast<int>(rt_->layers.size())) return {};
    return Info(layer, rt_->layers[layer].cur);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) {
    if (!EnsureReady(true) || layer < 0 || layer >= static_cast<int>(rt_->layers.size())) return {};
    const auto& L = rt_->layers[layer];
    return L.fading ? Info(layer, L.next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) {
    if (!EnsureReady(true) || layer < 0 || layer >= static_cast<int>(rt_->layers.size()))
        return false;
    return rt_->layers[layer].fading;
}

// Installs the new playback before notifying anyone, so callbacks that query the animator already
// see the new state. The old playbacks are copied because the layer's own are overwritten.
void Animator::SwitchTo(int layer, int state, double time) {
    auto& L = rt_->layers[layer];
    const Playback oldCur = L.cur;
    const Playback oldNext = L.next;
    const bool hadNext = L.fading;
    L.cur = Playback{state, time, time, true};
    L.fading = false;
    // If this call sets the serial to 5 and an exit callback plays another state, the nested call
    // moves it to 6 and the checks below skip what is left of this switch.
    const uint64_t serial = ++L.serial;
    // A callback that plays another state itself has the last word.
    if (oldCur.state >= 0) Notify(layer, oldCur, kExit);
    if (hadNext && L.serial == serial) Notify(layer, oldNext, kExit);
    if (L.serial == serial) Notify(layer, L.cur, kEnter);
}

void Animator::FinishFade(int layer) {
    auto& L = rt_->layers[layer];
    const Playback old = L.cur;
    // The target keeps the time it gained during the fade. Its enter callback ran when the fade
    // began, so only the source's exit is due here.
    L.cur = L.next;
    L.fading = false;
    ++L.serial;
    Notify(layer, old, kExit);
}

bool Animator::ExitReached(int layer, const Playback& p, float exitTime) const {
    const auto& s = rt_->ctl->layers[layer].states[p.state];
    double len = rt_->ctl->StateLength(s);
    double n = p.time / len;
    // Compared with total time played, so on a loop an exit time of 2 means after two full passes.
    if (!s.loop || exitTime >= 1) return n >= exitTime;
    // On a loop an exit time below 1 comes round once per pass.
    double n0 = p.prevTime / len;
    // The first test holds for the tail of each pass, the second catches a frame that jumps over
    // it. With exit time 0.9 and a step from 0.85 to 1.05, the fraction 0.05 fails, but
    // floor(0.15) = 0 exceeds floor(-0.05) = -1.
    return n - std::floor(n) >= exitTime || std::floor(n - exitTime) > std::floor(n0 - exitTime);
}

void Animator::TryTransition(int layer) {
    const auto& def = rt_->ctl->layers[layer];
    auto& L = rt_->layers[layer];
    auto& params = rt_->params;
    // All conditions must hold, and an empty list holds at once, which lets a transition depend on
    // its exit time alone.
    auto holds = [&](const anim::Transition& t) {
        for (const auto& c : t.conditions) {
            double v = params[c.param];
            bool ok = false;
            switch (c.mode) {
                case anim::Compare::Trigger:
                    ok = v != 0;
                    break;
                case anim::Compare::Equals:
                    ok = v == c.value;
                    break;
                case anim::Compare::NotEquals:
                    ok = v != c.value;
                    break;
                case anim::Compare::Greater:
                    ok = v > c.value;
                    break;
                case anim::Compare::Less:
                    ok = v < c.value;
                    break;
            }
            if (!ok) return false;
        }
        return true;
    };
    auto consume = [&](const anim::Transition& t) {
        for (const auto& c : t.conditions)
            if (c.mode == anim::Compare::Trigger) params[c.param] = 0;
    };
    auto start = [&](const anim::Transition& t) {
        double time = t.offset * rt_->ctl->StateLength(def.states[t.to]);
        if (t.duration <= 0) {
            // Zero durations go through SwitchTo, so a running fade has a positive duration and
            // ApplyPose can divide by it.
            SwitchTo(layer, t.to, time);
            return;
        }
        // cur stays the source until FinishFade; both playbacks advance side by side in the
        // meantime.
        L.next = Playback{t.to, time, time, true};
        L.fading = true;
        L.fadeElapsed = 0;
        L.fadeDuration = t.duration;
        ++L.serial;
        Notify(layer, L.next, kEnter);
    };
    for (const auto& t : def.anyState) {
        if (!holds(t)) continue;
        // Consumed before the state starts, so a trigger that an enter callback sets again is kept
        // for a later check.
        consume(t);
        // Skips only this transition: later any-state entries, and then the current state's own,
        // still get their chance this frame.
        if (t.to == L.cur.state && !def.states[t.to].restartOnReenter) continue;
        start(t);
        return;
    }
    for (int index : def.states[L.cur.state].outgoing) {
        const auto& t = def.transitions[index];
        // A transition waiting for its exit time consumes nothing, so a trigger set early is still
        // there when the time comes.
        if (t.hasExitTime && !ExitReached(layer, L.cur, t.exitTime)) continue;
        if (!holds(t)) continue;
        consume(t);
        start(t);
        return;
    }
}

// ---- time -----------------------------------------------------------------------------------

void Animator::Awake() {
    // Loading now captures the rest pose as the entity wakes. A controller assigned later is
    // loaded by Update or the next API call, with the pose of that moment as rest.
    if (!controller.empty()) EnsureReady(false);
}

void Animator::OnEnable() {
    if (!resetOnEnable_) return;
    resetOnEnable_ = false;
    if (!rt_) return;
    RestorePose();
    // Reset before the default states are entered, so values set by their enter callbacks survive.
    for (size_t i = 0; i < rt_->params.size(); ++i)
        rt_->params[i] = rt_->ctl->params[i].defaultValue;
    EnterDefaultStates();
    if (rt_) ApplyPose();
}

void Animator::OnDisable() {
    // Only notes that a reset is due; the pose stays frozen until OnEnable carries it out.
    if (!keepStateOnDisable) resetOnEnable_ = true;
}

void Animator::Update() {
    if (!EnsureReady(false)) return;
    float dt = updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime()
                                                              : Time::deltaTime();
    // A negative speed counts as 0, so this field cannot play backwards.
    dt *= std::max(0.0f, speed);
    if (dt > 0) Advance(dt);
    // Runs even when no time passed or a handler stopped the animator during Advance, so what is
    // shown matches the time playback reached.
    if (rt_) ApplyPose();
}

void Animator::Advance(float dt) {
    // Once a callback disables the animator, the remaining layers do not move this frame.
    for (size_t li = 0; li < rt_->layers.size() && running(); ++li)
        StepLayer(static_cast<int>(li), dt);
}

void Animator::StepLayer(int layer, float dt) {
    auto& L = rt_->layers[layer];
    if (!L.fading) {
        // Judged on the time reached by the previous step; whatever state results then advances by
        // this frame's dt.
        TryTransition(layer);
        if (!running()) return;
    }
    // Read after TryTransition, which may have moved it; from here on a different value means a
    // handler changed the state.
    uint64_t serial = L.serial;
    // False drops the rest of this layer's step, so a state started by an event handler gets its
    // first time next frame.
    if (!AdvancePlayback(layer, L.cur, dt, serial)) return;
    if (L.fading) {
        if (!AdvancePlayback(layer, L.next, dt, serial)) return;
        L.fadeElapsed += dt;
        if (L.fadeElapsed >= L.fadeDuration) {
            FinishFade(layer);
            if (!running()) return;
            // FinishFade moved the serial itself, so the new value becomes the one to compare
            // with.
            serial = L.serial;
        }
    }
    Notify(layer, L.cur, kUpdate);
    if (L.fading && L.serial == serial && running()) Notify(layer, L.next, kUpdate);
}

// Fires the events in (t0, t1], with t0 included only on a playback's first step. Neighbouring
// steps share an endpoint, so an event exactly on it is not fired twice.
bool Animator::AdvancePlayback(int layer, Playback& p, float dt, uint64_t serial) {
    const auto& ctl = *rt_->ctl;
    const auto& s = ctl.layers[layer].states[p.state];
    const double t0 = p.time;
    const double t1 = t0 + static_cast<double>(dt) * s.speed;
    const bool inclusive = p.includeStart;
    p.includeStart = false;
    p.prevTime = t0;
    if (s.clip >= 0 && !ctl.clips[s.clip].events.empty()) {
        const auto& clip = ctl.clips[s.clip];
        const double len = clip.length;
        auto& due = rt_->due;
        due.clear();
        for (const auto& ev : clip.events) {
            // First pass whose copy of the event is not before t0. With length 1, event time 0.25
            // and t0 = 2.5, ceil(2.25) = 3 gives 3.25.
            double k = s.loop ? std::max(0.0, std::ceil((t0 - ev.time) / len)) : 0;
            for (int n = 0; n < (s.loop ? kMaxLoopsPerFrame : 1); ++n, ++k) {
                double at = ev.time + k * len;
                if (at > t1) break;
                if (at < t0 || (at == t0 && !inclusive)) continue;
                due.push_back({at, &ev});
            }
        }
        // Events were collected one by one across all passes, so sorting restores playback order;
        // being stable, it keeps the asset's order for equal times.
        std::stable_sort(due.begin(), due.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < due.size(); ++i) {
            // The pose stops where the event stood if its handler stops the animator.
            p.time = due[i].first;
            const std::string& op = due[i].second->op;
            ++busy_;
            int receivers = entity().SendMessage(op);
            --busy_;
            if (receivers == 0)
                Warn("op:" + op,
                     Who() + ": no component of '" + entity().name + "' takes '" + op + "'");
            // p refers to the layer's cur or next, which holds another state's playback after a
            // switch. Returning here keeps t1 from being written into it.
            if (rt_->layers[layer].serial != serial || !running()) return false;
        }
    }
    p.time = t1;
    return true;
}

// ---- pose -----------------------------------------------------------------------------------

void Animator::ApplyPose() {
    const auto& ctl = *rt_->ctl;
    auto& pose = rt_->pose;
    // Starting from rest is what brings a property back when no playing clip has a track for it.
    for (size_t b = 0; b < pose.size(); ++b)
        pose[b] = rt_->targets[b].rest;
    auto sample = [&](int layer, const Playback& p, std::vector<Value>& out) {
        const auto& s = ctl.layers[layer].states[p.state];
        if (s.clip < 0) return;
        const auto& clip = ctl.clips[s.clip];
        // At 2.5 s into a 1 s clip, a loop samples 0.5 and a clip that does not loop holds its end
        // at 1.
        double t = s.loop ? std::fmod(p.time, static_cast<double>(clip.length))
                          : std::min(p.time, static_cast<double>(clip.length));
        for (const auto& track : clip.tracks)
            anim::Sample(track, static_cast<float>(t), out[track.binding]);
    };
    for (size_t li = 0; li < rt_->layers.size(); ++li) {
        const auto& L = rt_->layers[li];
        // Each layer starts from what the layers below it made, so it overrides only the
        // properties its own clips animate.
        rt_->below = pose;
        sample(static_cast<int>(li), L.cur, pose);
        if (L.fading) {
            rt_->fadeTo = rt_->below;
            sample(static_cast<int>(li), L.next, rt_->fadeTo);
            float w = Mathf::Clamp01(L.fadeElapsed / L.fadeDuration);
            for (size_t b = 0; b < pose.size(); ++b)
                for (int i = 0; i < 4; ++i)
                    pose[b][i] += (rt_->fadeTo[b][i] - pose[b][i]) * w;
        }
    }
    WritePose();
}

void Animator::RestorePose() {
    for (size_t b = 0; b < rt_->pose.size(); ++b)
        rt_->pose[b] = rt_->targets[b].rest;
    WritePose();
}

void Animator::WritePose() {
    const auto& bindings = rt_->ctl->bindings;
    for (size_t b = 0; b < bindings.size(); ++b) {
        const Target& t = rt_->targets[b];
        Entity* e = t.valid ? t.entity.get() : nullptr;
        if (!e) continue;
        const Value& v = rt_->pose[b];
        Transform& tr = e->transform();
        Channel ch = bindings[b].channel;
        bool transformChannel =
            ch == Channel::Position || ch == Channel::Rotation || ch == Channel::Scale;
        // Colour and active tracks on the animator's own entity are still written when root
        // offsets are off.
        if (transformChannel && t.root && !applyRootOffsets) continue;
        switch (ch) {
            case Channel::Position:
                // Built from the rest value rather than the current one, so writing it every frame
                // does not accumulate.
                tr.localPosition = t.restVector + Vector3{v[0], v[1], v[2]};
                break;
            case Channel::Rotation:
                tr.localRotation = t.restRotation * Quaternion::Euler(v[0], v[1], v[2]);
                break;
            case Channel::Scale:
                tr.localScale = Vector3::Scale(t.restVector, {v[0], v[1], v[2]});
                break;
            case Channel::Color: {
                Color c{v[0], v[1], v[2], v[3]};
                if (MeshRenderer* m = t.mesh.get())
                    m->material.color = c;
                else if (Text* x = t.text.get())
                    x->color = c;
                else if (Image* i = t.image.get())
                    i->color = c;
                break;
            }
            case Channel::Active: {
                // Active values are blended like numbers during a fade, so a change from on to off
                // takes effect once the weight passes one half.
                bool on = v[0] >= 0.5f;
                if (e->activeSelf() != on) e->SetActive(on);
                break;
            }
        }
    }
}

VC_REGISTER_COMPONENT(Animator) {
    return ComponentDef<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("speed", &Animator::speed)
        .Field("applyRootOffsets", &Animator::applyRootOffsets)
        .Field("updateMode", &Animator::updateMode)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
}
