#include "app/AssetCheck.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Template.h"

namespace {
// Asset ids ("templates/ui/message_dialog") of every JSON file under a folder, sorted.
std::vector<std::string> IdsUnder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> ids;
    fs::path root = AssetPaths::Root();
    std::error_code ec;
    if (!fs::is_directory(root / folder, ec)) return ids;
    for (const auto& e : fs::recursive_directory_iterator(root / folder, ec)) {
        if (e.path().extension() != ".json") continue;
        fs::path rel = fs::relative(e.path(), root, ec);
        ids.push_back(rel.replace_extension().generic_string());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A node as it is built: an instance of another template has that template's components and
// children, then its own.
bool HasComponent(const TemplateNode& n, const std::string& type) {
    for (const auto& c : n.components)
        if (c.info && c.info->name == type && c.enabled) return true;
    return n.instanceOf && HasComponent(*n.instanceOf, type);
}

std::vector<const TemplateNode*> ChildrenOf(const TemplateNode& n) {
    std::vector<const TemplateNode*> out;
    if (n.instanceOf) out = ChildrenOf(*n.instanceOf);
    for (const auto& c : n.children)
        out.push_back(c.get());
    return out;
}

const std::string& NameOf(const TemplateNode& n) {
    return n.instanceOf && !n.overrides.name ? NameOf(*n.instanceOf) : n.name;
}

// The first control under a canvas's root that a press would go to, not looking into nested
// canvases (each takes its own presses).
const TemplateNode* FirstControl(const TemplateNode& n, bool isRoot) {
    if (!isRoot && HasComponent(n, "Canvas")) return nullptr;
    for (const char* type : {"Button", "Toggle"})
        if (HasComponent(n, type)) return &n;
    for (const TemplateNode* c : ChildrenOf(n))
        if (const TemplateNode* hit = FirstControl(*c, false)) return hit;
    return nullptr;
}

}  // namespace

// A canvas holding buttons but taking no pointer input would show controls nobody can press.
bool CheckCanvasesTakePointer(const TemplateNode& n, const std::string& file, std::string& error) {
    if (HasComponent(n, "Canvas") && !HasComponent(n, "GraphicRaycaster")) {
        if (const TemplateNode* control = FirstControl(n, true)) {
            error = file + ": canvas '" + NameOf(n) + "' holds the control '" + NameOf(*control) +
                    "' but has no enabled GraphicRaycaster, so no click or tap could reach it";
            return false;
        }
    }
    for (const TemplateNode* c : ChildrenOf(n))
        if (!CheckCanvasesTakePointer(*c, file, error)) return false;
    return true;
}

bool CheckAllAssets(std::string& error) {
    for (const char* folder : {"templates", "rooms", "cfx"})
        for (const auto& id : IdsUnder(folder)) {
            auto node = TemplateLibrary::Get().Load(id, error);
            if (!node || !CheckCanvasesTakePointer(*node, AssetPaths::JsonFile(id), error))
                return false;
        }
    for (const auto& id : IdsUnder("scenes")) {
        if (std::filesystem::path(id).filename() == "build") continue;  // the list of scenes
        auto scene = TemplateLibrary::Get().LoadScene(id, error);
        if (!scene) return false;
        for (const auto& root : scene->roots)
            if (!CheckCanvasesTakePointer(*root, scene->file, error)) return false;
    }
    for (const auto& id : IdsUnder("animators"))
        if (!AnimatorLibrary::Get().Load(id, error)) return false;
    for (const char* folder : {"sfx", "music"}) {
        AudioLibrary::LoadFolder(folder, error);
        if (!error.empty()) return false;
    }
    return true;
}
