#pragma once
// The screen as the window sees it: every shown canvas laid out for a window size, in drawing
// order, and the widget a pointer lands on. Drawing and pointer input share this, so what takes
// a press is what is drawn on top.
//
// A widget is an entity with a RectTransform under a canvas. Entities without one inside a
// canvas pass their parent's rectangle on to their children; their own Text, Image or Slider
// is a world-space widget, drawn at the entity's 3D position (damage numbers, bars over
// enemies, the room number).

#include <vector>

#include "platform/ui/RectTransform.h"

class ScrollList;

struct UiNode {
    Entity* entity = nullptr;
    Rect rect;             // canvas units, after scaling
    Vector2 scale{1, 1};   // the transform scale of the widget and its parents (a panel's pop)
    Rect clip;             // canvas units; only this part shows and takes the pointer
    bool clipped = false;  // inside a scroll list
};

struct CanvasLayout {
    Canvas* canvas = nullptr;
    CanvasSpace space;
    bool takesPointer = false;  // has an enabled GraphicRaycaster
    std::vector<UiNode> nodes;  // active widgets, parents before children, siblings in order
};

// Every active, enabled canvas in drawing order (sortOrder, ties in creation order) for a
// window of width x height pixels. A canvas nested in another is laid out on its own.
std::vector<CanvasLayout> LayoutScreen(const Engine& engine, float width, float height);
// One canvas laid out, shown or not. Drawing, the pointer and every widget position asked of
// ScreenSpace come from here, so what is hit is what is drawn.
CanvasLayout LayoutCanvas(Canvas& canvas, float width, float height);
// How a canvas (null: one with the default reference) sits in a window of width x height.
CanvasSpace CanvasSpaceFor(const Canvas* canvas, float width, float height);

// The scroll list at or above a widget, if any.
ScrollList* ScrollListOf(Entity* widget);

// Entities with a widget that is not laid out on a canvas, in creation order.
std::vector<Entity*> WorldSpaceWidgets(const Engine& engine);

struct PointerHit {
    Entity* entity = nullptr;      // the topmost widget that catches the pointer; null: none
    Component* control = nullptr;  // the Button, Toggle or Slider that takes the press, if any
    const CanvasLayout* canvas = nullptr;
    Rect rect;  // the control's rectangle (else the widget's), canvas units
};

// Canvases that take no pointer input are looked through. A widget catches the pointer when it
// shows an Image that is not fully transparent or carries a Button, Toggle or Slider; the press
// goes to the nearest such control at or above it, and only when that control is interactable
// and enabled. A non-interactable control still catches the pointer, so nothing under it is
// pressed through it. `pixels` are window pixels with y up.
PointerHit HitTest(const std::vector<CanvasLayout>& screen, Vector2 pixels);

// Window pixels of a line of a widget's text as drawn (the text's size, at least the least size
// in points, shrunk with a panel's pop).
float TextPixelsOf(const CanvasLayout& canvas, const UiNode& node, int fontSize);

// True when the control can take a press now.
bool IsPressable(const Component* control);
