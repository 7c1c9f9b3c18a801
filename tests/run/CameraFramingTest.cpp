// The bot plays at the three window shapes we check; in every frame of a fight the hero is
// whole on screen below the HUD, and so is every live enemy close enough to reach it.

#include <gtest/gtest.h>

#include "app/AutoplayBot.h"
#include "enemies/Enemy_Health.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "run/LevelManager.h"
#include "run/LevelRoom.h"
#include "support/GameFixture.h"

namespace {

// Starts inside out, with the minimum above the maximum, so the first point added sets all four
// edges.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    bool behind = false;
};

// Window pixels of a world box, through the camera as the renderer draws it.
Box OnScreen(const Bounds& b, Vector2 screen) {
    Camera* cam = Camera::main();
    const Transform& t = cam->transform();
    Mat4 view = Mat4::View(t.position(), t.rotation());
    Mat4 proj =
        Mat4::Perspective(cam->fieldOfView, screen.x / screen.y, cam->nearClip, cam->farClip);
    Box box;
    // The three low bits of i pick the minimum or maximum on x, y and z: i = 5 is binary 101 and
    // gives max x, min y, max z. All eight corners are needed, since under perspective the outline
    // can be set by a different corner on each side.
    for (int i = 0; i < 8; ++i) {
        Vector3 p{i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z};
        ScreenPoint sp = ProjectToScreen(proj * view, view, p, screen.x, screen.y);
        // A point at or behind the camera has no meaningful pixel position, so the flag makes the
        // box fail whatever its edges say.
        if (sp.depth <= 0) box.behind = true;
        box.x0 = std::min(box.x0, sp.pixels.x), box.x1 = std::max(box.x1, sp.pixels.x);
        box.y0 = std::min(box.y0, sp.pixels.y), box.y1 = std::max(box.y1, sp.pixels.y);
    }
    return box;
}

// Prefers the first solid collider, because a trigger may be much larger than the visible body.
// Falls back to the first trigger, and returns null when the entity has no collider.
const Collider* Body(const Entity& e) {
    const Collider* any = nullptr;
    for (const Collider* c : e.GetComponentsInChildren<Collider>()) {
        if (!c->isTrigger) return c;
        if (!any) any = c;
    }
    return any;
}

// The lowest edge, window pixels from the bottom, of what the screen's layers draw in the top
// band of the screen: bars, counters, the room number, the pause button.
float HudBottom(const Engine& engine, Vector2 screen) {
    // Starts at the top edge, so a screen without a HUD leaves its whole height to play.
    float bottom = screen.y;
    for (const CanvasLayout& c : LayoutScreen(engine, screen.x, screen.y))
        for (const UiNode& n : c.nodes) {
            Rect px = c.space.ToPixels(n.rect);
            bool shows = n.entity->GetComponent<Text>() || n.entity->GetComponent<Slider>() ||
                         n.entity->GetComponent<Button>();
            if (auto* img = n.entity->GetComponent<Image>(); img && img->color.a > 0.05f)
                shows = true;
            // Whole-screen layers (flash, dimmers) and the joystick's area are not the HUD.
            if (!shows || px.height > screen.y * 0.5f) continue;
            // Counts elements whose lower edge lies in the top 35 percent. On a 960-pixel-high
            // screen that means from 624 up, and elements taller than 480 have already been
            // skipped.
            if (px.y >= screen.y * 0.65f) bottom = std::min(bottom, px.y);
        }
    return bottom;
}

class CameraFramingTest : public GameFixture {};

TEST_F(CameraFramingTest, HeroAndEnemiesInReachStayInThePlayAreaAtEveryScreenShape) {
    const Vector2 sizes[] = {{540, 960}, {390, 844}, {1280, 720}};
    for (Vector2 screen : sizes) {
        SCOPED_TRACE(std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y)));
        store->SetString("istutorialcleared", "true");
        StartGame("");
        BotSettings settings;
        settings.runs = 1;
        engine->AddSystem(std::make_unique<AutoplayBot>(settings, 7, [](const Json&) {}));
        // Set before Boot so that the game starts up at the shape under test.
        ScreenSpace::SetSize(screen);
        ASSERT_TRUE(Boot());

        int framesChecked = 0, enemiesChecked = 0, failures = 0;
        LevelRoom* room = nullptr;
        float hudBottom = screen.y;
        // At most 6000 frames, 100 seconds at 60 a second; five failures end the loop early to
        // keep the output readable.
        for (int frame = 0; frame < 60 * 100 && failures < 5; ++frame) {
            engine->RunFrames(1);
            LevelManager* lm = LevelManager::instance;
            Entity* hero = engine->FindWithTag("Player");
            Camera* cam = Camera::main();
            // Skips loading, moments without a hero and paused frames, so they do not count
            // towards the minimum of frames checked.
            if (!lm || !hero || !cam || !lm->currentLevelRoom() || Time::timeScale() == 0) continue;
            auto* framing = cam->GetComponent<LevelCamera>();
            ASSERT_NE(framing, nullptr);
            // The HUD is laid out once per room, not every frame, as its edge is taken to hold for
            // the whole room.
            if (lm->currentLevelRoom() != room) {
                room = lm->currentLevelRoom();
                hudBottom = HudBottom(*engine, screen);
            }
            const Collider* heroBody = Body(*hero);
            ASSERT_NE(heroBody, nullptr);
            Box b = OnScreen(heroBody->bounds(), screen);
            ++framesChecked;
            // Allows one pixel for rounding. Pixel y grows upwards, so the upper limit is the
            // HUD's lower edge.
            auto inPlay = [&](const Box& k) {
                return !k.behind && k.x0 >= -1 && k.x1 <= screen.x + 1 && k.y0 >= -1 &&
                       k.y1 <= hudBottom + 1;
            };
            if (!inPlay(b)) {
                ++failures;
                ADD_FAILURE() << "frame " << frame << ": the hero spans x " << b.x0 << ".." << b.x1
                              << ", y " << b.y0 << ".." << b.y1 << " below a HUD at " << hudBottom;
            }
            Vector3 h = hero->transform().position();
            for (const Ref<Entity>& e : lm->enemiesList) {
                if (!e || !e->activeInHierarchy()) continue;
                auto* health = e->GetComponent<Enemy_Health>();
                // An enemy at zero health may still be in the list and is skipped; one without a
                // health component is still checked.
                if (health && health->currentHealth <= 0) continue;
                Vector3 d = e->transform().position() - h;
                // Distance is measured on the ground plane, so a difference in height does not
                // take an enemy out of reach.
                if (Vector2{d.x, d.z}.magnitude() > framing->frameReach) continue;
                const Collider* body = Body(*e);
                if (!body) continue;
                ++enemiesChecked;
                Box k = OnScreen(body->bounds(), screen);
                if (!inPlay(k)) {
                    ++failures;
                    ADD_FAILURE() << "frame " << frame << " cam " << cam->transform().position().x
                                  << "," << cam->transform().position().y << ","
                                  << cam->transform().position().z << " hero " << h.x << "," << h.z
                                  << " foe " << e->transform().position().x << ","
                                  << e->transform().position().z << ": " << e->name << " spans x "
                                  << k.x0 << ".." << k.x1 << ", y " << k.y0 << ".." << k.y1
                                  << " below a HUD at " << hudBottom;
                }
            }
        }
        // Guards against passing on too little evidence. The first minimum is 20 seconds of
        // frames; the second counts each enemy in each frame, so two enemies over 300 frames reach
        // 600.
        EXPECT_GT(framesChecked, 60 * 20) << "the bot spent too little time in rooms";
        EXPECT_GT(enemiesChecked, 60 * 10) << "too few fights to judge the framing";
        // Called by hand to close this game before the next shape starts its own. The framework
        // calls it again after the body, so it must bear being repeated.
        TearDown();
    }
    // The screen size is global and would otherwise carry over into later tests.
    ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
}

}  // namespace
