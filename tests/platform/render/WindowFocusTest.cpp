// The window's focus and minimising as the engine hears them: a real SDL window on the
// offscreen driver, fed window events the way a desktop sends them.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/engine/Api.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The GL driver is unloaded when the window closes, leaving what it allocated on opening
// unreachable and unnamed; that is the driver's, not ours.
using DriverAllocations = __lsan::ScopedDisabler;
#else
struct DriverAllocations {};
#endif

namespace {

// Writes down what the engine tells components, in order.
class AppListener : public Component {
public:
    std::string heard;
    void OnApplicationFocus(bool focus) override { heard += focus ? "F" : "f"; }
    void OnApplicationPause(bool pause) override { heard += pause ? "P" : "p"; }
};

class WindowFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        WindowOptions o;
        o.vsync = false;
        o.fitDisplay = false;
        {
            [[maybe_unused]] DriverAllocations driver;
            window = Window::Open(o, error);
        }
        if (!window) GTEST_SKIP() << "no offscreen OpenGL window here: " << error;
        listener = engine.CreateEntity("Listener")->AddComponent<AppListener>();
        window->PumpEvents(engine);  // whatever the driver sent on opening
        listener->heard.clear();
    }
    void TearDown() override {
        window.reset();
        unsetenv("SDL_VIDEODRIVER");
    }
    void Send(Uint8 what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = what;
        SDL_PushEvent(&ev);
    }

    Engine engine;
    std::unique_ptr<Window> window;
    AppListener* listener = nullptr;
};

TEST_F(WindowFocusTest, FocusAndMinimisingPauseTheGameOnceUntilBothAreBack) {
    struct Case {
        const char* what;
        std::vector<Uint8> events;
        std::string heard;  // F/f focus gained/lost, P/p paused/resumed
        bool suspended;
    };
    const Case cases[] = {
        {"focus lost then back",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
         "fPFp",
         false},
        {"a repeated loss is one",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST},
         "fP",
         true},
        {"minimised while out of focus: still paused once restored",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         "fP",
         true},
        {"minimised and restored in focus",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
         "Pp",
         false},
        {"focus comes back before the restore",
         {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
          SDL_WINDOWEVENT_RESTORED},
         "PfFp",
         false},
        {"a gain with no loss says nothing", {SDL_WINDOWEVENT_FOCUS_GAINED}, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Uint8 e : c.events)
            Send(e);
        window->PumpEvents(engine);
        EXPECT_EQ(listener->heard, c.heard);
        EXPECT_EQ(window->suspended(), c.suspended);
        // Back to focused and shown for the next case.
        Send(SDL_WINDOWEVENT_FOCUS_GAINED);
        Send(SDL_WINDOWEVENT_RESTORED);
        window->PumpEvents(engine);
        ASSERT_FALSE(window->suspended());
        listener->heard.clear();
    }
}

// Closing saves what losing focus saves, once, even when focus had already gone.
TEST_F(WindowFocusTest, ClosingTellsTheGameFocusIsGoneOnce) {
    for (bool focusLostFirst : {false, true}) {
        SCOPED_TRACE(focusLostFirst ? "out of focus" : "in focus");
        Send(SDL_WINDOWEVENT_FOCUS_GAINED);
        window->PumpEvents(engine);
        listener->heard.clear();
        if (focusLostFirst) Send(SDL_WINDOWEVENT_FOCUS_LOST);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        window->PumpEvents(engine);
        EXPECT_TRUE(window->closeRequested());
        EXPECT_EQ(std::count(listener->heard.begin(), listener->heard.end(), 'f'), 1);
    }
}

TEST_F(WindowFocusTest, KeysHeldWhenFocusGoesAreReleased) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    SDL_PushEvent(&key);
    window->PumpEvents(engine);
    engine.RunFrames(1);  // queued input is handed on when a frame starts
    ASSERT_TRUE(Input::GetKey(KeyCode::W));
    Send(SDL_WINDOWEVENT_FOCUS_LOST);
    window->PumpEvents(engine);
    engine.RunFrames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

}  // namespace
