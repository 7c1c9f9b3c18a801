// A picture that arrives at run time (a profile picture) is drawn from a texture of its own,
// in its place among the widgets, on the offscreen GL driver.

#include <gtest/gtest.h>

#include <array>

#include "platform/render/Renderer.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/Widgets.h"
#include "support/WindowGame.h"

namespace {

// Left half red, right half blue.
std::shared_ptr<const ImagePixels> Halves(int w, int h) {
    auto p = std::make_shared<ImagePixels>();
    p->width = w;
    p->height = h;
    p->rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* px = &p->rgba[(size_t(y) * w + x) * 4];
            px[0] = x < w / 2 ? 230 : 20;
            px[2] = x < w / 2 ? 20 : 230;
            px[1] = 20;
            px[3] = 255;
        }
    return p;
}

class UiPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = OpenOffscreenWindow(error);
        if (!window) GTEST_SKIP() << "no offscreen OpenGL window here: " << error;
        renderer = engine.AddSystem(CreateRenderer(*window, error));
        ASSERT_NE(renderer, nullptr) << error;
        canvas = engine.CreateEntity("Canvas");
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override {
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
        unsetenv("SDL_VIDEODRIVER");
    }
    // A widget at canvas units; the 540 x 960 window shows the 1080 x 1920 canvas at half size.
    Image* Widget(const char* name, Rect r, Color c) {
        Entity* e = engine.CreateEntity(name, canvas);
        auto* rt = e->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->size = {r.width, r.height};
        auto* img = e->AddComponent<Image>();
        img->color = c;
        return img;
    }
    void Frame() {
        window->PumpEvents(engine);
        {
            // The driver keeps what it compiles for the draws.
            [[maybe_unused]] WindowDriverAllocations driver;
            engine.Frame(1.0f / 60);
        }
        ASSERT_TRUE(window->ReadPixels(rgba, w, h));
    }
    // The colour at window pixels, y up.
    std::array<int, 3> At(int x, int y) const {
        size_t i = (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }

    std::unique_ptr<Window> window;  // outlives the engine, whose renderer holds GL objects
    Engine engine;
    RenderSystem* renderer = nullptr;
    Entity* canvas = nullptr;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
};

constexpr std::array<int, 3> kRed{230, 20, 20}, kBlue{20, 20, 230}, kGrey{128, 128, 128};

void ExpectNear(std::array<int, 3> got, std::array<int, 3> want, const char* where) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[k], 12) << where << " channel " << k;
}

}  // namespace

TEST_F(UiPictureTest, APictureIsUploadedOnceDrawnInItsPlaceAndReleasedWithItsWidgetOrPicture) {
    // Pixels (100, 400) to (300, 600); a 64 x 32 picture is cut from its middle to fill them.
    Image* photo = Widget("Photo", {200, 800, 400, 400}, Color::white());
    photo->pixels = Halves(64, 32);
    Frame();
    EXPECT_EQ(renderer->stats().pictureTextures, 1);
    EXPECT_EQ(renderer->stats().pictureUploads, 1);
    ExpectNear(At(130, 500), kRed, "left");
    ExpectNear(At(270, 500), kBlue, "right");
    Frame();
    EXPECT_EQ(renderer->stats().pictureUploads, 0);

    // A panel made after it is drawn over it, as a dialog over a row is.
    Image* over = Widget("Over", {160, 800, 100, 400}, {0.5f, 0.5f, 0.5f, 1});
    Frame();
    ExpectNear(At(115, 500), kGrey, "under the panel");
    ExpectNear(At(270, 500), kBlue, "beside the panel");
    engine.Destroy(&over->entity());

    // Another picture replaces the texture; the widget's going releases it.
    photo->pixels = Halves(8, 8);
    Frame();
    EXPECT_EQ(renderer->stats().pictureTextures, 1);
    EXPECT_EQ(renderer->stats().pictureUploads, 1);
    ExpectNear(At(130, 500), kRed, "the new picture");
    engine.Destroy(&photo->entity());
    Frame();
    Frame();
    EXPECT_EQ(renderer->stats().pictureTextures, 0);
}

TEST_F(UiPictureTest, APictureWhosePixelsDoNotAddUpLeavesTheWidgetAsDesigned) {
    Image* photo = Widget("Photo", {200, 800, 400, 400}, {0.5f, 0.5f, 0.5f, 1});
    auto bad = std::make_shared<ImagePixels>(*Halves(16, 16));
    bad->rgba.resize(bad->rgba.size() / 2);
    photo->pixels = bad;
    Frame();
    EXPECT_EQ(renderer->stats().pictureTextures, 0);
    ExpectNear(At(200, 500), kGrey, "the widget's own colour");
}
