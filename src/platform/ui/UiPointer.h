#pragma once
// One pointer on the screen (the mouse, or a finger): buttons and toggles act on release over
// the control that was pressed, sliders follow the drag, and a press that lands on no widget
// in the joystick's area places the on-screen joystick there; a drag inside a scroll list
// scrolls it. Positions are window pixels
// with y up; the screen is the layout of the current frame (LayoutScreen).

#include <vector>

#include "platform/input/Joystick.h"
#include "platform/ui/UiLayout.h"

class UiPointer {
public:
    // `mayTakeJoystick` false: another finger holds the joystick, so a press beside the
    // widgets does nothing.
    void Down(const Engine& engine, const std::vector<CanvasLayout>& screen, Vector2 pixels,
              float width, float height, bool mayTakeJoystick = true);
    void Move(const std::vector<CanvasLayout>& screen, Vector2 pixels);
    void Up(const std::vector<CanvasLayout>& screen, Vector2 pixels);
    // Drops the gesture without acting (focus lost): a held joystick lets go.
    void Cancel();
    // A mouse wheel over a scroll list; positive notches turn away from the reader.
    void Wheel(const std::vector<CanvasLayout>& screen, Vector2 pixels, float notches);

    // How far (canvas units) a press moves in a scroll list before it scrolls.
    static constexpr float kScrollStart = 24;

    // The control held down, while the pointer is still over it (its pressed look).
    Component* pressed() const { return over_ ? control_.get() : nullptr; }
    // The joystick this pointer holds, and how many window pixels one of its units is.
    VirtualJoystick* joystick() const { return joystick_.get(); }
    float joystickScale() const { return joystickScale_; }

private:
    void DragSlider(Vector2 pixels);

    Ref<Component> control_;
    Rect controlRect_;  // canvas units
    CanvasSpace controlSpace_;
    bool over_ = false;
    Ref<ScrollList> list_;  // under the press
    float listHeight_ = 0;
    CanvasSpace listSpace_;
    Vector2 downAt_, lastAt_;
    bool scrolling_ = false;
    Ref<VirtualJoystick> joystick_;
    float joystickScale_ = 1;
};

// Where a press places the joystick, in window pixels: the rectangle of the joystick's own
// widget when it is laid out on a canvas, else the lower 60 % of the window.
Rect JoystickArea(const std::vector<CanvasLayout>& screen, const VirtualJoystick& joystick,
                  float width, float height);
// The canvas space joystick positions are measured in (its canvas, else the reference one).
CanvasSpace JoystickSpace(const std::vector<CanvasLayout>& screen, const VirtualJoystick& joystick,
                          float width, float height);
