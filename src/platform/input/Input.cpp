/*
 * Keeps two flags per key, one for held and one for pressed since the last BeginFrame.
 */
#include "platform/input/Input.h"

namespace {
constexpr int kCount = static_cast<int>(KeyCode::Count);
bool g_down[kCount];
bool g_pressedThisFrame[kCount];
}  // namespace

bool Input::GetKey(KeyCode k) {
    return g_down[static_cast<int>(k)];
}
bool Input::GetKeyDown(KeyCode k) {
    return g_pressedThisFrame[static_cast<int>(k)];
}

void Input::BeginFrame() {
    for (bool& b : g_pressedThisFrame)
        b = false;
}

void Input::SetKey(KeyCode k, bool down) {
    int i = static_cast<int>(k);
    // A repeated down event while held is not a new press.
    if (down && !g_down[i]) g_pressedThisFrame[i] = true;
    g_down[i] = down;
}
