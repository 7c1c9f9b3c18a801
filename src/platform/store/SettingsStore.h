#pragma once
// The persistent key-value settings store: strings, ints and floats by key.
// Game code reaches the current store through Services::store().

#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PrefType { String, Int, Float };

struct PrefValue {
    PrefType type = PrefType::String;
    std::string s;
    long long i = 0;
    double f = 0;
};

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    virtual bool HasKey(const std::string& key) const = 0;
    // A key stored with another type reads as the default, as if absent.
    virtual std::string GetString(const std::string& key, const std::string& def = "") const = 0;
    virtual int GetInt(const std::string& key, int def = 0) const = 0;
    virtual float GetFloat(const std::string& key, float def = 0) const = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;

    virtual std::optional<PrefValue> Get(const std::string& key) const = 0;
    virtual std::vector<std::string> Keys() const = 0;  // sorted
};

// In-memory store for tests and for the window-less tools.
std::unique_ptr<ISettingsStore> MakeMemorySettingsStore();

// Opens (creating when absent) the SQLite store file. On failure returns null and sets
// `error` to one line naming the file and the reason; a damaged file is never replaced.
std::unique_ptr<ISettingsStore> OpenSqliteSettingsStore(const std::string& path,
                                                        std::string& error);
