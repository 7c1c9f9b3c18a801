#include <cmath>

#include "PhysicsFixture.h"

namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, ForceModesReachTheSameSpeedTheirOwnWay) {
    const float m = 2, dt = 0.02f;
    const Vector3 v{3, 0, -4};
    struct Case {
        ForceMode mode;
        Vector3 push;
        bool immediate;  // velocity changes before any step
    };
    const Case cases[] = {
        {ForceMode::Force, v * (m / dt), false},
        {ForceMode::Acceleration, v / dt, false},
        {ForceMode::Impulse, v * m, true},
        {ForceMode::VelocityChange, v, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Entity* e = Make("Body", {0, 1, 0});
        e->AddComponent<SphereCollider>()->radius = 0.2f;
        Rigidbody* rb = Body(e);
        rb->mass = m;
        Steps(1);
        rb->AddForce(c.push, c.mode);
        EXPECT_EQ(rb->velocity == v, c.immediate);
        Steps(1);
        EXPECT_NEAR(rb->velocity.x, v.x, 1e-4);
        EXPECT_NEAR(rb->velocity.z, v.z, 1e-4);
        // A push is spent in one step: the body coasts on at the same speed.
        Vector3 at = e->transform().position();
        Steps(5);
        EXPECT_NEAR(rb->velocity.x, v.x, 1e-4);
        EXPECT_NEAR(e->transform().position().x - at.x, v.x * 5 * dt, 1e-3);
        EXPECT_NEAR(e->transform().position().z - at.z, v.z * 5 * dt, 1e-3);
        Destroy(e);
        Steps(1);
    }
}

TEST_F(Bodies, VerticalForcesAndGravityMoveTheHeightAndTheFloorStopsIt) {
    Entity* e = Make("Body", {0, 3, 0});
    e->AddComponent<SphereCollider>()->radius = 0.5f;
    Rigidbody* rb = Body(e);
    rb->AddForce({0, 2, 0}, ForceMode::VelocityChange);
    Steps(1);
    EXPECT_GT(e->transform().position().y, 3);
    rb->useGravity = true;
    Steps(200);
    EXPECT_FLOAT_EQ(e->transform().position().y, 0.5f);  // the sphere rests on y = 0
    EXPECT_EQ(rb->velocity.y, 0);
    EXPECT_NEAR(Physics::gravity().y, -9.81f, 1e-6);
}

TEST_F(Bodies, DragSlowsAndConstraintsHold) {
    Entity* e = Make("Body", {0, 0, 0});
    Box(e, {0.5f, 0.5f, 1});
    Rigidbody* rb = Body(e);
    rb->drag = 5;
    rb->constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionZ;
    rb->velocity = {4, 0, 4};
    rb->angularVelocity = {0, 3, 0};
    Steps(10);
    EXPECT_LT(rb->velocity.x, 4 * 0.7f);
    EXPECT_GT(rb->velocity.x, 0);
    EXPECT_FLOAT_EQ(e->transform().position().z, 0);
    EXPECT_EQ(e->transform().rotation(), Quaternion::identity());
}

TEST_F(Bodies, SpinTurnsTheEntityAboutTheVertical) {
    struct Case {
        float spin;  // radians per second about +y
        int steps;
    };
    // Half a turn per second, and a spin too slow for any one step's turn to be written (yet
    // above what Box2D lets fall asleep): it still adds up.
    const Case cases[] = {{kPi, 25}, {0.045f, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spin);
        Entity* e = Make("Body", {0, 0, 0});
        Box(e, {1, 1, 2});
        Rigidbody* rb = Body(e);
        rb->angularDrag = 0;
        rb->angularVelocity = {0, c.spin, 0};
        Steps(c.steps);
        // Positive spin about +y turns forward (+z) toward +x.
        const float turned = c.spin * 0.02f * static_cast<float>(c.steps);
        Vector3 f = e->transform().forward();
        EXPECT_NEAR(f.x, std::sin(turned), 2e-3);
        EXPECT_NEAR(f.z, std::cos(turned), 2e-3);
        Destroy(e);
        Steps(1);
    }
}

TEST_F(Bodies, SettingTheTransformTeleportsADynamicBody) {
    Entity* e = Make("Shot", {0, 1, 0});
    e->AddComponent<SphereCollider>()->radius = 0.2f;
    Rigidbody* rb = Body(e);
    rb->velocity = {5, 0, 0};
    Steps(3);
    e->transform().localPosition = {10, 2, -3};
    Steps(1);
    Vector3 p = e->transform().position();
    EXPECT_NEAR(p.x, 10 + 5 * 0.02f, 1e-4);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_FLOAT_EQ(p.z, -3);
    // It is really there: a wall next to the new place stops it.
    Entity* wall = Make("Wall", {11, 1, 0});
    Box(wall, {0.2f, 4, 10});
    Steps(30);
    EXPECT_LT(e->transform().position().x, 11);
    EXPECT_EQ(Sorted(),
              (std::vector<std::string>{"Shot:CollisionEnter:Wall", "Wall:CollisionEnter:Shot"}));
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    Entity* pusher = Make("Pusher", {0, 0, 0});
    Box(pusher);
    Rigidbody* rb = Body(pusher, true);
    Entity* crate = Make("Crate", {1.2f, 0, 0});
    Box(crate, {0.5f, 0.5f, 0.5f});
    Body(crate);
    for (int i = 0; i < 50; ++i) {
        pusher->transform().localPosition.x += 0.05f;  // 2.5 units per second
        Steps(1);
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.5f, 1e-5);
    EXPECT_GT(crate->transform().position().x, 2.5f + 0.5f + 0.25f - 0.05f);
    EXPECT_NEAR(rb->velocity.x, 2.5f, 1e-3);
    // MovePosition travels there during the next step and writes the transform back.
    rb->MovePosition({2.5f, 0, 1});
    Steps(1);
    EXPECT_EQ(pusher->transform().position(), (Vector3{2.5f, 0, 1}));
}

TEST_F(Bodies, BodyAddedAfterItsColliderTakesTheColliderOver) {
    Entity* e = Make("Late", {0, 0, 0});
    Box(e);
    Steps(1);  // a static collider for now
    Rigidbody* rb = Body(e);
    rb->velocity = {2, 0, 0};
    Steps(10);
    EXPECT_NEAR(e->transform().position().x, 0.4f, 1e-4);
    EXPECT_EQ(e->GetComponent<Collider>()->attachedRigidbody(), rb);
    // Without its body the collider is static again, where the entity now is.
    Destroy(rb);
    Steps(1);
    EXPECT_EQ(e->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    float x = e->transform().position().x;
    Steps(5);
    EXPECT_EQ(e->transform().position().x, x);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-3, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.point.x, x - 0.5f, 1e-3);
}

}  // namespace
