// The real binary draws the first tutorial room into a PNG; the test knows where the hero, the
// floor, an enemy and the HUD must be from the same scene run headless (camera pose, widget
// layout), so a wrong projection, a missing mesh or a misplaced label shows as wrong pixels.
// Both read a copy of the assets whose first room also holds a fixture enemy, its colour taken
// from its template.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "support/GameFixture.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

constexpr int kWidth = 540, kHeight = 960;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::array<int, 3> At(int x, int yFromTop) const {
        size_t i = (size_t(yFromTop) * size_t(width) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    // Share of the pixels in a box (pixels, y up) that pass the test.
    float Share(const Rect& box, const std::function<bool(int, int, int)>& test) const {
        int hits = 0, all = 0;
        for (int y = int(box.y); y < int(box.y + box.height); ++y)
            for (int x = int(box.x); x < int(box.x + box.width); ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                auto [r, g, b] = At(x, height - 1 - y);
                hits += test(r, g, b) ? 1 : 0;
                ++all;
            }
        return all ? float(hits) / float(all) : 0;
    }
};

bool Blue(int r, int g, int b) {
    return b > r + 50 && b > g + 30;
}
bool Green(int r, int g, int b) {
    return g > r + 15 && g > b + 15;
}
bool White(int r, int g, int b) {
    return r > 200 && g > 200 && b > 200;
}
bool Gold(int r, int g, int b) {
    return r > 190 && g > 150 && b < 120;
}
bool Dark(int r, int g, int b) {
    return r < 60 && g < 60 && b < 70;
}
// The same hue as `c` however it is lit: the channels in the same proportions.
std::function<bool(int, int, int)> Like(Color c) {
    return [c](int r, int g, int b) {
        float top = float(std::max({r, g, b, 1})), ctop = std::max({c.r, c.g, c.b, 1e-3f});
        return top > 60 && std::fabs(float(r) / top - c.r / ctop) < 0.2f &&
               std::fabs(float(g) / top - c.g / ctop) < 0.2f &&
               std::fabs(float(b) / top - c.b / ctop) < 0.2f;
    };
}

// A standing enemy in plain red: nothing else in the room is that colour.
constexpr const char* kEnemyTemplate = R"({
    "name": "ScreenshotEnemy", "tag": "enemy",
    "components": [
        {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.45, "height": 1.6,
         "center": [0, 0.8, 0]},
        {"type": "MeshRenderer", "mesh": "Capsule", "size": [0.9, 1.6, 0.9], "offset": [0, 0.8, 0],
         "material": {"color": "#d8402c"}}
    ]})";
const Vector3 kEnemyAt{2.5f, 0, -5};  // in the room, ahead of the hero and to the right

// The game's assets as links, with the fixture enemy's template and a first room that holds it.
void MakeAssets(const std::string& dir) {
    namespace fs = std::filesystem;
    const fs::path root = fs::absolute(AssetPaths::Root());
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        fs::path to = dir / fs::relative(e.path(), root);
        if (e.is_directory())
            fs::create_directories(to, ec);
        else
            fs::create_symlink(e.path(), to, ec);
        ASSERT_FALSE(ec) << to << ": " << ec.message();
    }
    fs::create_directories(dir + "/templates/screenshot");
    std::ofstream(dir + "/templates/screenshot/enemy.json") << kEnemyTemplate;
    std::string error;
    auto room = LoadJsonFile(AssetPaths::JsonFile("rooms/tutorial_1"), error);
    ASSERT_TRUE(room) << error;
    (*room)["children"].push_back({{"template", "templates/screenshot/enemy"},
                                   {"position", {kEnemyAt.x, kEnemyAt.y, kEnemyAt.z}}});
    fs::remove(dir + "/rooms/tutorial_1.json");
    std::ofstream(dir + "/rooms/tutorial_1.json") << room->dump(1);
}

// The command's output and errors, with its exit code appended when it failed.
std::string RunAndReport(const std::string& command) {
    CommandResult r = RunCommand(command + " 2>&1");
    if (r.code != 0) r.out += "\nexit code " + std::to_string(r.code);
    return r.out;
}

class ScreenshotTest : public GameFixture {
protected:
    // The same boot headless: the room, the camera's pose and the widgets' rectangles.
    void SetUp() override {
        savedRoot = AssetPaths::Root();
        ASSERT_NO_FATAL_FAILURE(MakeAssets(assets.path()));
        AssetPaths::SetRoot(assets.path());
        StartGame();
        ASSERT_TRUE(Boot());
        ASSERT_EQ(engine->activeSceneName(), "Game");
        engine->RunFrames(30);
    }
    void TearDown() override {
        GameFixture::TearDown();
        AssetPaths::SetRoot(savedRoot);
    }

    Picture Shoot(const std::string& launcher) {
        TempDir dir;
        std::string png = dir / "frame.png";
        // The GL driver is unloaded at exit, leaving allocations the leak checker of a sanitizer
        // build cannot name; the in-process tests check our own memory.
        std::string out =
            RunAndReport("ASAN_OPTIONS=detect_leaks=0 VIALCASTER_ASSETS=" + assets.path() + " " +
                         launcher + " " + VIALCASTER_BINARY + " --screenshot " + png +
                         " --frames 150 --window-size " + std::to_string(kWidth) + "x" +
                         std::to_string(kHeight) + " --data-dir " + (dir / "data"));
        Picture pic;
        int channels = 0;
        uint8_t* data = stbi_load(png.c_str(), &pic.width, &pic.height, &channels, 4);
        EXPECT_NE(data, nullptr) << out;
        if (!data) return pic;
        pic.rgba.assign(data, data + size_t(pic.width) * size_t(pic.height) * 4);
        stbi_image_free(data);
        EXPECT_EQ(out.find("exit code"), std::string::npos) << out;
        return pic;
    }

    // Where a world point lands in the picture, from the camera the game placed.
    Vector2 OnScreen(Vector3 world) {
        const Camera* cam = Camera::main();
        Mat4 view = Mat4::View(cam->transform().position(), cam->transform().rotation());
        Mat4 proj = Mat4::Perspective(cam->fieldOfView, float(kWidth) / kHeight, cam->nearClip,
                                      cam->farClip);
        return ProjectToScreen(proj * view, view, world, kWidth, kHeight).pixels;
    }
    Rect WidgetPixels(const std::string& parent, const std::string& name) {
        for (const auto& c : LayoutScreen(*engine, kWidth, kHeight))
            for (const auto& n : c.nodes) {
                Entity* p = n.entity->transform().parentEntity();
                if (n.entity->name == name && p && p->name == parent)
                    return c.space.ToPixels(n.rect);
            }
        ADD_FAILURE() << "no widget " << parent << "/" << name;
        return {};
    }

    void CheckTheFirstRoom(const Picture& pic) {
        ASSERT_EQ(pic.width, kWidth);
        ASSERT_EQ(pic.height, kHeight);
        ASSERT_NE(Camera::main(), nullptr);
        Entity* hero = engine->FindWithTag("Player");
        ASSERT_NE(hero, nullptr);
        Vector3 feet = hero->transform().position();
        auto enemies = engine->FindGameObjectsWithTag("enemy");
        ASSERT_EQ(enemies.size(), 1u);
        Vector3 enemyFeet = enemies[0]->transform().position();

        auto box = [](Vector2 c, float half) {
            return Rect{c.x - half, c.y - half, 2 * half, 2 * half};
        };
        // The hero's blue body below the hat's brim (the camera looks down on the hat).
        Vector2 body = OnScreen(feet + Vector3{0, 0.45f, 0});
        EXPECT_GT(pic.Share(box(body, 12), Blue), 0.8f) << "no hero at " << body.x << "," << body.y;
        // The enemy's body, in its template's colour, and that colour only where it stands.
        std::string error;
        auto tpl = LoadJsonFile(AssetPaths::JsonFile("templates/screenshot/enemy"), error);
        ASSERT_TRUE(tpl) << error;
        Color red;
        ReadContext ctx;
        ASSERT_TRUE(Codec<Color>::Read(red, (*tpl)["components"][1]["material"]["color"], ctx));
        Vector2 enemy = OnScreen(enemyFeet + Vector3{0, 0.8f, 0});
        EXPECT_GT(pic.Share(box(enemy, 8), Like(red)), 0.8f)
            << "no enemy at " << enemy.x << "," << enemy.y;
        EXPECT_LT(pic.Share(box(body, 12), Like(red)), 0.05f);
        // The floor on either side of the hero and ahead.
        for (Vector3 side : {Vector3{-1.8f, 0, 0}, Vector3{1.8f, 0, 0}, Vector3{0, 0, 4.5f}}) {
            Vector2 at = OnScreen(feet + side);
            EXPECT_GT(pic.Share(box(at, 10), Green), 0.9f) << "no floor at " << at.x << "," << at.y;
        }
        // The experience bar's label, centred over the dark bar ("Level 1" is about 60 pixels
        // wide here), and the gold counter's "0" at the left of its box.
        Rect label = WidgetPixels("ExperienceBar", "Label");
        Rect middle{label.center().x - 40, label.y, 80, label.height};
        EXPECT_GT(pic.Share(middle, White), 0.03f) << "no label text in the experience bar";
        EXPECT_LT(pic.Share(middle, White), 0.5f);
        EXPECT_GT(pic.Share(label, Dark), 0.5f) << "no bar behind the label";
        Rect gold = WidgetPixels("HUD", "Gold");
        EXPECT_GT(pic.Share({gold.x, gold.y, 24, gold.height}, Gold), 0.04f) << "no gold counter";
        // Nothing gold where the counter is not.
        EXPECT_LT(pic.Share({gold.x, gold.y - 300, gold.width, gold.height}, Gold), 0.01f);
    }

    TempDir assets;
    std::string savedRoot;
};

TEST_F(ScreenshotTest, TheOffscreenDriverDrawsTheFirstRoomWithNoDisplay) {
    Picture pic = Shoot("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
    CheckTheFirstRoom(pic);
}

TEST_F(ScreenshotTest, ARealWindowUnderAVirtualDisplayDrawsTheSame) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the window path is "
                        "not checked";
    Picture pic = Shoot("env -u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 1280x1024x24'");
    CheckTheFirstRoom(pic);
}

}  // namespace

namespace {

// With nowhere to open a window the game says how to play without one instead of failing
// somewhere inside the video driver.
TEST(WindowLaunch, WithNoDisplayTheGameSaysHowToRunHeadless) {
    TempDir dir;
    std::string out =
        RunAndReport("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                     std::string(VIALCASTER_BINARY) + " --data-dir " + (dir / "data"));
    EXPECT_NE(out.find("no display found"), std::string::npos) << out;
    EXPECT_NE(out.find("vialcaster --headless"), std::string::npos) << out;
    EXPECT_NE(out.find("exit code 1"), std::string::npos) << out;
}

}  // namespace
