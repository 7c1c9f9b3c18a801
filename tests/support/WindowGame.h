#pragma once
// The real game on an in-memory store, in a real SDL window on the offscreen driver, fed the
// events a desktop sends: mouse clicks and keys pushed with SDL_PushEvent go through the
// window's event handling, the input queue and the hit test, as a person's do.

#include <SDL.h>

#include <array>

#include "core/AppManager.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/Widgets.h"
#include "support/GameFixture.h"
#include "ui/GUI_LevelUpSkills.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
using WindowDriverAllocations = __lsan::ScopedDisabler;  // the GL driver's, not ours
#else
struct WindowDriverAllocations {};
#endif

// A 540 x 960 window on the offscreen driver; null with the reason in `error`.
inline std::unique_ptr<Window> OpenOffscreenWindow(std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowOptions o;
    o.vsync = false;
    o.fitDisplay = false;
    [[maybe_unused]] WindowDriverAllocations driver;
    return Window::Open(o, error);
}

// The renderer in that window; its shaders are compiled by the driver, whose allocations are
// the driver's.
inline std::unique_ptr<RenderSystem> CreateRenderer(Window& window, std::string& error) {
    [[maybe_unused]] WindowDriverAllocations driver;
    return RenderSystem::Create(window, error);
}

// A bare engine drawing into such a window, for tests that read back what it drew.
class OffscreenDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        window = OpenOffscreenWindow(error);
        if (!window) GTEST_SKIP() << "no offscreen OpenGL window here: " << error;
        renderer = engine.AddSystem(CreateRenderer(*window, error));
        ASSERT_NE(renderer, nullptr) << error;
    }
    void TearDown() override {
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
        unsetenv("SDL_VIDEODRIVER");
    }
    // One frame, then its pixels in `rgba` (rows from the bottom).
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
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
};

class WindowGame : public GameFixture {
protected:
    void SetUp() override {
        std::string error;
        window = OpenOffscreenWindow(error);
        if (!window) GTEST_SKIP() << "no offscreen OpenGL window here: " << error;
    }
    void TearDown() override {
        GameFixture::TearDown();
        window.reset();
        ScreenSpace::SetSize(ScreenSpace::kReferenceSize);
        unsetenv("SDL_VIDEODRIVER");
    }

    // One frame as the game runs it in a window.
    void Step() {
        window->PumpEvents(*engine);
        engine->Frame(1.0f / 60);
    }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i)
            Step();
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    // A fresh game (any earlier one ends), booted; the login offer is answered `answer` (empty:
    // it waits for a click).
    void Fresh(const std::string& answer = "No") {
        if (engine) GameFixture::TearDown();
        store = MakeMemorySettingsStore();
        StartGame(answer);
        engine->LoadSceneNow("Boot");
    }

    // A left click, down and up a frame apart, at window pixels with y up. The offscreen
    // window's drawing surface is its size.
    void Click(Vector2 pixels) {
        PushMouse(SDL_MOUSEBUTTONDOWN, pixels);
        Step();
        PushMouse(SDL_MOUSEBUTTONUP, pixels);
        Step();
    }
    bool ClickButton(const Entity& widget) {
        std::optional<Rect> r = ScreenSpace::DrawnRect(widget);
        if (!r) return false;
        Click(r->center());
        return true;
    }
    void PushMouse(Uint32 type, Vector2 pixels) {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.button.clicks = 1;
        ev.button.x = int(pixels.x);
        ev.button.y = window->height() - int(pixels.y);
        SDL_PushEvent(&ev);
    }
    // A key pressed and let go, a frame apart.
    void Key(SDL_Scancode key) {
        PushKey(SDL_KEYDOWN, key);
        Step();
        PushKey(SDL_KEYUP, key);
        Step();
    }
    void PushKey(Uint32 type, SDL_Scancode key) {
        SDL_Event ev{};
        ev.type = type;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        ev.key.keysym.scancode = key;
        SDL_PushEvent(&ev);
    }
    void PushPad(Uint32 type, SDL_GameControllerButton button) {
        SDL_Event ev{};
        ev.type = type;
        ev.cbutton.button = Uint8(button);
        ev.cbutton.state = type == SDL_CONTROLLERBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&ev);
    }

    // A run's first room with the tutorial done, its first skill picked with a click; the name
    // of that skill.
    std::string StartRun() {
        if (engine) GameFixture::TearDown();
        store = MakeMemorySettingsStore();
        store->SetString("istutorialcleared", "true");
        StartGame("No");
        engine->LoadSceneNow("Boot");
        EXPECT_TRUE(StepUntil([&] { return engine->activeSceneName() == "Menu"; }, 600));
        engine->LoadSceneNow("Game");
        GUI_LevelUpSkills* choice = nullptr;
        bool shown = StepUntil(
            [&] {
                choice = engine->FindObjectOfType<GUI_LevelUpSkills>();
                return choice && choice->isOpen() && choice->skills[0] &&
                       ScreenSpace::DrawnRect(choice->skills[0]->entity());
            },
            600);
        EXPECT_TRUE(shown);
        if (!shown) return "";
        Steps(30);  // its pop settles
        std::string skill = choice->skills[0]->currentSkill.skillName;
        ClickButton(choice->skills[0]->entity());
        EXPECT_TRUE(StepUntil([&] { return !AppManager::isGamePaused; }, 300));
        Steps(30);
        return skill;
    }

    std::unique_ptr<Window> window;
};
