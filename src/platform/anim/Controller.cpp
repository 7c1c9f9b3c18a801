/*
 * Turns an animator's JSON into a Controller of parameters, clips and layers whose parts refer to
 * each other by index, and caches the results by id. AnimatorLibrary::Load picks a defined asset
 * or a file and hands its JSON to Compile, which runs a Compiler over it and gives back a
 * controller only if no problem was recorded. Parameters, then clips, then layers are read, since
 * states look up clips and conditions look up parameters already stored. Sample is the playback
 * side: it evaluates one compiled track at a time and relies on the key order that the compiler
 * enforces.
 */
#include "platform/anim/Controller.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>

namespace {
// What a track may name in an asset. It is finer than Channel: Color and Alpha are separate
// properties here, but both end up on Channel::Color and differ only in the track's mask.
enum class Property { Position, Rotation, Scale, Color, Alpha, Active };
}  // namespace
// Listed in the order of the enumerators. Tracks matches the "property" member against these names
// and also prints them in its messages.
VC_ENUM_NAMES(Property, "position", "rotation", "scale", "color", "alpha", "active");
VC_ENUM_NAMES(anim::ParamKind, "trigger", "bool", "int", "float");

namespace anim {

// Returns the index that a Condition stores, or -1 when no parameter has the name. Since
// conditions keep indices, params must not be reordered once layers are compiled.
int Controller::FindParam(const std::string& name) const {
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name == name) return static_cast<int>(i);
    return -1;
}

// Needs at least one key, with strictly rising times; Compiler::Keys refuses anything else. Before
// the first key and after the last one the value is held, not extrapolated.
void Sample(const Track& track, float time, Value& out) {
    const auto& keys = track.keys;
    Value v;
    if (time <= keys.front().time) {
        v = keys.front().value;
    } else if (time >= keys.back().time) {
        v = keys.back().value;
    } else {
        // Finds the first key later than time. The two branches above have taken both ends, so hi
        // is neither begin nor end, and hi - 1 is the key at or before time.
        auto hi = std::upper_bound(keys.begin(), keys.end(), time,
                                   [](float t, const Key& k) { return t < k.time; });
        const Key& b = *hi;
        const Key& a = *(hi - 1);
        if (track.step) {
            v = a.value;
        } else {
            // Fraction of the way from a to b. With keys at 0 s and 2 s holding 10 and 20, time
            // 0.5 gives f = 0.25 and a value of 12.5. Strictly rising key times keep the divisor
            // above zero.
            float f = (time - a.time) / (b.time - a.time);
            for (int i = 0; i < 4; ++i)
                v[i] = a.value[i] + (b.value[i] - a.value[i]) * f;
        }
    }
    // Floats outside the mask keep what the caller had in out, so an alpha track (mask 0b1000)
    // changes out[3] and leaves the other three floats as they were.
    for (int i = 0; i < 4; ++i)
        if (track.mask & (1u << i)) out[i] = v[i];
}

namespace {

const char* KindName(ParamKind k) {
    return EnumName(k);
}

// Walks the JSON once and fills the controller as it goes. Most steps report a problem and carry
// on with the next item, so the controller may be incomplete afterwards; Compile discards it if
// anything was reported.
class Compiler {
public:
    Compiler(ReadContext& ctx, Controller& c) : ctx_(ctx), c_(c) {}

    // The order matters: StateFrom searches c_.clips and ConditionFrom searches c_.params, so both
    // lists must be filled before the first layer is read. Parameters and clips are optional,
    // layers are not.
    void Run(const Json& j) {
        if (!Members(j, {"parameters", "clips", "layers"})) return;
        if (j.contains("parameters")) Parameters(j["parameters"]);
        if (j.contains("clips")) Clips(j["clips"]);
        // Opened before the presence check so that a missing "layers" member is reported under
        // that name too.
        ReadContext::Scope s(ctx_, "layers");
        if (!j.contains("layers")) {
            ctx_.Problem("an animator needs at least one layer");
            return;
        }
        const Json& layers = j["layers"];
        if (!layers.is_array() || layers.empty()) {
            ctx_.Problem("expected a non-empty array of layers");
            return;
        }
        for (size_t i = 0; i < layers.size(); ++i) {
            ReadContext::Scope ls(ctx_, "[" + std::to_string(i) + "]");
            LayerAt(layers[i], i);
        }
    }

private:
    // Checks that `j` is an object with no member outside `allowed`.
    bool Members(const Json& j, std::initializer_list<std::string_view> allowed) {
        if (!j.is_object()) {
            ctx_.Problem(std::string("expected an object, found ") + JsonTypeName(j));
            return false;
        }
        // Goes on after the first unknown member so that each one is reported under its own key; a
        // single one is enough to make the result false.
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
            ReadContext::Scope s(ctx_, it.key());
            ctx_.Problem("unknown member");
            ok = false;
        }
        return ok;
    }

    // A missing member gives false with no problem recorded and leaves out at its default. Callers
    // that can't do without the member call Required first.
    template <class T>
    bool Read(const Json& j, const char* member, T& out) {
        if (!j.contains(member)) return false;
        ReadContext::Scope s(ctx_, member);
        return Codec<T>::Read(out, j[member], ctx_);
    }

    bool Required(const Json& j, const char* member) {
        if (j.contains(member)) return true;
        ctx_.Problem(std::string("missing \"") + member + "\"");
        return false;
    }

    // False means absent, unreadable or out of range, and only the absent case goes unreported.
    // Both limits are inclusive. Callers reading an optional number ignore the result and keep the
    // field's default when the member is absent.
    bool ReadNumber(const Json& j, const char* member, float& out, float lo, float hi) {
        if (!Read(j, member, out)) return false;
        if (out < lo || out > hi) {
            ReadContext::Scope s(ctx_, member);
            ctx_.Problem(OutOfRange(lo, hi));
            return false;
        }
        return true;
    }

    // An infinite upper limit is left out of the text: a clip length reads "must be at least 0", a
    // transition offset "must be between 0 and 1".
    static std::string OutOfRange(float lo, float hi) {
        if (std::isinf(hi)) return "must be at least " + FloatToShortestText(lo);
        return "must be between " + FloatToShortestText(lo) + " and " + FloatToShortestText(hi);
    }

    void Parameters(const Json& j) {
        ReadContext::Scope s(ctx_, "parameters");
        if (!j.is_object()) {
            ctx_.Problem(std::string("expected an object of parameters, found ") + JsonTypeName(j));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope ps(ctx_, it.key());
            Parameter p;
            p.name = it.key();
            const Json& v = it.value();
            // A parameter is written either as a bare kind, "float", or as an object with "type"
            // and perhaps "default". Pointing kind at the right string lets both forms share the
            // check below.
            const Json* kind = &v;
            if (v.is_object()) {
                if (!Members(v, {"type", "default"}) || !Required(v, "type")) continue;
                kind = &v["type"];
            }
            // The last test compares the text with the kind's own name, so only that exact
            // spelling is accepted, whatever else EnumFromName may match.
            if (!kind->is_string() || !EnumFromName(kind->get<std::string>(), p.kind) ||
                kind->get<std::string>() != KindName(p.kind)) {
                ctx_.Problem(
                    "expected \"trigger\", \"bool\", \"int\", \"float\" or "
                    "{\"type\": kind, \"default\": value}");
                continue;
            }
            if (v.is_object() && v.contains("default")) {
                ReadContext::Scope ds(ctx_, "default");
                const Json& d = v["default"];
                // No branch covers Trigger, so a default on a trigger fails here and gets its own
                // message. A float accepts a whole number such as 2, but an int refuses 2.5.
                bool ok = (p.kind == ParamKind::Bool && d.is_boolean()) ||
                          (p.kind == ParamKind::Int && d.is_number_integer()) ||
                          (p.kind == ParamKind::Float && d.is_number());
                if (!ok) {
                    ctx_.Problem(p.kind == ParamKind::Trigger
                                     ? std::string("a trigger has no default")
                                     : std::string("expected a ") + KindName(p.kind) +
                                           " default, found " + JsonTypeName(d));
                    continue;
                }
                // Every kind is stored as a double: true becomes 1, an int 3 becomes 3.0.
                // ConditionFrom stores its values the same way, so the two can be compared
                // directly.
                p.defaultValue = d.is_boolean() ? (d.get<bool>() ? 1 : 0) : d.get<double>();
            }
            c_.params.push_back(std::move(p));
        }
    }

    void Clips(const Json& j) {
        ReadContext::Scope s(ctx_, "clips");
        if (!j.is_object()) {
            ctx_.Problem(std::string("expected an object of clips, found ") + JsonTypeName(j));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            ReadContext::Scope cs(ctx_, it.key());
            Clip clip;
            clip.name = it.key();
            const Json& v = it.value();
            if (Members(v, {"length", "tracks", "events"}) && Required(v, "length") &&
                ReadNumber(v, "length", clip.length, 0, INFINITY)) {
                // ReadNumber lets 0 through because its limits are inclusive, so zero is refused
                // here. Tracks and events are read only with a valid length, as their times are
                // checked against it.
                if (clip.length <= 0) {
                    ReadContext::Scope ls(ctx_, "length");
                    ctx_.Problem("must be more than 0");
                } else {
                    if (v.contains("tracks")) Tracks(v["tracks"], clip);
                    if (v.contains("events")) Events(v["events"], clip);
                }
            }
            c_.clips.push_back(std::move(clip));  // kept even when broken: names still resolve
        }
    }

    // Finds the binding for this path and channel or appends a new one. Clips that move the same
    // entity share an index: two clips with a position track on "arm" both get the one binding.
    // Entries are only appended, so indices already stored in tracks stay valid.
    int BindingFor(const std::string& path, Channel ch) {
        for (size_t i = 0; i < c_.bindings.size(); ++i)
            if (c_.bindings[i].path == path && c_.bindings[i].channel == ch)
                return static_cast<int>(i);
        c_.bindings.push_back({path, ch});
        return static_cast<int>(c_.bindings.size() - 1);
    }

    void Tracks(const Json& j, Clip& clip) {
        ReadContext::Scope s(ctx_, "tracks");
        if (!j.is_array()) {
            ctx_.Problem(std::string("expected an array of tracks, found ") + JsonTypeName(j));
            return;
        }
        // Keyed by property and not by channel, so a color track and an alpha track may both exist
        // for one path, while two position tracks may not. The set is made anew for each clip.
        std::set<std::pair<std::string, int>> seen;
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope ts(ctx_, "[" + std::to_string(i) + "]");
            const Json& t = j[i];
            if (!Members(t, {"path", "property", "keys"}) || !Required(t, "property") ||
                !Required(t, "keys"))
                continue;
            // Stays empty when "path" is absent, which stands for the animator's own entity.
            std::string path;
            if (t.contains("path") && !Read(t, "path", path)) continue;
            Property prop;
            {
                ReadContext::Scope ps(ctx_, "property");
                const Json& pj = t["property"];
                if (!pj.is_string() || !EnumFromName(pj.get<std::string>(), prop)) {
                    ctx_.Problem("expected position, rotation, scale, color, alpha or active");
                    continue;
                }
            }
            if (prop == Property::Active && path.empty()) {
                ctx_.Problem(
                    "an active track needs a child path: hiding the animator's own "
                    "entity would stop the animator");
                continue;
            }
            if (!seen.insert({path, static_cast<int>(prop)}).second) {
                ctx_.Problem(std::string("a second ") + EnumName(prop) +
                             " track for the same entity");
                continue;
            }
            // The mask says which floats of the shared four-float value belong to the track: the
            // first three for position, rotation and scale, all four for color, the fourth alone
            // for alpha and the first alone for active. Active also steps, because a blend between
            // shown and hidden has no meaning.
            Track track;
            switch (prop) {
                case Property::Position:
                case Property::Rotation:
                case Property::Scale:
                    track.mask = 0b0111;
                    break;
                case Property::Color:
                    track.mask = 0b1111;
                    break;
                case Property::Alpha:
                    track.mask = 0b1000;
                    break;
                case Property::Active:
                    track.mask = 0b0001;
                    track.step = true;
                    break;
            }
            Channel ch = prop == Property::Position   ? Channel::Position
                         : prop == Property::Rotation ? Channel::Rotation
                         : prop == Property::Scale    ? Channel::Scale
                         : prop == Property::Active   ? Channel::Active
                                                      : Channel::Color;
            // The binding is made only once the keys have compiled, so a rejected track adds no
            // entry to c_.bindings.
            if (Keys(t["keys"], prop, clip.length, track)) {
                track.binding = BindingFor(path, ch);
                clip.tracks.push_back(std::move(track));
            }
        }
    }

    // Establishes what Sample depends on: at least one key, times within the clip and strictly
    // rising. The first bad key ends the track, since later times are checked against the key
    // before them.
    bool Keys(const Json& j, Property prop, float length, Track& track) {
        ReadContext::Scope s(ctx_, "keys");
        if (!j.is_array() || j.empty()) {
            ctx_.Problem("expected a non-empty array of [time, value] keys");
            return false;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope ks(ctx_, "[" + std::to_string(i) + "]");
            const Json& k = j[i];
            if (!k.is_array() || k.size() != 2 || !k[0].is_number()) {
                ctx_.Problem(std::string("expected [time, value], found ") + JsonTypeName(k));
                return false;
            }
            Key key;
            if (!JsonToFloat(k[0], key.time, ctx_)) return false;
            // Both ends count as inside: in a clip of 2 s, keys at 0 and 2 are accepted and one at
            // 2.5 is reported.
            if (key.time < 0 || key.time > length) {
                ctx_.Problem("key time " + FloatToShortestText(key.time) +
                             " is outside the clip (" + FloatToShortestText(length) + " s)");
                return false;
            }
            // Equal times are refused as well as falling ones, because Sample divides by the gap
            // between neighbouring keys.
            if (!track.keys.empty() && key.time <= track.keys.back().time) {
                ctx_.Problem("key times must increase");
                return false;
            }
            const Json& v = k[1];
            switch (prop) {
                case Property::Position:
                case Property::Rotation:
                case Property::Scale: {
                    Vector3 x;
                    if (!Codec<Vector3>::Read(x, v, ctx_)) return false;
                    key.value = {x.x, x.y, x.z, 0};
                    break;
                }
                case Property::Color: {
                    Color c;
                    if (!Codec<Color>::Read(c, v, ctx_)) return false;
                    key.value = {c.r, c.g, c.b, c.a};
                    break;
                }
                case Property::Alpha:
                    if (!v.is_number()) {
                        ctx_.Problem(std::string("expected an alpha number, found ") +
                                     JsonTypeName(v));
                        return false;
                    }
                    // The number goes into the fourth float, where Color keeps its alpha. The
                    // zeros in the other three never reach the output, as the track's mask is
                    // 0b1000.
                    key.value = {};
                    if (!JsonToFloat(v, key.value[3], ctx_)) return false;
                    break;
                case Property::Active:
                    if (!v.is_boolean()) {
                        ctx_.Problem(std::string("expected true or false, found ") +
                                     JsonTypeName(v));
                        return false;
                    }
                    key.value = {v.get<bool>() ? 1.0f : 0.0f, 0, 0, 0};
                    break;
            }
            track.keys.push_back(key);
        }
        return true;
    }

    // True if at least one registered component type has the operation. It doesn't look at the
    // entity the animator sits on, and component types must be registered before an asset with
    // events is compiled.
    static bool AnyComponentHasOp(const std::string& op) {
        const auto& reg = ComponentRegistry::Get();
        for (const auto& name : reg.Names())
            if (const ComponentInfo* info = reg.Find(name); info && info->FindOp(op)) return true;
        return false;
    }

    void Events(const Json& j, Clip& clip) {
        ReadContext::Scope s(ctx_, "events");
        if (!j.is_array()) {
            ctx_.Problem(std::string("expected an array of events, found ") + JsonTypeName(j));
            return;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope es(ctx_, "[" + std::to_string(i) + "]");
            const Json& e = j[i];
            ClipEvent ev;
            if (!Members(e, {"time", "op"}) || !Required(e, "time") || !Required(e, "op") ||
                !ReadNumber(e, "time", ev.time, 0, clip.length) || !Read(e, "op", ev.op))
                continue;
            if (!AnyComponentHasOp(ev.op)) {
                ReadContext::Scope os(ctx_, "op");
                ctx_.Problem("no component type has an operation '" + ev.op + "'");
                continue;
            }
            clip.events.push_back(std::move(ev));
        }
        // Events may be written in any order in the asset. The stable sort keeps those with the
        // same time in file order.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
    }

    // States come first because StateIndex searches layer.states for the default state and for
    // both ends of each transition. The layer's name is read before that since messages from
    // StateIndex quote it.
    void LayerAt(const Json& j, size_t index) {
        Layer layer;
        layer.name = "Layer " + std::to_string(index);
        if (!Members(j, {"name", "defaultState", "states", "transitions", "anyState"})) return;
        if (j.contains("name")) Read(j, "name", layer.name);
        if (!Required(j, "states")) return;
        {
            ReadContext::Scope s(ctx_, "states");
            const Json& states = j["states"];
            if (!states.is_object() || states.empty()) {
                ctx_.Problem("expected a non-empty object of states");
                return;
            }
            for (auto it = states.begin(); it != states.end(); ++it) {
                ReadContext::Scope ss(ctx_, it.key());
                layer.states.push_back(StateFrom(it.key(), it.value()));
            }
        }
        if (j.contains("defaultState")) {
            ReadContext::Scope s(ctx_, "defaultState");
            layer.defaultState = StateIndex(j["defaultState"], layer);
        }
        if (j.contains("transitions")) {
            ReadContext::Scope s(ctx_, "transitions");
            const Json& ts = j["transitions"];
            if (!ts.is_array()) {
                ctx_.Problem(std::string("expected an array, found ") + JsonTypeName(ts));
            } else {
                for (size_t i = 0; i < ts.size(); ++i) {
                    ReadContext::Scope is(ctx_, "[" + std::to_string(i) + "]");
                    Transition t;
                    if (!TransitionFrom(ts[i], layer, false, t)) continue;
                    // size() is taken before the push below, so it is the index the new transition
                    // is about to get: with two stored already, it is 2. Rejected transitions skip
                    // both pushes, which keeps outgoing and transitions in step.
                    layer.states[t.from].outgoing.push_back(
                        static_cast<int>(layer.transitions.size()));
                    layer.transitions.push_back(std::move(t));
                }
            }
        }
        if (j.contains("anyState")) {
            ReadContext::Scope s(ctx_, "anyState");
            const Json& ts = j["anyState"];
            if (!ts.is_array()) {
                ctx_.Problem(std::string("expected an array, found ") + JsonTypeName(ts));
            } else {
                for (size_t i = 0; i < ts.size(); ++i) {
                    ReadContext::Scope is(ctx_, "[" + std::to_string(i) + "]");
                    Transition t;
                    // These keep from at -1 and are entered in no state's outgoing list.
                    if (TransitionFrom(ts[i], layer, true, t)) layer.anyState.push_back(t);
                }
            }
        }
        c_.layers.push_back(std::move(layer));
    }

    // Returns a state even after a problem, with its name set, so that transitions naming it still
    // resolve and don't add misleading messages.
    State StateFrom(const std::string& name, const Json& j) {
        State st;
        st.name = name;
        if (!Members(j, {"clip", "speed", "loop", "restartOnReenter", "behaviours"})) return st;
        std::string clip;
        // Without a "clip" member st.clip stays -1 and nothing is reported: a state may have no
        // clip, and StateLength then counts it as 1 second.
        if (Read(j, "clip", clip)) {
            for (size_t i = 0; i < c_.clips.size(); ++i)
                if (c_.clips[i].name == clip) st.clip = static_cast<int>(i);
            if (st.clip < 0) {
                ReadContext::Scope s(ctx_, "clip");
                ctx_.Problem("no clip '" + clip + "'");
            }
        }
        ReadNumber(j, "speed", st.speed, 0, INFINITY);
        Read(j, "loop", st.loop);
        Read(j, "restartOnReenter", st.restartOnReenter);
        if (j.contains("behaviours")) {
            ReadContext::Scope s(ctx_, "behaviours");
            const Json& bs = j["behaviours"];
            if (!bs.is_array()) {
                ctx_.Problem(std::string("expected an array, found ") + JsonTypeName(bs));
                return st;
            }
            for (size_t i = 0; i < bs.size(); ++i) {
                ReadContext::Scope is(ctx_, "[" + std::to_string(i) + "]");
                const Json& b = bs[i];
                // A behaviour is either a bare name or an object whose "type" holds the name. An
                // object without "type" leaves type pointing at the object itself, which then
                // fails the string check.
                const Json* type = b.is_object() && b.contains("type") ? &b["type"] : &b;
                if (!type->is_string()) {
                    ctx_.Problem("expected a behaviour name or {\"type\": name, <fields>}");
                    continue;
                }
                BehaviourEntry entry;
                entry.info = StateBehaviourRegistry::Get().Find(type->get<std::string>());
                if (!entry.info) {
                    ctx_.Problem("no state behaviour named '" + type->get<std::string>() + "'");
                    continue;
                }
                // Only the object form can carry fields, so a bare name leaves setup empty. Code
                // that runs setup has to test it first.
                if (b.is_object()) entry.setup = entry.info->compile(b, ctx_);
                st.behaviours.push_back(std::move(entry));
            }
        }
        return st;
    }

    // Reports an unknown name and returns 0, an index that exists because LayerAt refuses a layer
    // without states. The reported problem still makes Compile fail, so the stand-by index never
    // reaches a finished controller.
    int StateIndex(const Json& j, const Layer& layer) {
        if (!j.is_string()) {
            ctx_.Problem(std::string("expected a state name, found ") + JsonTypeName(j));
            return 0;
        }
        const std::string name = j.get<std::string>();
        for (size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) return static_cast<int>(i);
        ctx_.Problem("no state '" + name + "' in layer '" + layer.name + "'");
        return 0;
    }

    bool TransitionFrom(const Json& j, const Layer& layer, bool any, Transition& t) {
        // Remembers how many problems there were, because the reads below go on after a failure
        // and their results are ignored. If the count has grown by the end, the transition is
        // dropped.
        size_t before = ctx_.errors.size();
        bool members =
            any ? Members(j, {"to", "conditions", "duration", "offset"})
                : Members(j, {"from", "to", "conditions", "exitTime", "duration", "offset"});
        if (!members) return false;
        // If "from" is missing, t.from stays -1, but Required has recorded a problem, so the
        // function returns false before LayerAt can use it as an index.
        if (!any && Required(j, "from")) {
            ReadContext::Scope s(ctx_, "from");
            t.from = StateIndex(j["from"], layer);
        }
        if (Required(j, "to")) {
            ReadContext::Scope s(ctx_, "to");
            t.to = StateIndex(j["to"], layer);
        }
        if (j.contains("exitTime")) {
            // The flag follows the member's presence, so leaving out "exitTime" differs from
            // writing its default of 1.
            t.hasExitTime = true;
            ReadNumber(j, "exitTime", t.exitTime, 0, INFINITY);
        }
        ReadNumber(j, "duration", t.duration, 0, INFINITY);
        ReadNumber(j, "offset", t.offset, 0, 1);
        if (j.contains("conditions")) {
            ReadContext::Scope s(ctx_, "conditions");
            const Json& cs = j["conditions"];
            if (!cs.is_array()) {
                ctx_.Problem(std::string("expected an array, found ") + JsonTypeName(cs));
            } else {
                for (size_t i = 0; i < cs.size(); ++i) {
                    ReadContext::Scope is(ctx_, "[" + std::to_string(i) + "]");
                    Condition c;
                    if (ConditionFrom(cs[i], c)) t.conditions.push_back(c);
                }
            }
        }
        if (ctx_.errors.size() != before) return false;
        // Every transition needs something that lets it fire. An exit time alone is enough for a
        // transition from a named state, but not from any state, where Members already refuses
        // "exitTime".
        if (t.conditions.empty() && (any || !t.hasExitTime)) {
            ctx_.Problem(any ? "an any-state transition needs conditions"
                             : "a transition needs conditions or an exitTime");
            return false;
        }
        return true;
    }

    // Fills c with a parameter index, a comparison and a number, depending on the kind of the
    // parameter. For a trigger the name is the whole condition and c.value stays 0.
    bool ConditionFrom(const Json& j, Condition& c) {
        std::string param;
        if (!Members(j, {"param", "mode", "value"}) || !Required(j, "param") ||
            !Read(j, "param", param))
            return false;
        c.param = c_.FindParam(param);
        if (c.param < 0) {
            ReadContext::Scope s(ctx_, "param");
            ctx_.Problem("no parameter '" + param + "'");
            return false;
        }
        ParamKind kind = c_.params[c.param].kind;
        if (kind == ParamKind::Trigger) {
            if (j.contains("mode") || j.contains("value")) {
                ctx_.Problem("'" + param + "' is a trigger: name it alone");
                return false;
            }
            c.mode = Compare::Trigger;
            return true;
        }
        if (!Required(j, "value")) return false;
        const Json& v = j["value"];
        // Equals holds when "mode" is left out, and is the only comparison a bool can have: a
        // value of true becomes Equals 1, matching how Parameters stores bools.
        c.mode = Compare::Equals;
        if (kind == ParamKind::Bool) {
            if (j.contains("mode")) {
                ReadContext::Scope s(ctx_, "mode");
                ctx_.Problem("'" + param + "' is a bool: compare it with \"value\" only");
                return false;
            }
            if (!v.is_boolean()) {
                ReadContext::Scope s(ctx_, "value");
                ctx_.Problem(std::string("expected true or false, found ") + JsonTypeName(v));
                return false;
            }
            c.value = v.get<bool>() ? 1 : 0;
            return true;
        }
        if (j.contains("mode")) {
            ReadContext::Scope s(ctx_, "mode");
            const Json& m = j["mode"];
            static const std::pair<const char*, Compare> kModes[] = {
                {"Equals", Compare::Equals},
                {"NotEquals", Compare::NotEquals},
                {"Greater", Compare::Greater},
                {"Less", Compare::Less}};
            bool found = false;
            // The names must match exactly, including capitals. A mode that is not a string
            // matches none of them and ends in the same message.
            for (const auto& [name, mode] : kModes)
                if (m.is_string() && m.get<std::string>() == name) {
                    c.mode = mode;
                    found = true;
                }
            if (!found) {
                ctx_.Problem("expected Equals, NotEquals, Greater or Less");
                return false;
            }
        }
        // An int parameter must be compared with a whole number, so 2.5 is refused; a float
        // parameter takes 2 as well as 2.5.
        bool ok = kind == ParamKind::Int ? v.is_number_integer() : v.is_number();
        if (!ok) {
            ReadContext::Scope s(ctx_, "value");
            ctx_.Problem(std::string("expected ") +
                         (kind == ParamKind::Int ? "an int" : "a number") + " for '" + param +
                         "', found " + JsonTypeName(v));
            return false;
        }
        c.value = v.get<double>();
        return true;
    }

    // Both are references to objects owned by Compile, which must outlive the compiler.
    ReadContext& ctx_;
    Controller& c_;
};

}  // namespace

// On success error is left untouched, so callers should judge by the returned pointer. On failure
// the partly filled controller is released here and only the first recorded problem is passed on.
std::shared_ptr<Controller> Compile(const Json& j, const std::string& id, const std::string& file,
                                    std::string& error) {
    auto c = std::make_shared<Controller>();
    c->id = id;
    c->file = file;
    ReadContext ctx(ReadContext::Mode::Strict, file);
    Compiler(ctx, *c).Run(j);
    if (!ctx.ok()) {
        error = ctx.errors.front();
        return nullptr;
    }
    return c;
}

}  // namespace anim

// ---- the library ----------------------------------------------------------------------------

AnimatorLibrary& AnimatorLibrary::Get() {
    static AnimatorLibrary lib;
    return lib;
}

// Replaces any earlier definition and forgets both cached outcomes, so the next Load compiles the
// new JSON. Nothing is checked here; problems show up in that Load. Controllers already handed out
// stay alive through their shared pointers and keep the old content.
void AnimatorLibrary::Define(const std::string& id, const Json& asset) {
    defined_[id] = asset;
    loaded_.erase(id);
    failed_.erase(id);
}

// Definitions are kept, so defined assets compile again from their stored JSON and the others are
// read from file again.
void AnimatorLibrary::ClearCache() {
    loaded_.clear();
    failed_.clear();
}

std::shared_ptr<const anim::Controller> AnimatorLibrary::Load(const std::string& id,
                                                              std::string& error) {
    if (auto it = loaded_.find(id); it != loaded_.end()) return it->second;
    // Failures are cached with their message, so repeated loads of a broken asset neither read nor
    // compile it again. A corrected file is noticed only after ClearCache, or after Define for
    // that id.
    if (auto it = failed_.find(id); it != failed_.end()) {
        error = it->second;
        return nullptr;
    }
    std::string file = AssetPaths::JsonFile(id);
    Json j;
    // A defined asset takes precedence over a file of the same id. It has no file of its own, so
    // the id is used as the file name passed to Compile.
    if (auto d = defined_.find(id); d != defined_.end()) {
        j = d->second;
        file = id;
    } else {
        auto loaded = LoadJsonFile(file, error);
        if (!loaded) {
            failed_[id] = error;
            return nullptr;
        }
        j = std::move(*loaded);
    }
    auto c = anim::Compile(j, id, file, error);
    if (!c) {
        failed_[id] = error;
        return nullptr;
    }
    loaded_[id] = c;
    return c;
}
