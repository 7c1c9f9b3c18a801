#pragma once
// Presses widgets as a finger does: down and up at the centre of the widget's drawn
// rectangle, through the pointer path, on a phone-sized screen. Whatever is drawn on top there
// takes the press, so a hidden, covered or greyed-out button is not pressed.

#include <string>

#include "platform/engine/Api.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiPointer.h"

class Finger {
public:
    explicit Finger(Engine& engine, float width = 540, float height = 960)
        : engine_(engine), width_(width), height_(height) {}

    // False when the widget is not on screen (so nothing could be pressed).
    bool Tap(const Entity* widget) {
        if (!widget) return false;
        auto screen = LayoutScreen(engine_, width_, height_);
        for (const auto& c : screen)
            for (const auto& n : c.nodes)
                if (n.entity == widget) {
                    Vector2 at = c.space.ToPixels(n.rect.center());
                    pointer_.Down(engine_, screen, at, width_, height_);
                    pointer_.Up(LayoutScreen(engine_, width_, height_), at);
                    return true;
                }
        return false;
    }
    bool Tap(const std::string& path) { return Tap(engine_.Find(path)); }

private:
    Engine& engine_;
    float width_, height_;
    UiPointer pointer_;
};
