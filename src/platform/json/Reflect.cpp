/*
 * Supplies the non-template half of the field tables: problem reports, number and vector readers,
 * and direct text output. Readers return false after reporting through ReadContext::Problem, which
 * either records an error or counts a warning, depending on the mode. The json_text functions must
 * produce the same bytes as the library's own printer, because WriteJsonText mixes both.
 */
#include "platform/json/Reflect.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string ReadContext::PathString() const {
    std::string s;
    for (const auto& p : path) {
        // Index segments attach without a dot: "bursts", "[2]", "count" become bursts[2].count.
        if (!s.empty() && p[0] != '[') s += '.';
        s += p;
    }
    return s.empty() ? "(root)" : s;
}

void ReadContext::Problem(const std::string& message) {
    std::string where = PathString();
    if (strict()) {
        errors.push_back((file.empty() ? "" : file + ": ") + where + ": " + message);
    } else {
        // The count does more than report: the vector codec compares it before and after an
        // element to decide whether to drop that element.
        ++warnings;
        Log::Warning("skipped " + where + " while reading" + (file.empty() ? "" : " " + file) +
                     ": " + message);
    }
}

const char* JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

namespace {
// On failure, out may already hold the leading elements, so callers read into a local array and
// assign their value only on success.
bool ReadFloats(float* out, size_t n, const Json& j, ReadContext& ctx, const char* what) {
    if (!j.is_array() || j.size() != n) {
        ctx.Problem(std::string("expected ") + what + ", found " + JsonTypeName(j));
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            ctx.Problem(std::string("expected ") + what + ", found a non-number element");
            return false;
        }
        if (!JsonToFloat(j[i], out[i], ctx)) return false;
    }
    return true;
}
}  // namespace

bool JsonToFloat(const Json& j, float& v, ReadContext& ctx) {
    if (!j.is_number()) {
        ctx.Problem(std::string("expected a number, found ") + JsonTypeName(j));
        return false;
    }
    const double d = j.get<double>();
    // Checked before the cast, since converting a double beyond float range is undefined. For
    // 1e39, strict mode reports an error and leaves v alone, while lenient mode stores FLT_MAX.
    if (std::fabs(d) <= FLT_MAX) {
        v = static_cast<float>(d);
        return true;
    }
    if (ctx.strict()) {
        ctx.Problem("number " + j.dump() + " is beyond float range");
        return false;
    }
    v = d < 0 ? -FLT_MAX : FLT_MAX;
    return true;
}

bool Codec<Vector3>::Read(Vector3& v, const Json& j, ReadContext& ctx) {
    float f[3];
    if (!ReadFloats(f, 3, j, ctx, "[x, y, z]")) return false;
    v = {f[0], f[1], f[2]};
    return true;
}

bool Codec<Vector2>::Read(Vector2& v, const Json& j, ReadContext& ctx) {
    float f[2];
    if (!ReadFloats(f, 2, j, ctx, "[x, y]")) return false;
    v = {f[0], f[1]};
    return true;
}

Json Codec<Color>::Write(Color c) {
    return Json::array({FloatToJsonNumber(c.r), FloatToJsonNumber(c.g), FloatToJsonNumber(c.b),
                        FloatToJsonNumber(c.a)});
}

bool Codec<Color>::Read(Color& c, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts at 255 so the six-digit form is opaque: "#ff8000" gives 1, about 0.502, 0
        // and 1.
        unsigned r, g, b, a = 255;
        bool ok = false;
        if (s.size() == 7 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
        if (s.size() == 9 && s[0] == '#')
            ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
        if (!ok) {
            ctx.Problem("expected a colour like \"#rrggbb\", found '" + s + "'");
            return false;
        }
        c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        float f[3];
        if (!ReadFloats(f, 3, j, ctx, "[r, g, b]")) return false;
        c = {f[0], f[1], f[2], 1};
        return true;
    }
    // Anything else lands here, including arrays of a wrong length and non-arrays, so the message
    // names the string form too.
    float f[4];
    if (!ReadFloats(f, 4, j, ctx, "[r, g, b, a] or \"#rrggbb\"")) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}

// ---- text straight from the fields ------------------------------------------------------------

namespace json_text {

namespace {

// Whether any of the 8 bytes in `w` is below 0x20, at or above 0x7f, '"' or '\\'.
bool NeedsCare(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // Subtracts n from each byte and flags those whose top bit turned on: 0x1f - 0x20 wraps to
    // 0xff, 0x41 - 0x20 stays 0x21. A borrow can wrongly flag the next byte, but only after a true
    // hit below it, so the yes or no for the whole word holds.
    auto below = [&](uint64_t x, uint8_t n) { return (x - ones * n) & ~x & highs; };
    // XOR turns a matching byte into 0, the one value below 1.
    auto equal = [&](uint64_t x, uint8_t c) { return below(x ^ (ones * c), 1); };
    return ((w & highs) | below(w, 0x20) | equal(w, 0x7f) | equal(w, '"') | equal(w, '\\')) != 0;
}

// Tests whole words, then the tail byte by byte: 19 characters take two words and three single
// bytes. Both tests must reject the same bytes, or the result would depend on a character's
// position.
bool Plain(const std::string& s) {
    const char* p = s.data();
    size_t n = s.size(), i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // A copy, because the text need not be aligned for a 64-bit read.
        std::memcpy(&w, p + i, 8);
        if (NeedsCare(w)) return false;
    }
    for (; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\') return false;
    }
    return true;
}

}  // namespace

void AppendString(std::string& out, const std::string& s) {
    // Plain printable ASCII is written as it is; anything the printer would escape or check
    // (quotes, backslashes, control bytes, UTF-8) goes through the printer itself.
    if (!Plain(s)) {
        // The printer throws on invalid UTF-8, so this call can too.
        out += Json(s).dump();
        return;
    }
    out += '"';
    out += s;
    out += '"';
}

void AppendDouble(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    // The library's own formatter keeps the text identical to dump(): 2 prints as 2.0, where
    // std::to_chars would give 2.
    char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, end);
}

void AppendInteger(std::string& out, long long v) {
    // The longest 64-bit value, sign included, takes 20 characters, so the conversion cannot run
    // out of room and its error code is not checked.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendUnsigned(std::string& out, unsigned long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace json_text
