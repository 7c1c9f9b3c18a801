// Widgets on the offscreen GL driver: a picture that arrives at run time (a profile picture)
// is drawn from a texture of its own, in its place among the widgets; panels and labels drawn
// in different batches still cover one another in the order they were made; a scroll list
// shows only what is inside it.

#include <gtest/gtest.h>

#include <array>

#include "platform/render/Renderer.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/ScrollList.h"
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

class UiPictureTest : public OffscreenDrawing {
protected:
    void SetUp() override {
        OffscreenDrawing::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        canvas = engine.CreateEntity("Canvas");
        canvas->AddComponent<Canvas>();
    }
    // A widget at canvas units; the 540 x 960 window shows the 1080 x 1920 canvas at half size.
    Image* Widget(const char* name, Rect r, Color c, Entity* parent = nullptr) {
        Entity* e = engine.CreateEntity(name, parent ? parent : canvas);
        auto* rt = e->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->anchoredPosition = {r.x, r.y};
        rt->size = {r.width, r.height};
        auto* img = e->AddComponent<Image>();
        img->color = c;
        return img;
    }
    Entity* canvas = nullptr;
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

TEST_F(UiPictureTest, ALabelBetweenTwoPanelsIsCoveredByTheOneMadeAfterIt) {
    Widget("Under", {100, 100, 800, 400}, {0.5f, 0.5f, 0.5f, 1});
    Entity* label = engine.CreateEntity("Label", canvas);
    auto* rt = label->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {200, 200};
    rt->size = {600, 200};
    auto* text = label->AddComponent<Text>();
    text->text = "WWWW";
    text->fontSize = 150;
    text->color = Color::white();
    // Pixels (110, 110) to (390, 190) hold the label.
    auto whiteInLabel = [&] {
        int n = 0;
        for (int y = 110; y < 190; y += 2)
            for (int x = 110; x < 390; x += 2)
                if (At(x, y)[0] > 200 && At(x, y)[2] > 200) ++n;
        return n;
    };
    Frame();
    ASSERT_GT(whiteInLabel(), 50) << "the label shows over the panel under it";

    Widget("Over", {200, 200, 600, 200}, {230 / 255.0f, 20 / 255.0f, 20 / 255.0f, 1});
    Frame();
    EXPECT_EQ(whiteInLabel(), 0) << "the panel made after the label hides it";
    ExpectNear(At(250, 150), kRed, "the panel over the label");
    ExpectNear(At(420, 220), kGrey, "the panel under both");
}

TEST_F(UiPictureTest, AScrollListShowsOnlyThePartsOfItsRowsInsideIt) {
    TemplateLibrary::Get().Define("test/tall_row", Json::parse(R"({"name": "Row", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        {"type": "Image", "color": [0.9, 0.1, 0.1, 1]}],
      "children": [{"name": "Label", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        {"type": "Text", "text": "WWWW", "fontSize": 150}]}]})"));
    // The list's pixels are (50, 500) to (350, 700); its second row starts at 545 and would
    // reach down to 395.
    Image* box = Widget("List", {100, 1000, 600, 400}, {0.1f, 0.1f, 0.6f, 1});
    auto* list = box->entity().AddComponent<ScrollList>();
    list->rowTemplate = "test/tall_row";
    list->rowHeight = 300;
    list->spacing = 10;
    ASSERT_NE(list->AddRow(), nullptr);
    ASSERT_NE(list->AddRow(), nullptr);
    Frame();
    ExpectNear(At(60, 520), {230, 26, 26}, "the second row inside the list");
    int outside = 0;
    for (int y = 396; y < 498; y += 2)
        for (int x = 50; x < 350; x += 2)
            if (At(x, y)[0] > 60) ++outside;
    EXPECT_EQ(outside, 0) << "nothing of a row, panel or label, below the list's edge";
}
