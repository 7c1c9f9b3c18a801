#pragma once
// The bot's hands: a finger that taps buttons where they are drawn and a thumb on the stick,
// both queued on the engine's input queue like the window's events, so each tap goes through
// the hit test a person's tap goes through and the stick feeds the joystick as a gamepad does.

#include "platform/engine/Api.h"

class Button;

class BotFinger {
public:
    // Puts the finger down on the button, to lift it the next frame; false when the button is
    // not drawn, cannot be pressed, something covers every spot of it, or a tap is under way.
    bool Tap(Button& button);
    // Lifts a finger put down the frame before; call once a frame.
    void Update();
    bool busy() const { return down_; }
    void Stick(float horizontal, float vertical);

private:
    bool down_ = false;
    uint64_t downFrame_ = 0;
    Vector2 at_;
};
