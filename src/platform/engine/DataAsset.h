#pragma once
// Designer data assets (tables) loaded from assets/<id>.json into typed records. One shared
// instance per id and process, as the game keeps a few run counters in its tables.
//
//   DataAsset<LootList> lootData;  // a designer field: "lootData": "tables/loot"

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/engine/Assets.h"
#include "platform/json/Reflect.h"

class DataAssets {
public:
    // Loads (once) and returns the table; null with `error` naming the file and field at fault.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& id, std::string& error) {
        auto& cache = Cache();
        auto key = std::make_pair(std::type_index(typeid(T)), id);
        if (auto it = cache.find(key); it != cache.end())
            return std::static_pointer_cast<T>(it->second);
        std::string err;
        auto j = LoadJsonFile(AssetPaths::JsonFile(id), err);
        if (!j) {
            error = err;
            return nullptr;
        }
        auto obj = std::make_shared<T>();
        ReadContext ctx(ReadContext::Mode::Strict, AssetPaths::JsonFile(id));
        T::Fields().Read(*obj, *j, ctx);
        if (!ctx.ok()) {
            error = ctx.errors.front();
            return nullptr;
        }
        obj->assetName = id;
        cache[key] = obj;
        return obj;
    }
    // Forgets every loaded table, so the next load reads the files again (tests).
    static void Clear() { Cache().clear(); }

private:
    struct KeyHash {
        size_t operator()(const std::pair<std::type_index, std::string>& k) const {
            return k.first.hash_code() ^ std::hash<std::string>()(k.second);
        }
    };
    static std::unordered_map<std::pair<std::type_index, std::string>, std::shared_ptr<void>,
                              KeyHash>&
    Cache();
};

template <class T>
struct DataAsset {
    std::string id;
    std::shared_ptr<T> data;
    T* operator->() const { return data.get(); }
    T* get() const { return data.get(); }
    explicit operator bool() const { return static_cast<bool>(data); }
};

template <class T>
struct Codec<DataAsset<T>> {
    static Json Write(const DataAsset<T>& a) { return a.id.empty() ? Json(nullptr) : Json(a.id); }
    static bool Read(DataAsset<T>& a, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            a = {};
            return true;
        }
        if (!j.is_string()) {
            ctx.Problem(std::string("expected a table id, found ") + JsonTypeName(j));
            return false;
        }
        std::string err;
        auto data = DataAssets::Load<T>(j.get<std::string>(), err);
        if (!data) {
            ctx.Problem(err);
            return false;
        }
        a.id = j.get<std::string>();
        a.data = std::move(data);
        return true;
    }
};
