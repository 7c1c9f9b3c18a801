#pragma once
// The on-screen joystick: appears where a finger goes down in the lower part of the screen;
// its two axes are in [-1, 1], clamped to the unit circle. Keys, a gamepad stick and the bot
// feed the same axes.

#include "platform/engine/Api.h"

class VirtualJoystick : public Component {
public:
    float handleRange = 1;  // screen units from the centre to full deflection
    bool clampToCircle = true;

    float Horizontal() const { return x_; }
    float Vertical() const { return y_; }
    Vector2 Direction() const { return {x_, y_}; }
    bool isPressed() const { return pressed_; }

    // Input from a pointer, keys, a stick or the bot. Values outside the unit circle are
    // pulled back onto it when `clampToCircle` is set.
    void SetAxes(float horizontal, float vertical);
    void Release() {
        SetAxes(0, 0);
        pressed_ = false;
    }

    // Pointer gestures in screen units: down places the base, drag deflects, up releases.
    void PointerDown(Vector2 screen);
    void PointerDrag(Vector2 screen);
    void PointerUp() { Release(); }
    Vector2 basePosition() const { return base_; }

private:
    float x_ = 0, y_ = 0;
    bool pressed_ = false;
    Vector2 base_;
};

// Keys and a gamepad stick steer the same joystick. Their axes are handed over only when they
// change, so the bot's axes, or a finger on the joystick, keep their say while no key moves.
class JoystickKeyFeed {
public:
    void Feed(VirtualJoystick* joystick, Vector2 axes, bool pointerHolds);

private:
    Vector2 last_;
    bool known_ = true;        // false: hand over whatever comes next
    uint64_t joystickId_ = 0;  // a new joystick (the next room) gets the held keys at once
};

// WASD and the arrow keys as axes: right and up (the world's forward) are positive.
Vector2 KeyboardAxes();
