#pragma once
// 4 x 4 matrices for drawing, column-major as OpenGL reads them. The world is left-handed
// (y up, z forward); the view matrix mirrors z so OpenGL's clip space sees the usual picture.

#include <array>

#include "platform/engine/Math.h"

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& at(int row, int col) { return m[size_t(col * 4 + row)]; }
    float at(int row, int col) const { return m[size_t(col * 4 + row)]; }
    Mat4 operator*(const Mat4& o) const;
    Vector3 TransformPoint(Vector3 p) const;  // with the perspective divide
    // x, y, z, w of the product with (p, 1).
    std::array<float, 4> Apply(Vector3 p) const;

    // Translation, rotation, scale applied scale first.
    static Mat4 Trs(Vector3 t, const Quaternion& r, Vector3 s);
    static Mat4 Perspective(float fovYDeg, float aspect, float nearZ, float farZ);
    static Mat4 Ortho(float left, float right, float bottom, float top);
    // From the camera's world pose to OpenGL eye space (looking down -z).
    static Mat4 View(Vector3 position, const Quaternion& rotation);
};

// Where a world point lands on a width x height window, in pixels with y up; `depth` is its
// distance in front of the camera (<= 0: behind it, not drawn).
struct ScreenPoint {
    Vector2 pixels;
    float depth = 0;
};
ScreenPoint ProjectToScreen(const Mat4& viewProj, const Mat4& view, Vector3 world, float width,
                            float height);

// The six planes of what a view-projection matrix shows, each (a, b, c, d) with the inside
// where a x + b y + c z + d >= 0, normalised so that value is a distance.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    explicit Frustum(const Mat4& viewProj);
    // False only when the whole sphere lies outside one plane: it cannot show.
    bool MayShow(Vector3 centre, float radius) const;
};
