#include "platform/ui/ScreenSpace.h"

#include <algorithm>
#include <cmath>

#include "platform/fx/Effects.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"

namespace {
Vector2 screenSize = ScreenSpace::kReferenceSize;
float screenDensity = 1;
}  // namespace

namespace ScreenSpace {

void SetSize(Vector2 pixels) {
    screenSize = {std::max(pixels.x, 1.0f), std::max(pixels.y, 1.0f)};
}

Vector2 Size() {
    return screenSize;
}

void SetDensity(float pixelsPerPoint) {
    screenDensity = std::max(pixelsPerPoint, 0.1f);
}

float Density() {
    return screenDensity;
}

Canvas* CanvasOf(const Entity& e) {
    for (const Entity* p = &e; p; p = p->transform().parentEntity())
        if (auto* c = p->GetComponent<Canvas>()) return c;
    return nullptr;
}

// Window pixels, y up, of the centre of a widget's laid-out rectangle.
static std::optional<Vector2> WidgetCenterPixels(const Entity& widget) {
    auto* rt = widget.GetComponent<RectTransform>();
    Canvas* own = CanvasOf(widget);
    if (!rt || !own) return std::nullopt;
    CanvasSpace space = SpaceOf(own);
    return space.ToPixels(rt->WorldRect(space).center());
}

CanvasSpace SpaceOf(const Canvas* canvas) {
    Rect ref = Canvas::Reference(canvas);
    float share = canvas ? canvas->minHeightShare : CanvasSpace::kMinHeightShare;
    return CanvasSpace::For({ref.width, ref.height}, screenSize.x, screenSize.y, share,
                            screenDensity);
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
    std::optional<Vector2> pixels = WidgetCenterPixels(widget);
    if (!pixels) return std::nullopt;
    return SpaceOf(canvas).ToCanvas(*pixels);
}

std::optional<Vector3> WidgetInWorld(const Entity& widget, float distance) {
    Camera* cam = Camera::main();
    std::optional<Vector2> center = WidgetCenterPixels(widget);
    if (!cam || !center) return std::nullopt;
    Vector2 pixels = *center;
    // Back through the lens: the pixel's ray in the camera's frame, then into the world.
    float tanHalf = std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
    float aspect = screenSize.x / screenSize.y;
    Vector3 local{(2 * pixels.x / screenSize.x - 1) * tanHalf * aspect,
                  (2 * pixels.y / screenSize.y - 1) * tanHalf, 1};
    const Transform& t = cam->transform();
    Quaternion rotation = t.rotation() * Quaternion::Euler(CameraShake::rotationOffset());
    return t.position() + CameraShake::positionOffset() +
           (rotation * local.normalized()) * distance;
}

}  // namespace ScreenSpace
