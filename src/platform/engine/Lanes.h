#pragma once
// Four floats or ints at once in the compiler's vector extension (SSE on x86, NEON on ARM),
// for the loops that a crowd or a world runs every frame. Each lane rounds as the same
// operation on one float does.

#include <cmath>
#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace lanes {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

inline F4 Splat(float v) {
    return F4{v, v, v, v};
}
inline I4 Splat(int32_t v) {
    return I4{v, v, v, v};
}
inline F4 Abs(F4 v) {
    return reinterpret_cast<F4>(reinterpret_cast<I4>(v) & Splat(0x7fffffff));
}
inline F4 Sqrt(F4 v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}
// a where the mask's lane is all ones, b where it is zero.
inline F4 Select(I4 mask, F4 a, F4 b) {
    return reinterpret_cast<F4>((mask & reinterpret_cast<I4>(a)) |
                                (~mask & reinterpret_cast<I4>(b)));
}

}  // namespace lanes
