/*
 * Pins down the numeric rules of the math helpers: how halves round, which ends a random range can
 * return, and which way rotations turn the forward vector. Random draws come from shared state, so
 * that test seeds it first and gets the same draws on each run.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Random.h"

TEST(Rounding, HalvesGoToTheEvenNeighbourAndTruncationGoesTowardZero) {
    struct Case {
        double in;
        int round;
        int trunc;
    };
    // Rounding halves upward would turn 2.5 into 3 and -2.5 into -2; here both go to the even 2
    // and -2. Flooring would turn -0.4 into -1, while truncation gives 0.
    const Case cases[] = {{2.5, 2, 2},    {3.5, 4, 3},  {-2.5, -2, -2},    {-3.5, -4, -3},
                          {2.4999, 2, 2}, {2.51, 3, 2}, {122.5, 122, 122}, {-0.4, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
        EXPECT_EQ(Mathf::TruncToInt(c.in), c.trunc) << c.in;
    }
}

TEST(RandomRanges, IntegerTopIsExcludedFloatEndsAreReachableAndSeedsRepeat) {
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert(Random::Range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Random::Range(5, 5), 5);  // empty range gives the bottom
    // A reversed range also gives its first argument.
    EXPECT_EQ(Random::Range(5, -1), 5);

    // Both start at the wrong end so that only real draws can move them. Of 200000 even draws,
    // about 20 should land within 1e-4 of each end.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = Random::value();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_LT(lo, 1e-4f);
    EXPECT_GT(hi, 1 - 1e-4f);

    Random::InitState(42);
    int a = Random::Range(0, 1000000);
    float b = Random::Range(-2.0f, 2.0f);
    // The same seed repeats results only when the calls come in the same order, so the integer is
    // drawn before the float again.
    Random::InitState(42);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::Range(-2.0f, 2.0f), b);
}

TEST(Quaternions, YawTurnsForwardTowardRightAndEulerRoundTrips) {
    Vector3 f = Quaternion::Euler(0, 90, 0) * Vector3::forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);
    Quaternion q = Quaternion::Euler(10, 200, 30);
    Vector3 e = q.eulerAngles();
    Quaternion back = Quaternion::Euler(e);
    // Compares the rotations, not the angles, because different Euler angles can describe one
    // rotation.
    EXPECT_LT(Quaternion::Angle(q, back), 0.01f);
    Quaternion look = Quaternion::LookRotation({-1, 0, 0});
    EXPECT_NEAR((look * Vector3::forward()).x, -1, 1e-5);
}

// A crowd's facings are worked out four at a time; each must be the one-at-a-time facing to
// the bit, whichever case of the rotation matrix it falls in and whatever odd value it holds.
TEST(Quaternions, FacingsFourAtATimeAreEachFacingToTheBit) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Vector3> forwards = {
        {0, 0, 1},          {0, 0, -1},           {1, 0, 0},           {-1, 0, 0},
        {0.3f, 0, 0.7f},    {-0.3f, 0, 0.7f},     {0.3f, 0, -0.7f},    {-0.8f, 0, -0.1f},
        {1e-7f, 0, -1e-7f}, {1e30f, 0, 2e30f},    {0, 1, 0},           {0, -1, 0},
        {0.2f, 5, 0.1f},    {0.5f, -0.5f, -0.5f}, {0, 0, 0},           {-0.0f, 0, -0.0f},
        {-0.0f, 0, -1},     {1, 0, -0.0f},        {nan, 0, 1},         {inf, 0, 1},
        {-inf, 0, -inf},    {3, 0, -4},           {-2, 1e-3f, -1e-3f}, {1e-3f, 0, -2},
        {7, -7, 7},
    };
    // There are 25 directions, six groups of four and one left over, so the batch also has to
    // handle an incomplete group.
    std::vector<Quaternion> batch(forwards.size());
    Quaternion::LookRotations(forwards.data(), batch.data(), forwards.size());
    for (size_t i = 0; i < forwards.size(); ++i) {
        const Quaternion one = Quaternion::LookRotation(forwards[i]);
        // Compares bytes because == would call a NaN different from itself and -0 equal to 0.
        EXPECT_EQ(std::memcmp(&one, &batch[i], sizeof one), 0)
            << i << ": " << forwards[i].x << ", " << forwards[i].y << ", " << forwards[i].z;
    }
}
