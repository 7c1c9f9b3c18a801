/*
 * Resolves anchored widgets to rectangles in canvas units and fits a canvas into a window.
 * CanvasSpace::For picks the scale and the centred column; WorldRect then recurses up the parent
 * widgets and applies PlaceIn from the outermost one down. Two rectangles travel along that path,
 * the one children are laid out in and the one screen-wide widgets may span, and they differ only
 * when the canvas is wider than its column.
 */
#include "platform/ui/RectTransform.h"

Rect RectTransform::RectIn(const Rect& parent) const {
    float ax0 = parent.x + parent.width * anchorMin.x, ay0 = parent.y + parent.height * anchorMin.y;
    float ax1 = parent.x + parent.width * anchorMax.x, ay1 = parent.y + parent.height * anchorMax.y;
    float w = (ax1 - ax0) + size.x;
    float h = (ay1 - ay0) + size.y;
    if (anchorMin.x == anchorMax.x) w = size.x;
    if (anchorMin.y == anchorMax.y) h = size.y;
    // The pivot names both the point of the anchor box the widget hangs from and the point of
    // the widget that hangs there, so a stretched widget keeps its edges on the anchors.
    float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    // For example, a parent 1000 wide at x 0, anchors 0 to 1, size.x -40 and pivot 0.5 give w =
    // 960 and px = 500, so x = 20: a margin of 20 on both sides.
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

CanvasSpace CanvasSpace::For(Vector2 reference, float width, float height, float minHeightShare,
                             float density) {
    CanvasSpace s;
    float rw = std::max(reference.x, 1.0f), rh = std::max(reference.y, 1.0f);
    float share = Mathf::Clamp(minHeightShare, 0.1f, 1.0f);
    // The tighter axis decides. A 1920 x 1080 window with a 1080 x 1920 reference and share 0.625
    // compares 1.78 with 1080 / 1200 = 0.9 and takes 0.9, so the canvas is about 2133 x 1200
    // units. The lower bound keeps the divisions below finite when a window side is zero.
    s.scale = std::max(std::min(width / rw, height / (rh * share)), 1e-4f);
    s.rect = {0, 0, width / s.scale, height / s.scale};
    // A layout made for a portrait phone keeps its proportions in a wide window: bars that
    // span the width would otherwise run across the whole room.
    float columnWidth = std::min(s.rect.width, rw);
    s.column = {(s.rect.width - columnWidth) / 2, 0, columnWidth, s.rect.height};
    s.density = std::max(density, 0.1f);
    return s;
}

bool RectTransform::isScreenWide() const {
    bool covers = anchorMin == Vector2{0, 0} && anchorMax == Vector2{1, 1} &&
                  size == Vector2{0, 0} && anchoredPosition == Vector2{0, 0};
    return screenWide || covers;
}

RectTransform::Placement RectTransform::PlaceIn(const Rect& parentLayout,
                                                const Rect& parentWide) const {
    Placement p;
    p.layout = RectIn(parentLayout);
    p.drawn = isScreenWide() ? RectIn(parentWide) : p.layout;
    // A screen-wide child can span only what its parent is drawn in, so inside an ordinary widget
    // it gets no wider than that widget.
    p.wide = p.drawn;
    return p;
}

RectTransform::Placement RectTransform::WorldPlacement(const Rect& column,
                                                       const Rect& whole) const {
    Entity* p = entity().transform().parentEntity();
    // Plain grouping entities are skipped. Reaching a Canvas, or running out of parents, leaves
    // the root rectangles in place.
    while (p && !p->GetComponent<RectTransform>() && !p->GetComponent<Canvas>())
        p = p->transform().parentEntity();
    Placement parent{column, column, whole};
    if (p) {
        if (auto* pr = p->GetComponent<RectTransform>()) parent = pr->WorldPlacement(column, whole);
    }
    return PlaceIn(parent.layout, parent.wide);
}

Rect RectTransform::WorldRect(const Rect& canvas) const {
    // With the same rectangle passed for both roles, being screen-wide makes no difference to the
    // result.
    return WorldPlacement(canvas, canvas).drawn;
}

Rect RectTransform::WorldRect(const CanvasSpace& space) const {
    return WorldPlacement(space.column, space.rect).drawn;
}

VC_REGISTER_COMPONENT(RectTransform) {
    return ComponentDef<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("size", &RectTransform::size)
        .Field("screenWide", &RectTransform::screenWide);
}

VC_REGISTER_COMPONENT(Canvas) {
    return ComponentDef<Canvas>("Canvas")
        .Field("sortOrder", &Canvas::sortOrder)
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("minHeightShare", &Canvas::minHeightShare);
}

VC_REGISTER_COMPONENT(GraphicRaycaster) {
    return ComponentDef<GraphicRaycaster>("GraphicRaycaster");
}
