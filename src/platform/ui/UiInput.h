#pragma once
// What a person does with the screen and the keys, queued as it happens and handed on at the
// start of the next frame to the widgets (through the hit test), the joystick and the key
// state. The window queues what its events say; the bot queues its taps and its stick in the
// same way, headless too, so whatever the bot does a person could have done the same way.
// Positions are window pixels with y up, on the screen of ScreenSpace::Size().

#include <vector>

#include "platform/engine/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/UiPointer.h"

class Button;

struct InputEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, Wheel, Key, Stick, ReleaseAll };
    Kind kind = Kind::ReleaseAll;
    Vector2 at;         // pointer and wheel
    float notches = 0;  // wheel, positive away from the reader
    KeyCode key = KeyCode::Count;
    bool down = false;  // key
    Vector2 axes;       // stick, right and forward positive
    // Which pointer: 0 the mouse (or the one finger the bot uses), others each a finger on the
    // touch screen, so a second finger on a button leaves the first one's walk alone.
    long long finger = 0;

    static InputEvent Pointer(Kind kind, Vector2 at, long long finger = 0) {
        InputEvent e;
        e.kind = kind;
        e.at = at;
        e.finger = finger;
        return e;
    }
    static InputEvent ReleaseAll() { return {}; }
    static InputEvent Key(KeyCode key, bool down) {
        InputEvent e;
        e.kind = Kind::Key;
        e.key = key;
        e.down = down;
        return e;
    }
    static InputEvent Stick(Vector2 axes) {
        InputEvent e;
        e.kind = Kind::Stick;
        e.axes = axes;
        return e;
    }
};

class UiInput : public EngineSystem {
public:
    // The engine's input queue, installed on first use.
    static UiInput& Of(Engine& engine);

    void Push(const InputEvent& e) { queue_.push_back(e); }
    void BeginFrame() override;
    void OnSceneUnloading() override;

    // The pointer to draw: the one holding the joystick, else the one pressing a control,
    // else the mouse's.
    const UiPointer& pointer() const;
    bool pointerDown() const { return pointerDown_; }

private:
    void Dispatch(Engine& engine, const InputEvent& e, Vector2 size);
    void PressByKey(Engine& engine, bool back, Vector2 size);
    void CancelAll();

    struct Finger {
        long long id;
        UiPointer pointer;
        bool down = false;
    };
    UiPointer& PointerFor(long long finger, bool& down);

    std::vector<InputEvent> queue_;
    UiPointer pointer_;  // the mouse's
    bool pointerDown_ = false;
    std::vector<Finger> fingers_;  // touch points, while they are down
    Vector2 stick_;
    JoystickKeyFeed keyFeed_;
};

// The button Enter (or Escape, with `back`) presses now: the topmost shown, pressable button
// marked for that key which a press at its drawn centre would reach; null when there is none.
Button* KeyButton(const std::vector<CanvasLayout>& screen, bool back);
