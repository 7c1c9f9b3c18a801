/*
 * Gives the world plain value types whose operators return new values, and scalar helpers for
 * blending, stepping and saturating conversion to int. Quaternion builds on Vector3: an axis or a
 * direction goes in, a rotation comes out, and multiplying it by a vector turns that vector. Short
 * arithmetic sits inline here, while the longer rotation work and the rounding live in Math.cpp.
 * No state is kept between calls.
 */
#pragma once
// Vectors, quaternions and colours of the world. World y is up; the floor is the x-z plane.
// Rotations follow the left-handed convention: a positive yaw turns +z (forward) toward +x.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        return m > 1e-6f ? Vector2{x / m, y / m} : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    // A length of 1e-6 or less gives exactly zero. LookRotation tests for that result to spot a
    // missing direction, and LookRotations repeats the threshold in its lanes, so change them
    // together.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-6f ? *this / m : Vector3{};
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Operand order sets the sign: Cross(up, forward) is right, (1, 0, 0), and swapping them gives
    // (-1, 0, 0). LookRotation builds its axes on this.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return a + (b - a) * t;
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }
    // Lands exactly on the target once it is within maxDelta, so repeated steps never hover around
    // it. A negative maxDelta moves away.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
    // Mirror `dir` about the plane with unit normal `normal`.
    static constexpr Vector3 Reflect(Vector3 dir, Vector3 normal) {
        // With dir (1, -1, 0) and normal (0, 1, 0) the dot product is -1, so the result is (1, 1,
        // 0).
        return dir - normal * (2 * Dot(dir, normal));
    }
};
inline constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {}; }

    // The right-hand rotation is applied first, which is what gives Euler() its order. The product
    // is not renormalized, so long chains drift from unit length unless normalized() is called.
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Uses two cross products instead of a matrix; the quaternion must be of unit length or the
    // result is distorted.
    Vector3 operator*(Vector3 v) const;
    // Compares components exactly, so q and -q differ here although they are the same rotation;
    // Angle() treats them as equal.
    constexpr bool operator==(const Quaternion&) const = default;

    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions
    // Inline: physics turns every spinning body by one each step.
    Quaternion normalized() const {
        float m = std::sqrt(x * x + y * y + z * z + w * w);
        if (m < 1e-9f) return identity();
        return {x / m, y / m, z / m, w / m};
    }

    // The axis may have another length than 1, but must be longer than 1e-6 to survive
    // normalizing.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Degrees, applied z then x then y (roll, pitch, yaw).
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(Vector3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Pitch comes from an arc sine, so the angles may differ from those given to Euler(): (100, 0,
    // 0) reads back as about (80, 180, 180), the same rotation.
    Vector3 eulerAngles() const;  // degrees in [0, 360)
    // Turns +z onto forward, keeping +y as near to up as it can. A zero forward gives identity;
    // one parallel to up takes its right vector from world +z instead.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    // out[i] = LookRotation(forward[i]) to the bit, worked out four at a time in the vector
    // lanes: a crowd turns every frame.
    static void LookRotations(const Vector3* forward, Quaternion* out, size_t count);
    static float Angle(const Quaternion& a, const Quaternion& b);  // degrees
    // Takes the shorter way round by negating b when the dot product is negative. Nearly equal
    // rotations are blended linearly and normalized, since the sine divided by would be close to
    // zero.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    // Turns the fraction maxDeg / angle of the way: 30 degrees out of 90 is a Slerp at one third.
    // A negative maxDeg counts as no turn.
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg);
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color Lerp(Color a, Color b, float t) {
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
    }
};

namespace Mathf {
// The upper bound is applied last, so it wins if lo exceeds hi.
inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
// Beyond int range (a stored value can be anything) it gives the nearest int; NaN gives 0.
int RoundToInt(double v);
// A half is rounded at half its size and doubled: 2.5 becomes 1.25, then 1, then 2.
double RoundHalfEven(double v);
// The nearest int to an integral double, saturating at the int limits.
inline int ClampToInt(double v) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}
// Toward zero (the game's "truncate").
inline int TruncToInt(double v) {
    return ClampToInt(std::trunc(v));
}
// a + b stopping at the int limits instead of wrapping round.
inline int AddClamped(int a, long long b) {
    // Bounding b first keeps the 64-bit sum from overflowing. The bound lies far outside int
    // range, so the clamped answer is unchanged.
    const long long sum = static_cast<long long>(a) + std::clamp(b, -(1LL << 40), 1LL << 40);
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}
inline bool Approximately(float a, float b) {
    // The tolerance is relative above magnitude 1 and a flat 1e-6 below it; near 1000 it is about
    // 0.001.
    return std::fabs(a - b) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
}  // namespace Mathf
