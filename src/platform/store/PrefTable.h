#pragma once
// Internal to platform/store: the in-memory key -> value map both stores serve reads from,
// with the typed-read rules of ISettingsStore.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"

class PrefTable {
public:
    static PrefValue String(std::string value);
    static PrefValue Int(int value);
    static PrefValue Float(float value);

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    const PrefValue* Find(const std::string& key) const;
    std::optional<PrefValue> Get(const std::string& key) const;

    std::string GetString(const std::string& key, const std::string& def) const;
    int GetInt(const std::string& key, int def) const;
    float GetFloat(const std::string& key, float def) const;

    void Put(const std::string& key, PrefValue value);
    void Erase(const std::string& key) { values_.erase(key); }
    void Clear() { values_.clear(); }

    std::vector<std::string> Keys() const;  // sorted (std::map order)

private:
    std::map<std::string, PrefValue> values_;
};
