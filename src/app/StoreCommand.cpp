/*
 * Runs one store verb from the shell and turns its outcome into an exit code. RunStoreCommand
 * rejects an unknown verb or a misplaced --type first, then branches: dump prints the JSON built
 * by DumpStoreJson, set goes to Set, and get and delete share one key lookup. Set parses its text
 * completely before it writes, then reads the key back to learn whether the write held. FloatText
 * and ShortestText make the number text for both get and dump, so the two agree on finite values.
 */
#include "app/StoreCommand.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/store/SettingsStore.h"

namespace {

// Must stay zero: callers test the result of CheckArgs as a condition and go on only when it is
// false.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Quotes and escapes through the JSON library. The replace handler matters because the default one
// throws on bytes that are not UTF-8, which would end a dump halfway.
std::string JsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class T>
std::string ShortestText(T value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // 3 comes out of to_chars as "3" and becomes "3.0"; "0.5" and "1e+20" already look like
    // floats. The isfinite test keeps ".0" off inf and nan.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// A float value as stored: the setters always store a float; other tools may have stored
// a double that no float equals, which is then shown as that double.
std::string FloatText(double stored) {
    if (std::isnan(stored)) return "nan";
    if (std::isinf(stored)) return stored < 0 ? "-inf" : "inf";
    // The range test comes first because converting a double beyond the float range is undefined.
    // 0.1f is held as 0.10000000149011612, which survives the round trip through float and so
    // prints as "0.1" instead of all those digits.
    if (std::fabs(stored) <= FLT_MAX && static_cast<double>(static_cast<float>(stored)) == stored)
        return ShortestText(static_cast<float>(stored));
    return ShortestText(stored);
}

template <class T>
bool ParseWhole(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of the end
    // and fails, as do "" and " 12".
    return !text.empty() && ec == std::errc() && ptr == end;
}

bool SameValue(const PrefValue& a, const PrefValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case PrefType::String:
            return a.s == b.s;
        case PrefType::Int:
            return a.i == b.i;
        case PrefType::Float:
            // Compares bits, so a NaN matches the same NaN, which == would deny, and 0.0 differs
            // from -0.0.
            return std::bit_cast<std::uint64_t>(a.f) == std::bit_cast<std::uint64_t>(b.f);
    }
    return false;
}

int Usage(std::ostream& err, const std::string& line) {
    err << line << '\n';
    return kExitUsage;
}

std::string Quoted(const std::string& key) {
    return "'" + key + "'";
}

int CheckArgs(const std::string& verb, const std::vector<std::string>& args, size_t wanted,
              const char* usage, std::ostream& err) {
    if (args.size() == wanted) return kExitOk;
    const std::string count = wanted == 0   ? std::string("no arguments")
                              : wanted == 1 ? std::string("1 argument")
                                            : std::to_string(wanted) + " arguments";
    return Usage(err, "store " + verb + " takes " + count + ", got " + std::to_string(args.size()) +
                          " (usage: vialcaster store " + verb + usage + ")");
}

int Set(const std::vector<std::string>& args, const std::optional<std::string>& typeName,
        ISettingsStore& store, std::ostream& err) {
    if (int rc = CheckArgs("set", args, 2, " KEY VALUE --type string|int|float", err)) return rc;
    if (!typeName) return Usage(err, "store set needs --type string|int|float");
    const auto type = ParsePrefType(*typeName);
    if (!type)
        return Usage(err, "store set: unknown type " + Quoted(*typeName) +
                              " (expected string, int or float)");
    const std::string& key = args[0];
    const std::string& text = args[1];

    PrefValue wanted;
    wanted.type = *type;
    switch (*type) {
        case PrefType::String:
            wanted.s = text;
            store.SetString(key, text);
            break;
        case PrefType::Int: {
            long long wide = 0;
            if (!ParseWhole(text, wide))
                return Usage(err, "store set: " + Quoted(text) + " is not an int");
            // Parsing into long long first lets 3000000000 get this range message; the check also
            // makes the narrowing cast below lossless.
            if (wide < INT_MIN || wide > INT_MAX)
                return Usage(err,
                             "store set: " + Quoted(text) + " is outside the 32-bit int range");
            wanted.i = wide;
            store.SetInt(key, static_cast<int>(wide));
            break;
        }
        case PrefType::Float: {
            float value = 0;
            const char* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, value);
            // An out-of-range number such as 1e99 still moves ptr to the end, so it passes this
            // test and gets the range message next; "1.5x" stops here.
            if (text.empty() || ptr != end || ec == std::errc::invalid_argument)
                return Usage(err, "store set: " + Quoted(text) + " is not a float");
            if (ec != std::errc())
                return Usage(err, "store set: " + Quoted(text) + " is outside the float range");
            wanted.f = FloatToPrefDouble(value);
            store.SetFloat(key, value);
            break;
        }
    }
    // The store logs a failed write and keeps its old value; tell the shell too.
    const auto stored = store.Get(key);
    // An old value of another type also counts as a failed save, since SameValue compares types
    // first.
    if (!stored || !SameValue(*stored, wanted)) {
        err << "store set: could not save key " << Quoted(key) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace

// Expects an int or a float; a string value would be formatted from its f member, so get tests for
// strings first.
std::string FormatPrefNumber(const PrefValue& value) {
    if (value.type == PrefType::Int) return std::to_string(value.i);
    return FloatText(value.f);
}

std::string DumpStoreJson(const ISettingsStore& store) {
    std::string text = "{";
    for (const std::string& key : store.Keys()) {
        const auto value = store.Get(key);
        if (!value) continue;
        // More than the opening brace means a pair is already written; looking at the text rather
        // than counting keys avoids a stray comma when earlier keys were skipped.
        if (text.size() > 1) text += ',';
        text += JsonString(key);
        text += ':';
        switch (value->type) {
            case PrefType::String:
                text += JsonString(value->s);
                break;
            case PrefType::Int:
                text += std::to_string(value->i);
                break;
            case PrefType::Float:
                text += std::isfinite(value->f) ? FloatText(value->f) : "null";
                break;
        }
    }
    text += '}';
    return text;
}

int RunStoreCommand(const std::string& verb, const std::vector<std::string>& args,
                    const std::optional<std::string>& type, ISettingsStore& store,
                    std::ostream& out, std::ostream& err) {
    if (verb != "dump" && verb != "get" && verb != "set" && verb != "delete")
        return Usage(
            err, "store: unknown verb " + Quoted(verb) + " (expected dump, get, set or delete)");
    if (type && verb != "set") return Usage(err, "store " + verb + ": --type is only for set");

    if (verb == "dump") {
        if (int rc = CheckArgs(verb, args, 0, "", err)) return rc;
        out << DumpStoreJson(store) << '\n';
        return kExitOk;
    }
    if (verb == "set") return Set(args, type, store, err);

    // Shared by get and delete, so deleting an absent key fails here before DeleteKey is called.
    if (int rc = CheckArgs(verb, args, 1, " KEY", err)) return rc;
    const std::string& key = args[0];
    const auto value = store.Get(key);
    if (!value) {
        err << "store " << verb << ": no key " << Quoted(key) << '\n';
        return kExitFailed;
    }
    if (verb == "get") {
        out << (value->type == PrefType::String ? value->s : FormatPrefNumber(*value)) << '\n';
        return kExitOk;
    }
    store.DeleteKey(key);
    if (store.HasKey(key)) {
        err << "store delete: could not delete key " << Quoted(key) << '\n';
        return kExitFailed;
    }
    return kExitOk;
}
