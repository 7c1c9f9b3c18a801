#pragma once
// Field tables: one per class, in the class's writing order. They serve three readers:
// the save record (lenient: unknown members ignored, a member of the wrong type skipped with
// a warning, a list element with such a member dropped alone, numbers beyond their type
// clamped to it), designer tables and templates (strict: anything unexpected is a load error
// naming the file, the path and the name). Reading fills present members only.
//
//   const FieldTable<SaveLoot>& SaveLoot::Fields() {
//       static const auto t = FieldTable<SaveLoot>()
//           .Field("loot_id", &SaveLoot::loot_id)
//           .Field("quantity", &SaveLoot::quantity)
//           .Field("rarity", &SaveLoot::rarity);
//       return t;
//   }

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/json/Json.h"

class Entity;

// Resolves "#A/B" paths inside the template or scene being built.
class IRefResolver {
public:
    virtual ~IRefResolver() = default;
    virtual Entity* ResolvePath(const std::string& path) = 0;
};

struct ReadContext {
    enum class Mode { Strict, Lenient };
    Mode mode = Mode::Strict;
    std::string file;
    std::vector<std::string> path;
    std::vector<std::string> errors;  // strict problems
    int warnings = 0;                 // lenient problems
    IRefResolver* resolver = nullptr;
    std::vector<std::string>* refPaths = nullptr;  // collects "#..." paths while compiling

    explicit ReadContext(Mode m = Mode::Strict, std::string f = {}) : mode(m), file(std::move(f)) {}

    bool strict() const { return mode == Mode::Strict; }
    std::string PathString() const;
    void Problem(const std::string& message);
    bool ok() const { return errors.empty(); }

    struct Scope {
        ReadContext& ctx;
        Scope(ReadContext& c, std::string seg) : ctx(c) { ctx.path.push_back(std::move(seg)); }
        ~Scope() { ctx.path.pop_back(); }
    };
};

const char* JsonTypeName(const Json& j);

// Enumerations that read by name as well as by number.
template <class E>
struct EnumTraits {
    static constexpr bool hasNames = false;
};

#define VC_ENUM_NAMES(E, ...)                                                               \
    template <>                                                                             \
    struct EnumTraits<E> {                                                                  \
        static constexpr bool hasNames = true;                                              \
        static constexpr std::array<const char*,                                            \
                                    std::initializer_list<const char*>{__VA_ARGS__}.size()> \
            names{__VA_ARGS__};                                                             \
    }

template <class E>
const char* EnumName(E v) {
    if constexpr (EnumTraits<E>::hasNames) {
        auto i = static_cast<size_t>(v);
        if (i < EnumTraits<E>::names.size()) return EnumTraits<E>::names[i];
    }
    return "";
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Parses an enumerator's name ignoring case.
template <class E>
bool EnumFromName(std::string_view name, E& out) {
    if constexpr (EnumTraits<E>::hasNames) {
        for (size_t i = 0; i < EnumTraits<E>::names.size(); ++i) {
            if (EqualsIgnoreCase(EnumTraits<E>::names[i], name)) {
                out = static_cast<E>(i);
                return true;
            }
        }
    }
    return false;
}

template <class T, class = void>
struct Codec;

// Appends the JSON text of `v` to `out`: what printing Codec<T>::Write(v) would give, byte for
// byte, without building the tree (large records save without a stall).
template <class T>
void WriteJsonText(const T& v, std::string& out);

namespace json_text {
void AppendString(std::string& out, const std::string& s);
void AppendDouble(std::string& out, double d);
inline void AppendFloat(std::string& out, float v) {
    AppendDouble(out, FloatToJsonNumber(v));
}
void AppendInteger(std::string& out, long long v);
void AppendUnsigned(std::string& out, unsigned long long v);
}  // namespace json_text

template <class T>
concept Reflected = requires {
    T::Fields();
};

// Whether a value of this type holds references into an entity tree, which can only be read
// once the tree is built.
template <class T>
struct HoldsRefs : std::false_type {};
// A reflected record declares `static constexpr bool kHoldsRefs = true;` when it has
// entity references among its fields.
template <class T>
requires requires {
    T::kHoldsRefs;
}
struct HoldsRefs<T> : std::bool_constant<T::kHoldsRefs> {};

template <class T>
class FieldTable {
public:
    struct FieldDef {
        std::string name;
        bool holdsRefs = false;
        std::function<void(const T&, Json&)> write;
        std::function<void(const T&, std::string&)> writeText;
        std::function<void(T&, const Json&, ReadContext&)> read;
        // Parses once; the returned setter assigns the parsed value to any object.
        std::function<std::function<void(T&)>(const Json&, ReadContext&)> compile;
    };

    // `member` may belong to a base class of T (a derived component lists inherited fields).
    template <class M, class B>
    FieldTable&& Field(const char* name, M B::*member) && {
        static_assert(std::is_base_of_v<B, T>);
        Add<M, B>(name, member);
        return std::move(*this);
    }
    template <class M, class B>
    FieldTable& Field(const char* name, M B::*member) & {
        static_assert(std::is_base_of_v<B, T>);
        Add<M, B>(name, member);
        return *this;
    }
    // The base's fields come first, as inherited members are written first.
    template <class B>
    FieldTable&& Inherit() && {
        return std::move(*this).template InheritFrom<B>(B::Fields());
    }
    template <class B>
    FieldTable&& InheritFrom(const FieldTable<B>& base) && {
        static_assert(std::is_base_of_v<B, T>);
        for (const auto& bf : base.fields()) {
            FieldDef f;
            f.name = bf.name;
            f.holdsRefs = bf.holdsRefs;
            auto w = bf.write;
            auto wt = bf.writeText;
            auto r = bf.read;
            auto c = bf.compile;
            f.write = [w](const T& o, Json& j) { w(static_cast<const B&>(o), j); };
            f.writeText = [wt](const T& o, std::string& out) { wt(static_cast<const B&>(o), out); };
            f.read = [r](T& o, const Json& j, ReadContext& ctx) { r(static_cast<B&>(o), j, ctx); };
            f.compile = [c](const Json& j, ReadContext& ctx) -> std::function<void(T&)> {
                auto setter = c(j, ctx);
                if (!setter) return {};
                return [setter](T& o) { setter(static_cast<B&>(o)); };
            };
            AddDef(std::move(f));
        }
        return std::move(*this);
    }

    // Adds another table's fields after these (a derived class's own after its base's).
    FieldTable&& Append(const FieldTable& other) && {
        for (const auto& f : other.fields_)
            AddDef(f);
        return std::move(*this);
    }

    const std::vector<FieldDef>& fields() const { return fields_; }
    const FieldDef* Find(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? nullptr : &fields_[it->second];
    }

    Json Write(const T& obj) const {
        Json j = Json::object();
        for (const auto& f : fields_)
            f.write(obj, j);
        return j;
    }
    // The text of Write(obj). A name listed twice keeps its first place and its last value,
    // as assigning it twice into the tree does.
    void WriteText(const T& obj, std::string& out) const {
        out += '{';
        bool first = true;
        for (size_t k = 0; k < fields_.size(); ++k) {
            if (textFrom_[k] == kSkip) continue;
            if (!first) out += ',';
            first = false;
            out += keyText_[k];
            fields_[textFrom_[k]].writeText(obj, out);
        }
        out += '}';
    }

    // Present members replace fields; absent ones keep their values.
    void Read(T& obj, const Json& j, ReadContext& ctx) const {
        if (!j.is_object()) {
            ctx.Problem(std::string("expected an object, found ") + JsonTypeName(j));
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldDef* f = Find(it.key());
            ReadContext::Scope s(ctx, it.key());
            if (!f) {
                if (ctx.strict()) ctx.Problem("unknown field");
                continue;
            }
            f->read(obj, it.value(), ctx);
        }
    }

private:
    template <class M, class B>
    void Add(const char* name, M B::*member) {
        FieldDef f;
        f.name = name;
        f.holdsRefs = HoldsRefs<M>::value;
        std::string key = name;
        f.write = [member, key](const T& o, Json& j) { j[key] = Codec<M>::Write(o.*member); };
        f.writeText = [member](const T& o, std::string& out) { WriteJsonText(o.*member, out); };
        f.read = [member](T& o, const Json& j, ReadContext& ctx) {
            // Read into a copy so that a wrong type leaves the field untouched. Leniently, what
            // a list or object could read of itself is kept: a bad part costs only that part.
            M tmp = o.*member;
            size_t before = ctx.errors.size();
            int warnBefore = ctx.warnings;
            if (Codec<M>::Read(tmp, j, ctx) && ctx.errors.size() == before &&
                (!ctx.strict() || ctx.warnings == warnBefore))
                o.*member = std::move(tmp);
        };
        f.compile = [member](const Json& j, ReadContext& ctx) -> std::function<void(T&)> {
            M tmp{};
            if (!Codec<M>::Read(tmp, j, ctx)) return {};
            return [member, tmp](T& o) { o.*member = tmp; };
        };
        AddDef(std::move(f));
    }
    void AddDef(FieldDef f) {
        const size_t k = fields_.size();
        textFrom_.push_back(k);
        if (auto it = index_.find(f.name); it != index_.end()) {
            size_t firstPlace = 0;
            while (fields_[firstPlace].name != f.name)
                ++firstPlace;
            textFrom_[firstPlace] = k;
            textFrom_[k] = kSkip;
        }
        index_[f.name] = k;
        std::string key;
        json_text::AppendString(key, f.name);
        keyText_.push_back(key + ':');
        fields_.push_back(std::move(f));
    }

    static constexpr size_t kSkip = static_cast<size_t>(-1);
    std::vector<FieldDef> fields_;
    std::vector<size_t> textFrom_;      // per place: the field whose value is written there
    std::vector<std::string> keyText_;  // per place: "name":
    std::unordered_map<std::string, size_t> index_;
};

// ---- Codecs -------------------------------------------------------------------------------

template <>
struct Codec<bool> {
    static Json Write(bool v) { return v; }
    static void WriteText(bool v, std::string& out) { out += v ? "true" : "false"; }
    static bool Read(bool& v, const Json& j, ReadContext& ctx) {
        if (!j.is_boolean()) {
            ctx.Problem(std::string("expected a boolean, found ") + JsonTypeName(j));
            return false;
        }
        v = j.get<bool>();
        return true;
    }
};

// A JSON integer as an I: beyond I's range it is an error in strict mode and the nearest
// value of I otherwise.
template <class I>
bool JsonToInteger(const Json& j, I& v, ReadContext& ctx) {
    if (!j.is_number_integer()) {
        ctx.Problem(std::string("expected an integer, found ") + JsonTypeName(j));
        return false;
    }
    bool fits = true;
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        fits = std::in_range<I>(u);
        v = fits ? static_cast<I>(u) : std::numeric_limits<I>::max();
    } else {
        const auto s = j.get<std::int64_t>();
        fits = std::in_range<I>(s);
        v = fits ? static_cast<I>(s)
                 : (s < 0 ? std::numeric_limits<I>::min() : std::numeric_limits<I>::max());
    }
    if (!fits && ctx.strict()) {
        ctx.Problem("integer " + j.dump() + " out of range");
        return false;
    }
    return true;
}

// A JSON number as a float, the same way: beyond float range is an error or the largest float.
bool JsonToFloat(const Json& j, float& v, ReadContext& ctx);

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static Json Write(I v) { return v; }
    static void WriteText(I v, std::string& out) {
        if constexpr (std::is_signed_v<I>)
            json_text::AppendInteger(out, v);
        else
            json_text::AppendUnsigned(out, v);
    }
    static bool Read(I& v, const Json& j, ReadContext& ctx) { return JsonToInteger(j, v, ctx); }
};

template <>
struct Codec<float> {
    static Json Write(float v) { return FloatToJsonNumber(v); }
    static void WriteText(float v, std::string& out) { json_text::AppendFloat(out, v); }
    static bool Read(float& v, const Json& j, ReadContext& ctx) { return JsonToFloat(j, v, ctx); }
};

template <>
struct Codec<double> {
    static Json Write(double v) {
        if (std::isnan(v)) return 0.0;  // JSON has no NaN or infinities
        if (std::isinf(v)) return v < 0 ? -DBL_MAX : DBL_MAX;
        return v;
    }
    static void WriteText(double v, std::string& out) {
        json_text::AppendDouble(out, Write(v).get<double>());
    }
    static bool Read(double& v, const Json& j, ReadContext& ctx) {
        if (!j.is_number()) {
            ctx.Problem(std::string("expected a number, found ") + JsonTypeName(j));
            return false;
        }
        v = j.get<double>();
        return true;
    }
};

template <>
struct Codec<std::string> {
    static Json Write(const std::string& v) { return v; }
    static void WriteText(const std::string& v, std::string& out) {
        json_text::AppendString(out, v);
    }
    static bool Read(std::string& v, const Json& j, ReadContext& ctx) {
        if (!j.is_string()) {
            ctx.Problem(std::string("expected a string, found ") + JsonTypeName(j));
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Json Write(E v) { return static_cast<int>(v); }
    static void WriteText(E v, std::string& out) {
        json_text::AppendInteger(out, static_cast<int>(v));
    }
    static bool Read(E& v, const Json& j, ReadContext& ctx) {
        if (j.is_number_integer()) {
            const bool negative =
                j.is_number_integer() && !j.is_number_unsigned() && j.get<std::int64_t>() < 0;
            const std::uint64_t i = negative ? 0 : j.get<std::uint64_t>();
            bool inRange = !negative && std::in_range<int>(i);
            if constexpr (EnumTraits<E>::hasNames)
                inRange = inRange && i < EnumTraits<E>::names.size();
            if (!inRange) {
                ctx.Problem("enumeration value " + j.dump() + " out of range");
                return false;
            }
            v = static_cast<E>(static_cast<int>(i));
            return true;
        }
        if (j.is_string() && EnumFromName(j.get<std::string>(), v)) return true;
        ctx.Problem(std::string("expected an enumeration value, found ") +
                    (j.is_string() ? "'" + j.get<std::string>() + "'" : JsonTypeName(j)));
        return false;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static Json Write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(Codec<T>::Write(e));
        return a;
    }
    static void WriteText(const std::vector<T>& v, std::string& out) {
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) out += ',';
            WriteJsonText<T>(v[i], out);
        }
        out += ']';
    }
    static bool Read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) {
            ctx.Problem(std::string("expected an array, found ") + JsonTypeName(j));
            return false;
        }
        std::vector<T> out;
        out.reserve(j.size());
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
            const int warnBefore = ctx.warnings;
            T element{};
            const bool read = Codec<T>::Read(element, j[i], ctx);
            ok = read && ok;
            // Leniently a bad element is dropped alone; the rest of the list is kept.
            if (read && ctx.warnings == warnBefore) out.push_back(std::move(element));
        }
        if (!ok && ctx.strict()) return false;
        v = std::move(out);
        return true;
    }
};
template <class T>
struct HoldsRefs<std::vector<T>> : HoldsRefs<T> {};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static Json Write(const std::array<T, N>& v) {
        Json a = Json::array();
        for (const auto& e : v)
            a.push_back(Codec<T>::Write(e));
        return a;
    }
    static void WriteText(const std::array<T, N>& v, std::string& out) {
        out += '[';
        for (size_t i = 0; i < N; ++i) {
            if (i) out += ',';
            WriteJsonText<T>(v[i], out);
        }
        out += ']';
    }
    static bool Read(std::array<T, N>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array() || j.size() != N) {
            ctx.Problem("expected an array of " + std::to_string(N) + ", found " + JsonTypeName(j));
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < N; ++i) {
            ReadContext::Scope s(ctx, "[" + std::to_string(i) + "]");
            ok = Codec<T>::Read(v[i], j[i], ctx) && ok;
        }
        return ok;
    }
};
template <class T, size_t N>
struct HoldsRefs<std::array<T, N>> : HoldsRefs<T> {};

template <>
struct Codec<Vector3> {
    static Json Write(Vector3 v) {
        return Json::array(
            {FloatToJsonNumber(v.x), FloatToJsonNumber(v.y), FloatToJsonNumber(v.z)});
    }
    static bool Read(Vector3& v, const Json& j, ReadContext& ctx);
};

template <>
struct Codec<Vector2> {
    static Json Write(Vector2 v) {
        return Json::array({FloatToJsonNumber(v.x), FloatToJsonNumber(v.y)});
    }
    static bool Read(Vector2& v, const Json& j, ReadContext& ctx);
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Color> {
    static Json Write(Color c);
    static bool Read(Color& c, const Json& j, ReadContext& ctx);
};

template <class T>
struct Codec<T, std::enable_if_t<Reflected<T>>> {
    static Json Write(const T& v) { return T::Fields().Write(v); }
    static void WriteText(const T& v, std::string& out) { T::Fields().WriteText(v, out); }
    static bool Read(T& v, const Json& j, ReadContext& ctx) {
        if (!j.is_object()) {
            ctx.Problem(std::string("expected an object, found ") + JsonTypeName(j));
            return false;
        }
        T::Fields().Read(v, j, ctx);
        return true;
    }
};

// Reads a whole reflected object from JSON text in lenient mode; false when the text is not
// JSON (the object is then untouched).
template <class T>
bool ReadFromJsonText(T& obj, const std::string& text, std::string& error,
                      int* warnings = nullptr) {
    auto j = ParseJson(text, error);
    if (!j) return false;
    ReadContext ctx(ReadContext::Mode::Lenient);
    if (!j->is_object()) {
        error = std::string("expected a JSON object, found ") + JsonTypeName(*j);
        return false;
    }
    T::Fields().Read(obj, *j, ctx);
    if (warnings) *warnings = ctx.warnings;
    return true;
}

template <class T>
void WriteJsonText(const T& v, std::string& out) {
    if constexpr (requires { Codec<T>::WriteText(v, out); })
        Codec<T>::WriteText(v, out);
    else
        out += Codec<T>::Write(v).dump();
}

template <class T>
std::string WriteToJsonText(const T& obj) {
    // Room for about what the last record of this type took, so a big one is not regrown.
    static thread_local size_t expected = 256;
    std::string out;
    out.reserve(expected);
    T::Fields().WriteText(obj, out);
    expected = std::max<size_t>(256, out.size() + out.size() / 8);
    return out;
}
