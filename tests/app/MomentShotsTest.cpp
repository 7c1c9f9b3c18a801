/*
 * Tests how the list of moments to picture is read from a JSON setting and how each picture's path
 * is formed.
 */
#include <gtest/gtest.h>

#include "app/MomentShots.h"

namespace {

TEST(MomentShots, TheSettingNamesKnownMomentsOnce) {
    struct Case {
        const char* setting;
        std::vector<std::string> moments;
        const char* error;  // part of the message, or empty for none
    };
    // An absent or null list means none, and a repeated name keeps its first place: victory, hub,
    // victory gives victory, hub.
    const Case cases[] = {
        {R"({})", {}, ""},
        {R"({"moments": null})", {}, ""},
        {R"({"moments": ["victory", "hub", "victory"]})", {"victory", "hub"}, ""},
        {R"({"moments": ["hub", "bossfight"]})", {}, "\"bossfight\" is not a moment (moments: "},
        {R"({"moments": [3]})", {}, "3 is not a moment"},
        {R"({"moments": "hub"})", {}, "expected a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Starts filled to show that a successful read replaces the old contents, even with an
        // empty list.
        std::vector<std::string> moments{"stale"};
        std::string error;
        bool ok = MomentShots::FromSetting(Json::parse(c.setting), moments, error);
        EXPECT_EQ(ok, std::string(c.error).empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        if (ok) {
            EXPECT_EQ(moments, c.moments);
        }
    }
    std::string error;
    std::vector<std::string> all;
    ASSERT_TRUE(MomentShots::FromSetting(Json{{"moments", MomentShots::Names()}}, all, error));
    EXPECT_EQ(all, MomentShots::Names());
}

TEST(MomentShots, EachPictureIsWrittenBesideTheScreenshotPath) {
    // The moment goes before the extension. The dot in my.dir belongs to a directory, so that path
    // counts as having no extension and gets .png.
    const std::pair<const char*, const char*> cases[] = {
        {"out/540x960.png", "out/540x960-victory.png"},
        {"shot", "shot-victory.png"},
        {"my.dir/shot", "my.dir/shot-victory.png"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(MomentShots::PathFor(path, "victory"), expected);
}

}  // namespace
