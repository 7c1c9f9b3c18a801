/*
 * Keeps the window's size and density in file-level state and converts between world points,
 * widget rectangles and canvas units. Window pixels with y up are the common form: widgets are
 * laid out on their own canvas and scaled to pixels, and results are then divided by the scale of
 * whichever canvas the caller asks for. The world conversions go through the main camera, with its
 * shake offsets added in both directions so that effects and widgets line up.
 */
#include "platform/ui/ScreenSpace.h"

#include <algorithm>
#include <cmath>

#include "platform/fx/Effects.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderMath.h"
#include "platform/ui/UiLayout.h"

namespace {
Vector2 screenSize = ScreenSpace::kReferenceSize;
float screenDensity = 1;
}  // namespace

namespace ScreenSpace {

void SetSize(Vector2 pixels) {
    // Both sides stay at least 1, so the aspect ratio and the pixel divisions below never divide
    // by zero.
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
    // The search starts at the entity itself, and the nearest canvas wins when canvases are
    // nested.
    for (const Entity* p = &e; p; p = p->transform().parentEntity())
        if (auto* c = p->GetComponent<Canvas>()) return c;
    return nullptr;
}

std::optional<Rect> DrawnRect(const Entity& widget) {
    Canvas* own = CanvasOf(widget);
    if (!own || !own->isActiveAndEnabled() || !own->entity().activeInHierarchy() ||
        !widget.GetComponent<RectTransform>())
        return std::nullopt;
    // Each call lays out the whole canvas to find one widget, so keep the result rather than
    // asking repeatedly in a loop. A widget the layout produced no node for ends in nullopt.
    CanvasLayout layout = LayoutCanvas(*own, screenSize.x, screenSize.y);
    for (const UiNode& n : layout.nodes)
        if (n.entity == &widget) return layout.space.ToPixels(n.rect);
    return std::nullopt;
}

// Window pixels, y up, of the centre of a widget's drawn rectangle.
static std::optional<Vector2> WidgetCenterPixels(const Entity& widget) {
    std::optional<Rect> r = DrawnRect(widget);
    if (!r) return std::nullopt;
    return r->center();
}

CanvasSpace SpaceOf(const Canvas* canvas) {
    return CanvasSpaceFor(canvas, screenSize.x, screenSize.y);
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
    // Pixels link the two canvases, whose scales may differ: a centre at 450 pixels is 500 units
    // at scale 0.9 but 900 units at scale 0.5.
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
    // Pixels map to -1..1 across the window, and z = 1 puts the point on a plane one unit ahead.
    // The window's centre gives (0, 0, 1); the middle of the top edge gives (0, tanHalf, 1), half
    // the field of view upwards.
    Vector3 local{(2 * pixels.x / screenSize.x - 1) * tanHalf * aspect,
                  (2 * pixels.y / screenSize.y - 1) * tanHalf, 1};
    const Transform& t = cam->transform();
    Quaternion rotation = t.rotation() * Quaternion::Euler(CameraShake::rotationOffset());
    // Normalizing makes `distance` a length along the ray, not a depth, so a widget near a corner
    // gets a point as far from the camera as a central one.
    return t.position() + CameraShake::positionOffset() +
           (rotation * local.normalized()) * distance;
}

}  // namespace ScreenSpace
