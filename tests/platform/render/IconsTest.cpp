// Every icon the game shows is a drawn picture: none falls back to a letter or a font glyph.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/engine/Api.h"
#include "platform/render/Icons.h"

namespace {

// Sprite ids named anywhere in the designer data, and the icon files themselves.
std::set<std::string> IconsInUse() {
    std::set<std::string> ids;
    const std::regex ref("\"(icons/[A-Za-z0-9_]+)\"");
    for (const auto& f : std::filesystem::recursive_directory_iterator(AssetPaths::Root())) {
        if (!f.is_regular_file() || f.path().extension() != ".json") continue;
        if (f.path().parent_path().filename() == "icons") {
            ids.insert("icons/" + f.path().stem().string());
            continue;
        }
        std::ifstream in(f.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator it(s.begin(), s.end(), ref), end; it != end; ++it)
            ids.insert((*it)[1]);
    }
    return ids;
}

TEST(Icons, EveryIconInUseIsDrawnWithoutALetterOrGlyph) {
    std::set<std::string> ids = IconsInUse();
    ASSERT_GT(ids.size(), 50u) << "no designer data found under " << AssetPaths::Root();
    for (const std::string& id : ids) {
        EXPECT_TRUE(std::filesystem::exists(AssetPaths::JsonFile(id))) << id << " has no file";
        const IconStyle& s = IconFor(id);
        EXPECT_TRUE(s.glyph.empty()) << id << " is drawn as the glyph \"" << s.glyph << "\"";
    }
}

}  // namespace
