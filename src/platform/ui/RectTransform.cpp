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
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

CanvasSpace CanvasSpace::For(Vector2 reference, float width, float height, float minHeightShare) {
    CanvasSpace s;
    float rw = std::max(reference.x, 1.0f), rh = std::max(reference.y, 1.0f);
    float share = Mathf::Clamp(minHeightShare, 0.1f, 1.0f);
    s.scale = std::max(std::min(width / rw, height / (rh * share)), 1e-4f);
    s.rect = {0, 0, width / s.scale, height / s.scale};
    return s;
}

Rect RectTransform::WorldRect(const Rect& canvas) const {
    Entity* p = entity().transform().parentEntity();
    while (p && !p->GetComponent<RectTransform>() && !p->GetComponent<Canvas>())
        p = p->transform().parentEntity();
    Rect parent = canvas;
    if (p) {
        if (auto* pr = p->GetComponent<RectTransform>()) parent = pr->WorldRect(canvas);
    }
    return RectIn(parent);
}

VC_REGISTER_COMPONENT(RectTransform) {
    return ComponentDef<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("size", &RectTransform::size);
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
