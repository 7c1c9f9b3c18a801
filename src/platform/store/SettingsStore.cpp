/*
 * Converts type tags to and from their names, moves floats to double and back without losing NaN
 * bits, and picks backup keys for values that cannot be used. KeepUnderBackupKey builds on
 * BackupKeyFor and reads the store back to learn whether its write took effect.
 */
#include "platform/store/SettingsStore.h"

#include <bit>
#include <cmath>
#include <cstdint>

const char* PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::String:
            return "string";
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
    }
    return "string";
}

std::optional<PrefType> ParsePrefType(std::string_view name) {
    if (name == "string") return PrefType::String;
    if (name == "int") return PrefType::Int;
    if (name == "float") return PrefType::Float;
    return std::nullopt;
}

// A hardware float->double conversion quiets signalling NaNs; for NaNs the bits are moved by
// hand instead (sign, all-ones exponent, the 23 payload bits at the top of the 52).
double FloatToPrefDouble(float value) {
    if (!std::isnan(value)) return static_cast<double>(value);
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint64_t sign = static_cast<std::uint64_t>(bits >> 31) << 63;
    // The shift of 29 is 52 - 23. Float 0x7fa00000 has payload 0x200000 and becomes
    // 0x7ff4000000000000; the reverse shift restores it.
    const std::uint64_t payload = static_cast<std::uint64_t>(bits & 0x7fffffu) << 29;
    return std::bit_cast<double>(sign | 0x7ff0000000000000ull | payload);
}

float PrefDoubleToFloat(double value) {
    if (!std::isnan(value)) return static_cast<float>(value);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint32_t>(bits >> 63) << 31;
    auto payload = static_cast<std::uint32_t>((bits >> 29) & 0x7fffffu);
    // An all-ones exponent with a zero payload would mean infinity.
    if (payload == 0) payload = 0x400000u;  // a double NaN whose top bits are zero: stay a NaN
    return std::bit_cast<float>(sign | 0x7f800000u | payload);
}

std::string BackupKeyFor(const std::string& key,
                         const std::function<bool(const std::string&)>& usable) {
    std::string candidate = key + "backup";
    // Numbering starts at 2: "name" tries "namebackup", then "namebackup2". The loop ends only
    // when usable accepts a name.
    for (int n = 2; !usable(candidate); ++n)
        candidate = key + "backup" + std::to_string(n);
    return candidate;
}

std::string KeepUnderBackupKey(ISettingsStore& store, const std::string& key,
                               const std::string& text) {
    // The type must match too: an Int entry never counts as a copy of the text.
    auto holds = [&](const std::string& k) {
        const auto v = store.Get(k);
        return v && v->type == PrefType::String && v->s == text;
    };
    const std::string backup =
        BackupKeyFor(key, [&](const std::string& k) { return !store.HasKey(k) || holds(k); });
    // Skipped when the chosen key already holds this text, so repeated calls write nothing new.
    if (!holds(backup)) store.SetString(backup, text);
    // SetString returns no result, so reading the key back is what reveals a failed write.
    return holds(backup) ? backup : std::string();
}
