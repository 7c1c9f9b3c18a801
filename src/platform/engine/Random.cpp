/*
 * Holds one generator state for the whole process, which InitState seeds and Next advances.
 * Integer and float draws alike take their bits from Next, so adding or reordering a draw changes
 * the later ones. GetState and SetState let a caller return to an earlier point in the sequence.
 */
#include "platform/engine/Random.h"

namespace {
Random::State g_state{{0x9E3779B97F4A7C15ull, 0xD1B54A32D192ED03ull}};

uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(uint64_t seed) {
    uint64_t x = seed;
    g_state.s[0] = SplitMix(x);
    g_state.s[1] = SplitMix(x);
    // An all-zero state would produce zeros for ever.
    if (g_state.s[0] == 0 && g_state.s[1] == 0) g_state.s[1] = 1;
}

// xoroshiro128+: fast, and the same sequence on every platform.
uint64_t Random::Next() {
    uint64_t s0 = g_state.s[0];
    uint64_t s1 = g_state.s[1];
    uint64_t result = s0 + s1;
    s1 ^= s0;
    g_state.s[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
    g_state.s[1] = (s1 << 37) | (s1 >> 27);
    return result;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first, because the full int range spans more than an int can hold.
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    // Rejection keeps every value equally likely.
    uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    uint64_t r;
    // For a span of 100 this redraws only the top 16 values of the 64-bit range.
    do {
        r = Next();
    } while (r >= limit);
    return static_cast<int>(minInclusive + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 random bits over 2^24 - 1 steps so that 1.0 is reachable.
    uint32_t bits = static_cast<uint32_t>(Next() >> 40);
    return static_cast<float>(bits) / 16777215.0f;
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * value();
}

Random::State Random::GetState() {
    return g_state;
}
void Random::SetState(const State& s) {
    g_state = s;
}
