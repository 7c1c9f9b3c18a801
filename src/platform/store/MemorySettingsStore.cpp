// The in-memory settings store: the PrefTable alone, nothing persisted.

#include "platform/store/PrefTable.h"
#include "platform/store/SettingsStore.h"

namespace {

// Forwards each call to one PrefTable, so type mismatches and out-of-range values read as the
// default by the table's rules. The values are lost when the store is destroyed.
class MemorySettingsStore final : public ISettingsStore {
public:
    bool HasKey(const std::string& key) const override { return table_.Has(key); }
    std::string GetString(const std::string& key, const std::string& def) const override {
        return table_.GetString(key, def);
    }
    int GetInt(const std::string& key, int def) const override { return table_.GetInt(key, def); }
    float GetFloat(const std::string& key, float def) const override {
        return table_.GetFloat(key, def);
    }
    void SetString(const std::string& key, const std::string& value) override {
        // The value goes in tagged with its type. After SetInt on the same key, GetString returns
        // its default, since the tag no longer matches.
        table_.Put(key, PrefTable::String(value));
    }
    void SetInt(const std::string& key, int value) override {
        table_.Put(key, PrefTable::Int(value));
    }
    void SetFloat(const std::string& key, float value) override {
        table_.Put(key, PrefTable::Float(value));
    }
    void DeleteKey(const std::string& key) override { table_.Erase(key); }
    void DeleteAll() override { table_.Clear(); }
    std::optional<PrefValue> Get(const std::string& key) const override { return table_.Get(key); }
    std::vector<std::string> Keys() const override { return table_.Keys(); }

private:
    PrefTable table_;
};

}  // namespace

// The class is local to this file, so stores are made here. The caller owns the result, and each
// call gives a separate, empty store.
std::unique_ptr<ISettingsStore> MakeMemorySettingsStore() {
    return std::make_unique<MemorySettingsStore>();
}
