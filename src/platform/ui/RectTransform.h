#pragma once
// Layout of a widget inside its parent's rectangle, in screen units of a 1080 x 1920 portrait
// reference canvas (scaled to the window). Anchors are fractions of the parent rectangle
// (0,0 bottom-left, 1,1 top-right); with equal min and max anchors the widget has a fixed
// `size` placed at `anchoredPosition` from the anchor point; with different anchors it
// stretches, `size` then growing or shrinking it. `pivot` is the widget's own reference point:
// it sits at `anchoredPosition` from the point of the anchor box that the pivot names, so a
// stretched widget with pivot (0, 0) starts at the anchor box's corner.

#include <algorithm>

#include "platform/engine/Api.h"

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // bottom-left corner and size
    bool Contains(Vector2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 size{100, 100};
    // In a landscape window widgets are laid out in a centred column as wide as the reference;
    // a screen-wide widget (a backdrop, the joystick's area) spans the whole window width
    // instead. Widgets that stretch over all of their parent are screen-wide by themselves.
    bool screenWide = false;

    // The rectangle inside `parent` (the parent widget's rectangle, or the canvas).
    Rect RectIn(const Rect& parent) const;

    // Where a widget goes given its parent's: `layout` is what its children are laid out in,
    // `drawn` what is drawn and pressed (wider for a screen-wide widget), `wide` what a
    // screen-wide child may span.
    struct Placement {
        Rect layout, drawn, wide;
    };
    Placement PlaceIn(const Rect& parentLayout, const Rect& parentWide) const;
    bool isScreenWide() const;

    // The drawn rectangle on the canvas, walking up through parent widgets (scroll lists and
    // animated scales aside: LayoutScreen has those).
    Rect WorldRect(const Rect& canvas) const;
    Rect WorldRect(const struct CanvasSpace& space) const;

private:
    Placement WorldPlacement(const Rect& column, const Rect& whole) const;
};

// The root of a screen layer: its rectangle is the whole canvas. Lower `sortOrder` draws first.
class Canvas : public Component {
public:
    int sortOrder = 0;
    Vector2 referenceResolution{1080, 1920};
    // The least share of the reference height the canvas keeps in a wide window. A screen whose
    // widgets fill the whole height top to bottom (the menu) sets 1 to shrink instead of
    // overlapping.
    float minHeightShare = 0.625f;
    static Rect Reference(const Canvas* c) {
        return {0, 0, c ? c->referenceResolution.x : 1080, c ? c->referenceResolution.y : 1920};
    }
};

// How a canvas sits in a window of width x height pixels. The canvas is at least the
// reference width wide and at least 5/8 of the reference height tall (1200 units of the
// 1920): a portrait window shows the layout as designed, growing along its longer side, and a
// landscape window shows it larger than a plain fit would, with panels centred in up to 1200
// units of height still inside. Anchors always reach the window's edges.
//
// Text is sized in points (window pixels over the display's pixel density): however small the
// canvas's scale, no label is drawn under kMinTextPoints.
struct CanvasSpace {
    float scale = 1;    // window pixels per canvas unit
    Rect rect;          // the whole canvas in canvas units, bottom-left at (0, 0)
    Rect column;        // where widgets are laid out: `rect`, or its centred column when wide
    float density = 1;  // window pixels per point

    static constexpr float kMinHeightShare = 0.625f;
    static constexpr float kMinTextPoints = 12;
    static CanvasSpace For(Vector2 reference, float width, float height,
                           float minHeightShare = kMinHeightShare, float density = 1);
    // Window pixels of a line of text of `fontSize` canvas units.
    float TextPixels(float fontSize) const {
        return std::max(fontSize * scale, kMinTextPoints * density);
    }
    // Window pixels with y up from the bottom edge, to canvas units and back.
    Vector2 ToCanvas(Vector2 pixels) const { return pixels / scale; }
    Vector2 ToPixels(Vector2 units) const { return units * scale; }
    Rect ToPixels(const Rect& r) const {
        return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
    }
};

// Pointer input reaches a canvas's widgets only while this is enabled; a canvas without one
// takes no pointer input at all.
class GraphicRaycaster : public Component {};
