/*
 * Owns the SDL window, its OpenGL context and the open gamepads, and turns SDL events into the
 * engine's input queue. Open builds it all or returns null with an error text. After that a frame
 * runs PumpEvents, drawing, then Present, which swaps, sleeps to the frame cap and measures the
 * frame. Focus and minimise events meet in one paused flag that the engine is told about and
 * WaitWhileSuspended reads. Positions handed to input are in drawable pixels with y up, whereas
 * SDL's are in window units with y down.
 */
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/input/Input.h"
#include "platform/render/DisplayWatch.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ScreenSpace.h"
#include "platform/ui/UiInput.h"

namespace {

// Matches scancodes, which are physical key positions, so W, A, S and D stay in the same place on
// any keyboard layout. Keys without a case give nullopt and are never queued.
std::optional<KeyCode> KeyFor(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_Q:
            return KeyCode::Q;
        case SDL_SCANCODE_Z:
            return KeyCode::Z;
        case SDL_SCANCODE_X:
            return KeyCode::X;
        case SDL_SCANCODE_C:
            return KeyCode::C;
        case SDL_SCANCODE_SPACE:
            return KeyCode::Space;
        case SDL_SCANCODE_ESCAPE:
            return KeyCode::Escape;
        case SDL_SCANCODE_F11:
            return KeyCode::F11;
        case SDL_SCANCODE_W:
            return KeyCode::W;
        case SDL_SCANCODE_A:
            return KeyCode::A;
        case SDL_SCANCODE_S:
            return KeyCode::S;
        case SDL_SCANCODE_D:
            return KeyCode::D;
        case SDL_SCANCODE_UP:
            return KeyCode::Up;
        case SDL_SCANCODE_DOWN:
            return KeyCode::Down;
        case SDL_SCANCODE_LEFT:
            return KeyCode::Left;
        case SDL_SCANCODE_RIGHT:
            return KeyCode::Right;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return KeyCode::Return;
        default:
            return std::nullopt;
    }
}

// Buttons are mapped onto keyboard keys, so code that reads keys needs no gamepad handling: A acts
// as Space, Start and Back as Escape.
std::optional<KeyCode> KeyFor(SDL_GameControllerButton b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return KeyCode::Space;
        case SDL_CONTROLLER_BUTTON_START:
        case SDL_CONTROLLER_BUTTON_BACK:
            return KeyCode::Escape;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return KeyCode::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return KeyCode::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return KeyCode::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return KeyCode::Right;
        default:
            return std::nullopt;
    }
}

// A resting stick reads a little off centre.
float StickAxis(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    float v = float(SDL_GameControllerGetAxis(pad, axis)) / 32767.0f;
    // Readings within 15% of centre become exactly 0, so a raw 3000 (about 0.09) is dropped while
    // 16384 gives about 0.5. The clamp is for the far negative end, where -32768 / 32767 falls
    // just below -1.
    return std::fabs(v) < 0.15f ? 0.0f : Mathf::Clamp(v, -1.0f, 1.0f);
}

}  // namespace

// The window's state, kept between calls. The SDL handles stay null until Open fills them in,
// which lets the destructor clean up after an Open that stopped half way.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    std::vector<SDL_GameController*> pads;
    bool close = false;
    bool minimised = false;
    bool focused = true;       // until told otherwise: a display with no window manager never says
    bool paused = false;       // what the engine was last told
    UiInput* input = nullptr;  // the engine's, which these events are queued on
    Vector2 stick;             // the gamepad stick last queued
    uint64_t lastPresent = 0;
    double lastFrame = 0;

    // Scales from window units to drawable pixels, which differ on high-density displays, and
    // flips y. With a 400x800 window and an 800x1600 drawable, (100, 200) becomes (200, 1600 -
    // 400) = (200, 1200). A zero-sized window uses scale 1 instead of dividing by zero.
    Vector2 ToPixels(int x, int y) const {
        int ww, wh, dw, dh;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        float sx = ww > 0 ? float(dw) / float(ww) : 1, sy = wh > 0 ? float(dh) / float(wh) : 1;
        return {float(x) * sx, float(dh) - float(y) * sy};
    }
    Vector2 size() const {
        int dw, dh;
        SDL_GL_GetDrawableSize(window, &dw, &dh);
        return {float(dw), float(dh)};
    }
    // The game stops while the window is out of focus or minimised, as an app in the
    // background does; the engine hears each change once.
    void UpdatePause(Engine& engine) {
        bool now = !focused || minimised;
        // Losing focus and being minimised often come together; comparing with what was last sent
        // turns the pair into one pause, and resuming waits until both have cleared.
        if (now == paused) return;
        paused = now;
        engine.SendApplicationPause(now);
    }
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    // Without its display there is nothing left to close, and trying only reaches a dead
    // connection.
    if (DisplayLost()) return;
    // Pads, context and window go before SDL_Quit, which shuts down the subsystems they belong to,
    // and the context goes before the window it was made for.
    for (auto* p : impl_->pads)
        SDL_GameControllerClose(p);
    if (impl_->gl) SDL_GL_DeleteContext(impl_->gl);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    SDL_Quit();
}

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string& error) {
    // Touches arrive as mouse presses too; one pointer path serves both.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        return nullptr;
    }
    // Made only once SDL_Init has succeeded, because the destructor calls SDL_Quit. From here on
    // an early return destroys w and with it whatever was opened so far.
    std::unique_ptr<Window> w(new Window());
    // Context attributes take effect only if set before the window and context are created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // A phone-shaped window that fits the display, keeping its proportions; an asked-for size
    // and the display-less offscreen driver keep the size as given.
    int width = o.width, height = o.height;
    SDL_Rect usable;
    const char* driver = SDL_GetCurrentVideoDriver();
    bool offscreen = driver && std::string(driver) == "offscreen";
    if (o.fitDisplay && !offscreen && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 &&
        usable.h > 0) {
        // The smaller ratio wins and 1 caps it, so the window shrinks but never grows. For
        // 1080x1920 on a usable 1920x1040, the height gives 0.92 * 1040 / 1920 = 0.498, and the
        // window becomes 538x956.
        float fit = std::min({1.0f, 0.92f * float(usable.w) / float(width),
                              0.92f * float(usable.h) / float(height)});
        width = std::max(1, int(float(width) * fit));
        height = std::max(1, int(float(height) * fit));
    }
    w->impl_->window = SDL_CreateWindow(
        o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->impl_->window) {
        error = std::string("cannot open the game window: ") + SDL_GetError();
        return nullptr;
    }
    w->impl_->gl = SDL_GL_CreateContext(w->impl_->window);
    if (!w->impl_->gl) {
        error = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->impl_->window, w->impl_->gl);
    WatchDisplay(w->impl_->window);
    // epoxy reports the version as ten times the major plus the minor, so 3.3 is 33. It asks the
    // driver, which needs the context to be current already.
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL driver offers version " + std::to_string(epoxy_gl_version() / 10) +
                "." + std::to_string(epoxy_gl_version() % 10) + "; the game needs 3.3";
        return nullptr;
    }
    // Falls back to an immediate swap when vsync is unwanted or the driver refuses it; Present's
    // sleep then does the pacing.
    if (!o.vsync || SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);
    // Starts the clock here so that the first Present measures from a real time, not from 0.
    w->impl_->lastPresent = SDL_GetPerformanceCounter();
    return w;
}

bool Window::closeRequested() const {
    return impl_->close;
}

bool Window::suspended() const {
    return impl_->paused;
}

void Window::WaitWhileSuspended() {
    // Events wake it at once; the timeout only bounds how late a close is noticed.
    if (!impl_->paused) return;
    // With a null event SDL only waits and leaves the event in the queue, so the next PumpEvents
    // still handles it.
    SDL_WaitEventTimeout(nullptr, 100);
    impl_->lastPresent = SDL_GetPerformanceCounter();  // the wait is no frame's time
}

double Window::lastFrameSeconds() const {
    return impl_->lastFrame;
}

int Window::width() const {
    return int(impl_->size().x);
}

int Window::height() const {
    return int(impl_->size().y);
}

const UiPointer& Window::pointer() const {
    // Until the first PumpEvents there is no input to ask. The static gives callers a reference
    // that stays valid.
    static const UiPointer none;
    return impl_->input ? impl_->input->pointer() : none;
}

std::string Window::rendererName() const {
    const auto* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(r ? r : "?") + ", OpenGL " + (v ? v : "?");
}

void Window::ToggleFullscreen() {
    // SDL's desktop fullscreen flag includes the plain fullscreen bit, so a nonzero result covers
    // both modes.
    bool full = SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(impl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::PumpEvents(Engine& engine) {
    Impl& m = *impl_;
    UiInput& in = UiInput::Of(engine);
    m.input = &in;
    using K = InputEvent::Kind;
    // Testing close as well means the loss is logged and acted on once, and not at all if the
    // window was already closing.
    if (DisplayLost() && !m.close) {
        Log::Warning("the window or its display is gone; the game keeps its progress and ends");
        m.close = true;
        if (m.focused) engine.SendApplicationFocus(false);
        m.focused = false;
        return;
    }
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT:
                // Closing the window is leaving the app: the game keeps what a phone would keep
                // when it goes to the background.
                m.close = true;
                // Clearing focused here also makes a later focus-lost event a no-op, so the game
                // isn't told twice. The loop carries on and drains the remaining events.
                if (m.focused) engine.SendApplicationFocus(false);
                m.focused = false;
                break;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        if (m.focused) break;
                        m.focused = true;
                        engine.SendApplicationFocus(true);
                        m.UpdatePause(engine);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (!m.focused) break;
                        // Keys released elsewhere never come back as key-ups.
                        in.Push(InputEvent::ReleaseAll());
                        // The flag must change before UpdatePause, which works out the pause from
                        // it. The release pushed above is queued before the game hears of the
                        // focus loss.
                        m.focused = false;
                        engine.SendApplicationFocus(false);
                        m.UpdatePause(engine);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        m.minimised = true;
                        m.UpdatePause(engine);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        m.minimised = false;
                        m.UpdatePause(engine);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // Auto-repeat is dropped, so a held key gives one press and one release.
                if (ev.key.repeat) break;
                bool down = ev.type == SDL_KEYDOWN;
                if (auto k = KeyFor(ev.key.keysym.scancode)) in.Push(InputEvent::Key(*k, down));
                // F11 has already been queued as a key as well; the toggle is on the press alone,
                // or the release would undo it.
                if (down && ev.key.keysym.scancode == SDL_SCANCODE_F11) ToggleFullscreen();
                break;
            }
            // Touch comes as finger events, one pointer each; SDL's mouse copies of them
            // are dropped so a finger never counts twice.
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID)
                    break;
                in.Push(InputEvent::Pointer(K::PointerDown, m.ToPixels(ev.button.x, ev.button.y)));
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                in.Push(InputEvent::Pointer(K::PointerMove, m.ToPixels(ev.motion.x, ev.motion.y)));
                break;
            case SDL_MOUSEBUTTONUP:
                if (ev.button.button != SDL_BUTTON_LEFT || ev.button.which == SDL_TOUCH_MOUSEID)
                    break;
                in.Push(InputEvent::Pointer(K::PointerUp, m.ToPixels(ev.button.x, ev.button.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Fingers are in 0..1 of the window, y down; finger ids start at 0, the mouse
                // takes pointer 0, so each finger is its id + 1.
                Vector2 px = m.size();
                // A finger at (0.25, 0.1) in an 800x1600 drawable lands at (200, 1440). Fractions
                // scale straight by the drawable size, so ToPixels isn't needed.
                Vector2 at{ev.tfinger.x * px.x, (1 - ev.tfinger.y) * px.y};
                K kind = ev.type == SDL_FINGERDOWN ? K::PointerDown
                         : ev.type == SDL_FINGERUP ? K::PointerUp
                                                   : K::PointerMove;
                in.Push(InputEvent::Pointer(kind, at, (long long)ev.tfinger.fingerId + 1));
                break;
            }
            case SDL_MOUSEWHEEL: {
                int x, y;
                // The notch is placed at the mouse's current position, so whatever lies under the
                // cursor can be picked out as the one to scroll.
                SDL_GetMouseState(&x, &y);
                InputEvent wheel = InputEvent::Pointer(K::Wheel, m.ToPixels(x, y));
                wheel.notches = ev.wheel.preciseY;
                // Flipped means the system reports the direction reversed, as with natural
                // scrolling; negating it gives both settings the same sign.
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) wheel.notches = -wheel.notches;
                in.Push(wheel);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // For this event `which` is a device index, while the removal event below carries
                // an instance id. That is why removal looks the pad up through its joystick.
                if (SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which)) {
                    m.pads.push_back(pad);
                    Log::Info(std::string("gamepad connected: ") + SDL_GameControllerName(pad));
                }
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (size_t i = 0; i < m.pads.size(); ++i) {
                    SDL_Joystick* j = SDL_GameControllerGetJoystick(m.pads[i]);
                    if (SDL_JoystickInstanceID(j) == ev.cdevice.which) {
                        SDL_GameControllerClose(m.pads[i]);
                        m.pads.erase(m.pads.begin() + long(i));
                        // The erase shifts the later pads down, so the loop must stop here and not
                        // go on with the old index.
                        break;
                    }
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (auto k = KeyFor(SDL_GameControllerButton(ev.cbutton.button)))
                    in.Push(InputEvent::Key(*k, ev.type == SDL_CONTROLLERBUTTONDOWN));
                break;
            default:
                break;
        }
    }

    // The strongest stick; queued only when it moves, so the bot's stick keeps its say.
    Vector2 stick;
    // Recomputed from all the pads on each call. On a tie the earlier pad wins, and with no pad
    // connected the result is zero, which also releases a stick whose pad was unplugged while
    // tilted.
    for (auto* pad : m.pads) {
        // The stick's down is positive; the joystick's up is the world's forward.
        Vector2 s{StickAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                  -StickAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)};
        if (s.sqrMagnitude() > stick.sqrMagnitude()) stick = s;
    }
    // Compared with the last value queued, so letting go sends a single zero and a resting stick
    // then stays silent.
    if (stick != m.stick) {
        m.stick = stick;
        in.Push(InputEvent::Stick(stick));
    }
    // Game code placing widgets over the world this frame sees the screen that will be drawn.
    ScreenSpace::SetSize(m.size());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(m.window, &ww, &wh);
    // Density is drawable pixels per window unit: 800 pixels across a 400-unit window gives 2.
    ScreenSpace::SetDensity(ww > 0 ? m.size().x / float(ww) : 1.0f);
}

void Window::Present(int fps) {
    Impl& m = *impl_;
    SDL_GL_SwapWindow(m.window);
    const double freq = double(SDL_GetPerformanceFrequency());
    if (fps > 0) {
        // Vsync may be missing (a virtual display) or slower than the cap; sleep the rest.
        double target = 1.0 / fps;
        // Time is counted from the end of the previous Present, so it covers the game's work and
        // any vsync wait in the swap. At 60 fps, 10 ms spent leaves 6.67 ms, and the delay is cut
        // to 6 whole milliseconds.
        double spent = double(SDL_GetPerformanceCounter() - m.lastPresent) / freq;
        if (spent < target) SDL_Delay(uint32_t((target - spent) * 1000));
    }
    uint64_t now = SDL_GetPerformanceCounter();
    // Read after the sleep, so the frame's length includes it and the next frame starts from the
    // same instant.
    m.lastFrame = double(now - m.lastPresent) / freq;
    m.lastPresent = now;
}

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    width = this->width();
    height = this->height();
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, so the frame must be drawn and not yet presented: after a swap its
    // contents are undefined.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) return false;
    // The output is resized only after a successful read, so on failure rgba keeps its old
    // contents, though width and height have already been set.
    rgba.resize(raw.size());
    size_t row = size_t(width) * 4;
    // GL's first row is the bottom one and the result is top-down, so rows are copied in reverse:
    // with height 3, output row 0 comes from raw row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[size_t(height - 1 - y) * row], row, &rgba[size_t(y) * row]);
    return true;
}
