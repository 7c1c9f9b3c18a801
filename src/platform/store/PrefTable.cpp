/*
 * Holds typed values by key and applies the typed-read rules. The static makers tag a value with
 * its type, Put stores it, and the typed getters go through Find and fall back to the caller's
 * default when the tag differs or the value does not fit.
 */
#include "platform/store/PrefTable.h"

#include <cfloat>
#include <climits>
#include <cmath>

PrefValue PrefTable::String(std::string value) {
    PrefValue v;
    v.type = PrefType::String;
    v.s = std::move(value);
    return v;
}

PrefValue PrefTable::Int(int value) {
    PrefValue v;
    v.type = PrefType::Int;
    v.i = value;
    return v;
}

PrefValue PrefTable::Float(float value) {
    PrefValue v;
    v.type = PrefType::Float;
    v.f = FloatToPrefDouble(value);
    return v;
}

// The pointer stays valid until its key is erased or the table cleared; a Put on the same key
// changes the value it points to.
const PrefValue* PrefTable::Find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<PrefValue> PrefTable::Get(const std::string& key) const {
    if (const PrefValue* v = Find(key)) return *v;
    return std::nullopt;
}

std::string PrefTable::GetString(const std::string& key, const std::string& def) const {
    const PrefValue* v = Find(key);
    return v && v->type == PrefType::String ? v->s : def;
}

int PrefTable::GetInt(const std::string& key, int def) const {
    const PrefValue* v = Find(key);
    // The range is checked before narrowing: a stored 3000000000 exceeds INT_MAX (2147483647) and
    // gives def, not a wrapped number.
    if (!v || v->type != PrefType::Int || v->i < INT_MIN || v->i > INT_MAX) return def;
    return static_cast<int>(v->i);
}

float PrefTable::GetFloat(const std::string& key, float def) const {
    const PrefValue* v = Find(key);
    if (!v || v->type != PrefType::Float) return def;
    // Only finite values can be too large, such as 1e39; infinities and NaNs pass on, as float can
    // hold them.
    if (std::isfinite(v->f) && std::fabs(v->f) > FLT_MAX) return def;
    return PrefDoubleToFloat(v->f);
}

void PrefTable::Put(const std::string& key, PrefValue value) {
    values_.insert_or_assign(key, std::move(value));
}

std::vector<std::string> PrefTable::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}
