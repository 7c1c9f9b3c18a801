#pragma once
// Keyboard state as the game reads it. The window feeds it; headless nothing is pressed.

enum class KeyCode { Q, Space, Escape, F11, W, A, S, D, Up, Down, Left, Right, Count };

struct Input {
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);  // went down this frame
    // Called by the window once per frame before the updates.
    static void BeginFrame();
    static void SetKey(KeyCode k, bool down);
};
