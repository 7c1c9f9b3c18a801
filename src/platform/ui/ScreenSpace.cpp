#include "platform/ui/ScreenSpace.h"

#include <algorithm>

#include "platform/fx/Effects.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"

namespace {
Vector2 screenSize = ScreenSpace::kReferenceSize;
}  // namespace

namespace ScreenSpace {

void SetSize(Vector2 pixels) {
    screenSize = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

Vector2 Size() {
    return screenSize;
}

Canvas* CanvasOf(const Entity& e) {
    for (const Entity* p = &e; p; p = p->transform().parentEntity())
        if (auto* c = p->GetComponent<Canvas>()) return c;
    return nullptr;
}

CanvasSpace SpaceOf(const Canvas* canvas) {
    Rect ref = Canvas::Reference(canvas);
    float share = canvas ? canvas->minHeightShare : CanvasSpace::kMinHeightShare;
    return CanvasSpace::For({ref.width, ref.height}, screenSize.x, screenSize.y, share);
}

std::optional<Vector2> WorldToCanvas(Vector3 world, const Canvas* canvas) {
    Camera* cam = Camera::main();
    if (!cam) return std::nullopt;
    // The same pose and lens the renderer draws with, shake included.
    const Transform& t = cam->transform();
    Mat4 view = Mat4::View(t.position() + CameraShake::positionOffset(),
                           t.rotation() * Quaternion::Euler(CameraShake::rotationOffset()));
    Mat4 proj = Mat4::Perspective(cam->fieldOfView, screenSize.x / screenSize.y, cam->nearClip,
                                  cam->farClip);
    ScreenPoint sp = ProjectToScreen(proj * view, view, world, screenSize.x, screenSize.y);
    if (sp.depth <= 0) return std::nullopt;
    return SpaceOf(canvas).ToCanvas(sp.pixels);
}

std::optional<Vector2> WidgetCenterOn(const Entity& widget, const Canvas* canvas) {
    auto* rt = widget.GetComponent<RectTransform>();
    Canvas* own = CanvasOf(widget);
    if (!rt || !own) return std::nullopt;
    CanvasSpace from = SpaceOf(own);
    Vector2 pixels = from.ToPixels(rt->WorldRect(from.rect).center());
    return SpaceOf(canvas).ToCanvas(pixels);
}

}  // namespace ScreenSpace
