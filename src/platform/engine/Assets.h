#pragma once
// References to designer assets by id ("templates/enemy_shot", "icons/core_weapon").
// Saved records write them as {"asset": "<id>"} or null; asset files may also write the bare
// id string.

#include <string>

#include "platform/json/Reflect.h"

template <class Kind>
struct AssetRef {
    std::string id;
    AssetRef() = default;
    AssetRef(std::string i) : id(std::move(i)) {}  // NOLINT: ids read naturally as refs
    AssetRef(const char* i) : id(i) {}             // NOLINT
    bool empty() const { return id.empty(); }
    explicit operator bool() const { return !id.empty(); }
    bool operator==(const AssetRef&) const = default;
};

struct TemplateKind {};
struct SpriteKind {};
struct AudioClipKind {};
struct AnimatorKind {};
struct EffectKind {};

using TemplateRef = AssetRef<TemplateKind>;
using SpriteRef = AssetRef<SpriteKind>;
using AudioClipRef = AssetRef<AudioClipKind>;
using AnimatorRef = AssetRef<AnimatorKind>;
using EffectRef = AssetRef<EffectKind>;

template <class Kind>
struct Codec<AssetRef<Kind>> {
    static Json Write(const AssetRef<Kind>& r) {
        if (r.id.empty()) return nullptr;
        Json j = Json::object();
        j["asset"] = r.id;
        return j;
    }
    static void WriteText(const AssetRef<Kind>& r, std::string& out) {
        if (r.id.empty()) {
            out += "null";
            return;
        }
        out += "{\"asset\":";
        json_text::AppendString(out, r.id);
        out += '}';
    }
    static bool Read(AssetRef<Kind>& r, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            r.id.clear();
            return true;
        }
        if (j.is_string()) {
            r.id = j.get<std::string>();
            return true;
        }
        if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
            r.id = j["asset"].get<std::string>();
            return true;
        }
        ctx.Problem(std::string("expected an asset reference, found ") + JsonTypeName(j));
        return false;
    }
};

// Where assets live: the repository's assets/ folder unless VIALCASTER_ASSETS says otherwise.
class AssetPaths {
public:
    static const std::string& Root();
    static void SetRoot(std::string root);
    // "templates/x" -> "<root>/templates/x.json"
    static std::string JsonFile(const std::string& id);
};
