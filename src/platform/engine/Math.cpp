#include "platform/engine/Math.h"

#include "platform/engine/Lanes.h"

Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float m = d.magnitude();
    if (m <= maxDelta || m < 1e-9f) return target;
    return current + d / m * maxDelta;
}

Vector3 Quaternion::operator*(Vector3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vector3 q{x, y, z};
    Vector3 t = Vector3::Cross(q, v) * 2.0f;
    return v + t * w + Vector3::Cross(q, t);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    // A unit axis comes out of normalizing unchanged to the bit; most callers pass one.
    Vector3 a = axis.sqrMagnitude() == 1.0f ? axis : axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
           AngleAxis(zDeg, Vector3::forward());
}

Vector3 Quaternion::eulerAngles() const {
    // Inverse of Euler(): yaw about y, pitch about x, roll about z.
    float sinp = 2.0f * (w * x - y * z);
    float pitch = std::fabs(sinp) >= 1 ? std::copysign(kPi / 2, sinp) : std::asin(sinp);
    float yaw = std::atan2(2.0f * (w * y + x * z), 1 - 2.0f * (x * x + y * y));
    float roll = std::atan2(2.0f * (w * z + x * y), 1 - 2.0f * (x * x + z * z));
    auto wrap = [](float deg) {
        float r = std::fmod(deg, 360.0f);
        if (r < 0) r += 360.0f;
        if (r >= 360.0f) r -= 360.0f;
        return r;
    };
    return {wrap(pitch * kRad2Deg), wrap(yaw * kRad2Deg), wrap(roll * kRad2Deg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-12f) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    if (r.sqrMagnitude() < 1e-12f) {
        // Looking straight up or down: any right vector perpendicular to f will do.
        r = Vector3::Cross(Vector3::forward(), f).normalized();
        if (r.sqrMagnitude() < 1e-12f) r = Vector3::right();
    }
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix with columns r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

namespace {
using lanes::F4;
using lanes::I4;
using lanes::Select;
using lanes::Splat;
using lanes::Sqrt;
struct V4 {
    F4 x, y, z;
};
V4 Cross(const V4& a, const V4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
F4 SqrMagnitude(const V4& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
// Vector3::normalized(), lane by lane.
V4 Normalized(const V4& v) {
    const F4 m = Sqrt(SqrMagnitude(v));
    const I4 ok = m > Splat(1e-6f);
    const F4 zero = Splat(0.0f);
    return {Select(ok, v.x / m, zero), Select(ok, v.y / m, zero), Select(ok, v.z / m, zero)};
}
}  // namespace

void Quaternion::LookRotations(const Vector3* forward, Quaternion* out, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const Vector3* v = forward + i;
        const F4 zero = Splat(0.0f);
        const V4 up{zero, Splat(1.0f), zero};
        const V4 f =
            Normalized({F4{v[0].x, v[1].x, v[2].x, v[3].x}, F4{v[0].y, v[1].y, v[2].y, v[3].y},
                        F4{v[0].z, v[1].z, v[2].z, v[3].z}});
        const I4 none = SqrMagnitude(f) < Splat(1e-12f);
        const V4 r = Normalized(Cross(up, f));
        // Straight up or down, and the two rarest cases of the matrix, are left to LookRotation.
        I4 alone = ~none & (SqrMagnitude(r) < Splat(1e-12f));
        const V4 u = Cross(f, r);
        const F4 m00 = r.x, m01 = u.x, m02 = f.x;
        const F4 m10 = r.y, m11 = u.y, m12 = f.y;
        const F4 m20 = r.z, m21 = u.z, m22 = f.z;
        const F4 trace = m00 + m11 + m22;
        const I4 first = trace > zero;
        alone |= ~none & ~first & (((m00 > m11) & (m00 > m22)) | ~(m11 > m22));
        const F4 s1 = Sqrt(trace + Splat(1.0f)) * Splat(2.0f);
        const F4 s3 = Sqrt(Splat(1.0f) + m11 - m00 - m22) * Splat(2.0f);
        F4 x = Select(first, (m21 - m12) / s1, (m01 + m10) / s3);
        F4 y = Select(first, (m02 - m20) / s1, Splat(0.25f) * s3);
        F4 z = Select(first, (m10 - m01) / s1, (m12 + m21) / s3);
        F4 w = Select(first, Splat(0.25f) * s1, (m02 - m20) / s3);
        // normalized(), lane by lane.
        const F4 m = Sqrt(x * x + y * y + z * z + w * w);
        const I4 unit = ~none & ~(m < Splat(1e-9f));
        x = Select(unit, x / m, zero);
        y = Select(unit, y / m, zero);
        z = Select(unit, z / m, zero);
        w = Select(unit, w / m, Splat(1.0f));
        for (int k = 0; k < 4; ++k)
            out[i + k] = alone[k] ? LookRotation(v[k]) : Quaternion{x[k], y[k], z[k], w[k]};
    }
    for (; i < count; ++i)
        out[i] = LookRotation(forward[i]);
}

namespace {
float Dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Half the angle between two rotations whose dot product is `dot`, in radians.
float HalfAngle(float dot) {
    return std::acos(std::min(std::fabs(dot), 1.0f));
}
}  // namespace

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    return 2.0f * HalfAngle(Dot(a, b)) * kRad2Deg;
}

namespace {
// Slerp from `a` toward `b0`, whose dot product with `a` is `dot` and half angle `om`.
Quaternion Blend(const Quaternion& a, const Quaternion& b0, float t, float dot, float om) {
    Quaternion b = b0;
    float cosom = dot;
    if (cosom < 0) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    float k0, k1;
    if (cosom > 0.9995f) {
        k0 = 1 - t;
        k1 = t;
    } else {
        float so = std::sin(om);
        k0 = std::sin((1 - t) * om) / so;
        k1 = std::sin(t * om) / so;
    }
    return Quaternion{a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1,
                      a.w * k0 + b.w * k1}
        .normalized();
}
}  // namespace

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    const float dot = Dot(a, b);
    return Blend(a, b, Mathf::Clamp01(t), dot, HalfAngle(dot));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg) {
    // Angle() then Slerp(), sharing their dot product and arc cosine: every walking agent
    // turns by one each frame.
    const float dot = Dot(from, to);
    const float om = HalfAngle(dot);
    const float angle = 2.0f * om * kRad2Deg;
    if (angle < 1e-4f) return to;
    return Blend(from, to, Mathf::Clamp01(std::min(1.0f, maxDeg / angle)), dot, om);
}

namespace Mathf {
double RoundHalfEven(double v) {
    double r = std::round(v);  // halves away from zero
    if (std::fabs(v - std::trunc(v)) == 0.5) r = 2.0 * std::round(v / 2.0);
    return r;
}
int RoundToInt(double v) {
    return ClampToInt(RoundHalfEven(v));
}
}  // namespace Mathf
