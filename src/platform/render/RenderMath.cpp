/*
 * The matrix work behind drawing: placing objects, moving the world into the camera's space,
 * projecting it, and testing what can be seen. Matrices act on column vectors, so in a product the
 * right-hand one is applied first, and a view-projection matrix is projection * view.
 * ProjectToScreen and Frustum both start from that product.
 */
#include "platform/render/RenderMath.h"

#include <cmath>

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += at(row, k) * o.at(k, c);
            r.at(row, c) = s;
        }
    return r;
}

std::array<float, 4> Mat4::Apply(Vector3 p) const {
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[size_t(row)] = at(row, 0) * p.x + at(row, 1) * p.y + at(row, 2) * p.z + at(row, 3);
    return out;
}

Vector3 Mat4::TransformPoint(Vector3 p) const {
    auto v = Apply(p);
    // A w of almost 0 is replaced by a tiny positive one to avoid dividing by zero.
    float w = std::fabs(v[3]) > 1e-12f ? v[3] : 1e-12f;
    return {v[0] / w, v[1] / w, v[2] / w};
}

Mat4 Mat4::Trs(Vector3 t, const Quaternion& q, Vector3 s) {
    // Columns are the rotated, scaled axes.
    Vector3 ax = q * Vector3{s.x, 0, 0};
    Vector3 ay = q * Vector3{0, s.y, 0};
    Vector3 az = q * Vector3{0, 0, s.z};
    Mat4 r;
    r.m = {ax.x, ax.y, ax.z, 0, ay.x, ay.y, ay.z, 0, az.x, az.y, az.z, 0, t.x, t.y, t.z, 1};
    return r;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float nearZ, float farZ) {
    float f = 1.0f / std::tan(fovYDeg * kDeg2Rad / 2);
    Mat4 r;
    // Clears the identity's diagonal; a 1 left at (3, 3) would be added to w, which has to be
    // exactly -z.
    r.m = {};
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // Maps the near plane to -1 and the far one to 1. With near 1 and far 3 the two terms are -2
    // and -3: z = -1 gives -1 / 1, and z = -3 gives 3 / 3.
    r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
    r.at(3, 2) = -1;
    return r;
}

Mat4 Mat4::Ortho(float left, float right, float bottom, float top) {
    Mat4 r;
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -1;
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    return r;
}

Mat4 Mat4::View(Vector3 position, const Quaternion& rotation) {
    Quaternion inv = rotation.Inverse();
    Vector3 rx = inv * Vector3::right(), ry = inv * Vector3::up(), rz = inv * Vector3::forward();
    // The camera's position is turned as well, because the rotation is applied before the
    // translation. An unturned camera at z = -10 gives t.z = 10, so the world's origin lands at
    // eye z -10, in front.
    Vector3 t = inv * (-position);
    Mat4 r;
    // The inverse rotation's columns, with the third row negated: forward becomes -z.
    r.m = {rx.x, rx.y, -rx.z, 0, ry.x, ry.y, -ry.z, 0, rz.x, rz.y, -rz.z, 0, t.x, t.y, -t.z, 1};
    return r;
}

ScreenPoint ProjectToScreen(const Mat4& viewProj, const Mat4& view, Vector3 world, float width,
                            float height) {
    ScreenPoint sp;
    sp.depth = -view.Apply(world)[2];
    // `pixels` stays unset here, so callers must check `depth` before using it.
    if (sp.depth <= 0) return sp;
    Vector3 ndc = viewProj.TransformPoint(world);
    sp.pixels = {(ndc.x * 0.5f + 0.5f) * width, (ndc.y * 0.5f + 0.5f) * height};
    return sp;
}

Frustum::Frustum(const Mat4& vp) {
    // Each plane is the last row plus or minus one of the others.
    for (int i = 0; i < 6; ++i) {
        // Planes come in pairs for x, y and z. Clip space keeps -w <= x <= w, which gives w + x >=
        // 0 for i = 0 and w - x >= 0 for i = 1.
        const int row = i / 2;
        const float sign = i % 2 ? -1.0f : 1.0f;
        std::array<float, 4>& p = planes[size_t(i)];
        for (int c = 0; c < 4; ++c)
            p[size_t(c)] = vp.at(3, c) + sign * vp.at(row, c);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (len > 0)
            for (float& v : p)
                v /= len;
    }
}

// A sphere near a corner can be outside the view and still pass, as no single plane shuts it out.
bool Frustum::MayShow(Vector3 c, float radius) const {
    for (const auto& p : planes)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
}
