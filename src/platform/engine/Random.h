#pragma once
// The engine's one random stream, seeded from --seed so headless play repeats exactly.

#include <cstdint>

class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); an empty range gives minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive], both ends reachable.
    static float Range(float minInclusive, float maxInclusive);
    // Float in [0, 1], both ends reachable.
    static float value();
    // Percent roll: an integer from [0, 100) below `chance`.
    static bool Chance(float chance) { return static_cast<float>(Range(0, 100)) < chance; }

    struct State {
        uint64_t s[2];
    };
    static State GetState();
    static void SetState(const State& s);

private:
    static uint64_t Next();
};
