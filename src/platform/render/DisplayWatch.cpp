// Xlib's headers name a type Window and define None, True and the like, so they stay in here.
#include <SDL.h>
#define Window X11Window
#include <SDL_syswm.h>
#undef Window

#include <atomic>

#include "platform/render/DisplayWatch.h"

namespace {
std::atomic<bool> lost{false};

#if defined(SDL_VIDEO_DRIVER_X11)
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
    XSetIOErrorHandler(OnIoError);
    XSetIOErrorExitHandler(info.info.x11.display, StayAlive, nullptr);
#else
    (void)window;
#endif
}

bool DisplayLost() {
    return lost;
}
