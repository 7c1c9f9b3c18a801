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
}  // namespace

bool CheckAllAssets(std::string& error) {
    for (const char* folder : {"templates", "rooms", "cfx"})
        for (const auto& id : IdsUnder(folder))
            if (!TemplateLibrary::Get().Load(id, error)) return false;
    for (const auto& id : IdsUnder("animators"))
        if (!AnimatorLibrary::Get().Load(id, error)) return false;
    for (const char* folder : {"sfx", "music"}) {
        AudioLibrary::LoadFolder(folder, error);
        if (!error.empty()) return false;
    }
    return true;
}
