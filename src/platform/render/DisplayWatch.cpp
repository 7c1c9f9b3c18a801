// Xlib's headers name a type Window and define None, True and the like, so they stay in here.
#include <SDL.h>
#define Window X11Window
#include <SDL_syswm.h>
#undef Window

#include <atomic>
#include <cstdio>

#include "platform/render/DisplayWatch.h"

namespace {
std::atomic<bool> lost{false};

#if defined(SDL_VIDEO_DRIVER_X11)
// Xlib's own handler prints the error and ends the process with code 1. The errors that come
// when something outside destroys the window (its drawable is gone) end the game as a close
// does; any other is written down once and play goes on.
int OnError(Display* display, XErrorEvent* e) {
    static bool told = false;
    bool gone = e->error_code == BadWindow || e->error_code == BadDrawable;
    if (gone) lost = true;
    if (!told) {
        told = true;
        char text[160] = {};
        XGetErrorText(display, e->error_code, text, sizeof text - 1);
        std::fprintf(stderr, "warning: X error: %s (request %d)%s\n", text, int(e->request_code),
                     gone ? "; the window is gone" : "");
    }
    return 0;
}
int OnIoError(Display*) {
    lost = true;
    return 0;
}
// Returning here, instead of exiting, leaves the connection marked dead and the program
// running.
void StayAlive(Display*, void*) {
    lost = true;
}
#endif
}  // namespace

void WatchDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(info.info.x11.display, StayAlive, nullptr);
#else
    (void)window;
#endif
}

bool DisplayLost() {
    return lost;
}
