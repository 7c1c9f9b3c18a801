#pragma once
// The persistent key-value settings store: strings, ints and floats by key.
// Game code reaches the current store through Services::store().

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PrefType { String, Int, Float };

// "string", "int", "float": the names used in the SQLite table and by the `store` tool.
const char* PrefTypeName(PrefType type);
std::optional<PrefType> ParsePrefType(std::string_view name);

// One stored value. `i` holds Int values (the setters write 32-bit values; a store written by
// other tools may hold 64-bit ones). `f` holds Float values widened to double; a NaN keeps the
// float's exact bits (see FloatToPrefDouble), so PrefDoubleToFloat gives back the same float.
struct PrefValue {
    PrefType type = PrefType::String;
    std::string s;
    long long i = 0;
    double f = 0;
};

// Bit-exact float <-> double widening, NaN payloads (and signalling NaNs) included.
double FloatToPrefDouble(float value);
float PrefDoubleToFloat(double value);

// Where a value of `key` that cannot be used is kept before anything replaces it: key +
// "backup", else key + "backup2", "backup3", ...: the first name `usable` accepts (free, or
// holding that very value already, so the same damage is kept once).
std::string BackupKeyFor(const std::string& key,
                         const std::function<bool(const std::string&)>& usable);

class ISettingsStore;
// Copies `text` to the backup key of `key` (as above) and returns that key; empty when the
// store could not write it (the store has logged why).
std::string KeepUnderBackupKey(ISettingsStore& store, const std::string& key,
                               const std::string& text);

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // A key stored with another type reads as the default, as if absent; so does a value
    // the getter's type cannot represent (an int outside 32 bits, a double beyond float range,
    // which only other tools can write). Setting a key replaces its value and its type.
    // A store is used from one thread (the main thread).
    virtual bool HasKey(const std::string& key) const = 0;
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
//
// Every Set/Delete is durable when it returns (WAL, synchronous=FULL, autocommit). Values are
// read once at open and served from memory; a write that fails at run time (disk full, I/O
// error, locked for longer than the busy timeout) is logged with Log::Error naming the key and
// leaves both the file and the in-memory values as they were.
std::unique_ptr<ISettingsStore> OpenSqliteSettingsStore(const std::string& path,
                                                        std::string& error);

// How long opening and writing wait for another connection's lock before giving up.
inline constexpr std::chrono::milliseconds kStoreBusyTimeout{3000};

// As above with another busy timeout (tests keep it short).
std::unique_ptr<ISettingsStore> OpenSqliteSettingsStore(const std::string& path, std::string& error,
                                                        std::chrono::milliseconds busyTimeout);
