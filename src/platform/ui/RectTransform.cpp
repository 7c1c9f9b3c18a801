#include "platform/ui/RectTransform.h"

Rect RectTransform::RectIn(const Rect& parent) const {
    float ax0 = parent.x + parent.width * anchorMin.x, ay0 = parent.y + parent.height * anchorMin.y;
    float ax1 = parent.x + parent.width * anchorMax.x, ay1 = parent.y + parent.height * anchorMax.y;
    float w = (ax1 - ax0) + size.x;
    float h = (ay1 - ay0) + size.y;
    if (anchorMin.x == anchorMax.x) w = size.x;
    if (anchorMin.y == anchorMax.y) h = size.y;
    // The anchor reference is the middle of the anchor box, placed by the pivot.
    float cx = (ax0 + ax1) / 2 + anchoredPosition.x, cy = (ay0 + ay1) / 2 + anchoredPosition.y;
    return {cx - w * pivot.x, cy - h * pivot.y, w, h};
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
        .Field("referenceResolution", &Canvas::referenceResolution);
}

VC_REGISTER_COMPONENT(GraphicRaycaster) { return ComponentDef<GraphicRaycaster>("GraphicRaycaster"); }
