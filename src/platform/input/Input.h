#pragma once
// Keyboard state as the game reads it. The window's key events reach it through the UI input
// queue at the start of each frame; headless nothing is pressed.

enum class KeyCode {
    Q,
    Space,
    Escape,
    F11,
    W,
    A,
    S,
    D,
    Up,
    Down,
    Left,
    Right,
    Return,
    Z,
    X,
    C,
    Count
};

struct Input {
    static bool GetKey(KeyCode k);
    static bool GetKeyDown(KeyCode k);  // went down this frame
    // Called once per frame before the keys of that frame are set.
    static void BeginFrame();
    static void SetKey(KeyCode k, bool down);
};
