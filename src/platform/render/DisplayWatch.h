#pragma once
// The window's X connection going away (the server stopped, the session ended, the client
// killed) or the window destroyed from outside. Xlib would end the process with code 1 and
// nothing saved; once watched, its calls turn into no-ops instead and the window reports the
// loss, so the game ends as after a close.

struct SDL_Window;

// Watches the connection of an X11 window; other video drivers have nothing to watch.
void WatchDisplay(SDL_Window* window);
bool DisplayLost();
