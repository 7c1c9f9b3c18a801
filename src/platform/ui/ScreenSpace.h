#pragma once
// Where the world and the widgets show on the screen, for widgets that follow something drawn
// in the world (an icon leaving a pickup for its counter). The window reports its size each
// frame; until then, and headless, the screen is the reference canvas, so play never depends
// on a window.

#include <optional>

#include "platform/ui/RectTransform.h"

namespace ScreenSpace {

inline constexpr Vector2 kReferenceSize{1080, 1920};

// Window pixels.
void SetSize(Vector2 pixels);
Vector2 Size();
// Window pixels per point: more than 1 on a high-density display.
void SetDensity(float pixelsPerPoint);
float Density();

// The canvas at or above an entity, if any.
Canvas* CanvasOf(const Entity& e);
// How a canvas (null: one with the default reference) sits on the screen now.
CanvasSpace SpaceOf(const Canvas* canvas);

// Where a widget is drawn now, window pixels with y up: its laid-out rectangle with the pop of
// its animator and its place in a scroll list. None when it is not shown on a canvas. What
// the pointer hits, the renderer draws and the bot clicks all come from this one layout.
std::optional<Rect> DrawnRect(const Entity& widget);

// A world point through the main camera, in units of `canvas`; none without a camera or
// behind it.
std::optional<Vector2> WorldToCanvas(Vector3 world, const Canvas* canvas);
// The centre of a widget's drawn rectangle, in units of `canvas`, which may be another
// canvas than the widget's own; none when the widget is not on a canvas.
std::optional<Vector2> WidgetCenterOn(const Entity& widget, const Canvas* canvas);

// The world point `distance` in front of the main camera that shows where a widget's centre is
// drawn: world-space effects that belong to a counter play there. None without a camera or
// when the widget is not on a canvas.
std::optional<Vector3> WidgetInWorld(const Entity& widget, float distance);

}  // namespace ScreenSpace
