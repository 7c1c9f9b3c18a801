/*
 * Turns pointer drags and key axes into one pair of joystick axes, with SetAxes as the common way
 * in. The key feed remembers what it last handed over and stays silent until that changes.
 */
#include "platform/input/Joystick.h"

#include <cmath>

#include "platform/input/Input.h"

void VirtualJoystick::SetAxes(float horizontal, float vertical) {
    float h = Mathf::Clamp(horizontal, -1.0f, 1.0f);
    float v = Mathf::Clamp(vertical, -1.0f, 1.0f);
    if (clampToCircle) {
        float m = std::sqrt(h * h + v * v);
        if (m > 1) {
            // Full right and up, (1, 1), has length 1.414 and becomes about (0.707, 0.707).
            h /= m;
            v /= m;
        }
    }
    x_ = h;
    y_ = v;
    pressed_ = h != 0 || v != 0;
}

void VirtualJoystick::PointerDown(Vector2 screen) {
    base_ = screen;
    pressed_ = true;
    x_ = y_ = 0;
}

void VirtualJoystick::PointerDrag(Vector2 screen) {
    if (!pressed_) return;
    Vector2 d = (screen - base_) / std::max(handleRange, 1e-3f);
    SetAxes(d.x, d.y);
    // SetAxes clears the flag when the finger is back on the base, which would end the drag.
    pressed_ = true;
}

void JoystickKeyFeed::Feed(VirtualJoystick* joystick, Vector2 axes, bool pointerHolds) {
    if (pointerHolds) {
        // Makes the first call after the pointer lets go hand over the current axes, even if
        // unchanged.
        known_ = false;
        return;
    }
    uint64_t id = joystick ? joystick->instanceId() : 0;
    if (known_ && axes == last_ && id == joystickId_) return;
    last_ = axes;
    known_ = true;
    joystickId_ = id;
    if (joystick) joystick->SetAxes(axes.x, axes.y);
}

Vector2 KeyboardAxes() {
    auto held = [](KeyCode a, KeyCode b) {
        return Input::GetKey(a) || Input::GetKey(b) ? 1.0f : 0.0f;
    };
    return {held(KeyCode::D, KeyCode::Right) - held(KeyCode::A, KeyCode::Left),
            held(KeyCode::W, KeyCode::Up) - held(KeyCode::S, KeyCode::Down)};
}

VC_REGISTER_COMPONENT(VirtualJoystick) {
    return ComponentDef<VirtualJoystick>("VirtualJoystick")
        .Field("handleRange", &VirtualJoystick::handleRange)
        .Field("clampToCircle", &VirtualJoystick::clampToCircle);
}
