// A collected pickup's icon flies on screen from where the pickup is drawn to its counter, in
// the units of the canvas it is on, and lands when it always did.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/render/Camera.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "player/Pickup.h"

namespace {

struct Anchor {
    Vector2 anchorMin, anchorMax, pivot, position, size;
};
// The gold counter and the experience bar of the game's display.
const Anchor kGold{{0, 1}, {0, 1}, {0, 1}, {116, -36}, {300, 70}};
const Anchor kExpBar{{0, 1}, {1, 1}, {0.5f, 1}, {0, -146}, {-72, 58}};

// Distance at which a camera with a 60 degree lens sees the top edge one unit up.
const float kTan30 = std::tan(30 * kDeg2Rad);

struct Case {
    const char* what;
    Vector2 screen;  // window pixels
    Vector3 cameraAt, cameraLooksAt;
    Vector3 world;  // the pickup
    Anchor anchor;
    LerpType type;
    float duration;
    Vector2 wantStart, wantEnd;  // canvas units
};

// The frame the flight lands on, counted as the flight always counted it.
int LandingFrame(LerpType type, float duration) {
    float end = type == LerpType::LerpEaseOut ? 0.9f : 1.0f;
    float lerp = 0;
    int frames = 0;
    while (lerp < end) {
        lerp = Mathf::Clamp01(lerp + (1.0f / 60.0f) / duration);
        ++frames;
    }
    return frames;
}

// The main camera at a point, looking at another.
void PlaceCamera(Engine& engine, Vector3 at, Vector3 looksAt, float fieldOfView) {
    Entity* cam = engine.CreateEntity("MainCamera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->fieldOfView = fieldOfView;
    cam->transform().SetPosition(at);
    cam->transform().SetRotation(Quaternion::LookRotation(looksAt - at));
}

// A counter laid out as the display lays it out, on a canvas of its own.
Entity* PlaceCounter(Engine& engine, const Anchor& anchor) {
    Entity* hud = engine.CreateEntity("Canvas");
    hud->AddComponent<Canvas>();
    Entity* counter = engine.CreateEntity("Counter", hud);
    auto* rt = counter->AddComponent<RectTransform>();
    rt->anchorMin = anchor.anchorMin;
    rt->anchorMax = anchor.anchorMax;
    rt->pivot = anchor.pivot;
    rt->anchoredPosition = anchor.position;
    rt->size = anchor.size;
    return counter;
}

class FlyIconTest : public ::testing::Test {
protected:
    void TearDown() override { ScreenSpace::SetSize(ScreenSpace::kReferenceSize); }

    // Where the icon is drawn, in canvas units; none when it is not a widget on a canvas.
    std::optional<Vector2> Drawn(Engine& engine, Entity* icon, Vector2 screen) {
        for (const CanvasLayout& c : LayoutScreen(engine, screen.x, screen.y))
            for (const UiNode& n : c.nodes)
                if (n.entity == icon) return n.rect.center();
        return std::nullopt;
    }
};

void ExpectAt(std::optional<Vector2> p, Vector2 want, float tolerance, const char* what,
              const char* when) {
    ASSERT_TRUE(p.has_value()) << what << ", " << when << ": the icon is not drawn on a canvas";
    EXPECT_NEAR(p->x, want.x, tolerance) << what << ", " << when;
    EXPECT_NEAR(p->y, want.y, tolerance) << what << ", " << when;
}

TEST_F(FlyIconTest, FliesFromThePickupOnScreenToItsCounterAndLandsOnTime) {
    const Vector3 origin{0, 0, 0}, ahead{0, 0, 10};
    // The game's camera: above and behind the hero, looking down at it.
    const Vector3 gameCamera{0, 10, -8.4f};
    const float landscapeScale = 0.9f;  // 1080 pixels show 1200 units of the 1920
    const Case cases[] = {
        {"gold, straight ahead on the reference screen",
         {1080, 1920},
         origin,
         ahead,
         ahead,
         kGold,
         LerpType::LerpEaseOut,
         0.5f,
         {540, 960},
         {266, 1849}},
        {"experience from the top edge to the bar",
         {1080, 1920},
         origin,
         ahead,
         {0, 10 * kTan30, 10},
         kExpBar,
         LerpType::LerpEaseOut,
         0.125f,
         {540, 1920},
         {540, 1745}},
        {"a smaller window keeps canvas units",
         {720, 1280},
         origin,
         ahead,
         {10 * kTan30 * 1080 / 1920, 0, 10},
         kGold,
         LerpType::LerpEaseOut,
         0.5f,
         {1080, 960},
         {266, 1849}},
        {"a landscape window shows a wider, shorter canvas, its HUD in the middle column",
         {1920, 1080},
         origin,
         ahead,
         ahead,
         kGold,
         LerpType::LerpEaseOut,
         0.5f,
         {960 / landscapeScale, 540 / landscapeScale},
         {266 + (1920 / landscapeScale - 1080) / 2, 1080 / landscapeScale - 71}},
        {"the tilted game camera sees the hero at the centre",
         {1080, 1920},
         gameCamera,
         origin,
         origin,
         kGold,
         LerpType::LerpEaseOut,
         0.5f,
         {540, 960},
         {266, 1849}},
        {"an element orb arcs over a second",
         {1080, 1920},
         origin,
         ahead,
         ahead,
         kExpBar,
         LerpType::Slerp,
         1.0f,
         {540, 960},
         {540, 1745}},
        {"behind the camera it starts on its counter",
         {1080, 1920},
         origin,
         ahead,
         {0, 0, -10},
         kGold,
         LerpType::LerpEaseOut,
         0.5f,
         {266, 1849},
         {266, 1849}},
    };
    for (const Case& c : cases) {
        Engine engine;
        ScreenSpace::SetSize(c.screen);
        PlaceCamera(engine, c.cameraAt, c.cameraLooksAt, 60);
        Entity* counter = PlaceCounter(engine, c.anchor);
        Entity* misc = engine.CreateEntity("CanvasMisc");
        misc->AddComponent<Canvas>()->sortOrder = 5;

        Entity* icon = engine.CreateEntity("Icon", misc);
        icon->AddComponent<Image>();
        auto* lerp = icon->AddComponent<LerpToPosition2D>();
        Ref<Entity> iconRef = icon;
        int landings = 0, landedOn = -1, frame = 0;
        std::optional<Vector2> atLanding;
        lerp->DoActivateOnScreen(c.world, counter, c.type, c.duration, [&] {
            ++landings;
            landedOn = frame;
            atLanding = Drawn(engine, iconRef.get(), c.screen);
        });
        ExpectAt(Drawn(engine, icon, c.screen), c.wantStart, 0.5f, c.what, "at the start");

        const int landing = LandingFrame(c.type, c.duration);
        std::optional<Vector2> middle;
        for (frame = 1; frame <= landing + 30 && iconRef; ++frame) {
            engine.RunFrames(1);
            if (frame == landing / 2 && iconRef) middle = Drawn(engine, iconRef.get(), c.screen);
        }
        EXPECT_EQ(landings, 1) << c.what;
        EXPECT_EQ(landedOn, landing) << c.what;
        EXPECT_FALSE(iconRef) << c.what << ": the icon stays after landing";
        ExpectAt(atLanding, c.wantEnd, 1.0f, c.what, "on landing");

        // Halfway it is well clear of both ends: on the line for a straight flight, at a
        // length between the ends' for the arc.
        ASSERT_TRUE(middle.has_value()) << c.what;
        Vector2 a = c.wantStart, b = c.wantEnd, m = *middle;
        float span = (b - a).magnitude();
        if (span < 1) {
            ExpectAt(middle, a, 0.5f, c.what, "halfway");
            continue;
        }
        EXPECT_GT((m - a).magnitude(), 0.05f * span) << c.what;
        EXPECT_GT((m - b).magnitude(), 0.01f * span) << c.what;
        if (c.type == LerpType::Slerp) {
            float len = m.magnitude();
            EXPECT_GT(len, std::min(a.magnitude(), b.magnitude())) << c.what;
            EXPECT_LT(len, std::max(a.magnitude(), b.magnitude())) << c.what;
        } else {
            Vector2 d = (b - a) / span;
            float off = std::fabs((m - a).x * d.y - (m - a).y * d.x);
            EXPECT_LT(off, 0.5f) << c.what << ": off the line by " << off;
        }
    }
}

}  // namespace

// An effect of a counter plays in the world where the counter is drawn: the point projects back
// onto the counter's centre, at the asked distance from the camera.
TEST(CounterEffectTest, PlaysInFrontOfTheCameraWhereTheCounterIsDrawn) {
    struct Look {
        const char* what;
        Vector2 screen;
        Vector3 cameraAt, looksAt;
        Anchor anchor;
    };
    const Look looks[] = {
        {"straight ahead, gold counter", {1080, 1920}, {0, 0, 0}, {0, 0, 10}, kGold},
        {"the game's tilted camera, experience bar", {720, 1280}, {0, 10, -8}, {0, 0, 0}, kExpBar},
        {"landscape window", {1920, 1080}, {3, 10, -8}, {3, 0, 0}, kGold},
    };
    for (const Look& l : looks) {
        Engine engine;
        ScreenSpace::SetSize(l.screen);
        PlaceCamera(engine, l.cameraAt, l.looksAt, 55);
        Entity* counter = PlaceCounter(engine, l.anchor);
        const Canvas* canvas = ScreenSpace::CanvasOf(*counter);

        Vector3 at = CounterEffectPoint(*counter);
        EXPECT_NEAR((at - l.cameraAt).magnitude(), 3.0f, 1e-3f) << l.what;
        auto back = ScreenSpace::WorldToCanvas(at, canvas);
        auto centre = ScreenSpace::WidgetCenterOn(*counter, canvas);
        ASSERT_TRUE(back && centre) << l.what;
        EXPECT_NEAR(back->x, centre->x, 0.5f) << l.what;
        EXPECT_NEAR(back->y, centre->y, 0.5f) << l.what;
    }
    ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
}
