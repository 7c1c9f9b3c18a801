// What the renderer leaves unsent because the camera cannot see it.

#include <gtest/gtest.h>

#include "platform/render/RenderMath.h"

TEST(Frustum, OnlySpheresWhollyOutsideTheViewAreLeftOut) {
    // At the origin looking along +z, 60 degrees high, twice as wide, 0.5 to 50 deep: at 10
    // ahead the view is about 5.8 up and 11.5 across from the middle.
    const Mat4 viewProj = Mat4::Perspective(60, 2, 0.5f, 50) * Mat4::View({0, 0, 0}, Quaternion());
    const Frustum view(viewProj);
    struct Case {
        const char* what;
        Vector3 centre;
        float radius;
        bool shows;
    } cases[] = {
        {"straight ahead", {0, 0, 10}, 0.5f, true},
        {"behind the camera", {0, 0, -3}, 1, false},
        {"behind but large enough to reach past it", {0, 0, -3}, 4, true},
        {"past the right edge", {14, 0, 10}, 1, false},
        {"straddling the right edge", {12, 0, 10}, 1, true},
        {"above the top", {0, 8, 10}, 1, false},
        {"below the bottom, touching it", {0, -6.5f, 10}, 1, true},
        {"beyond the far plane", {0, 0, 53}, 2, false},
        {"in front of the near plane", {0, 0, 0.2f}, 0.1f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.MayShow(c.centre, c.radius), c.shows) << c.what;
}
