#include "PhysicsFixture.h"

namespace {

using Lines = std::vector<std::string>;
using FlatPlane = PhysicsTest;

TEST_F(FlatPlane, BodyFallsOntoTheGroundWithAnUpwardNormal) {
    Entity* ground = Make("Ground", {0, -0.5f, 0});
    ground->AddComponent<BoxCollider2D>()->size = {20, 1};
    Entity* box = Make("Box", {0, 3, 0});
    box->AddComponent<BoxCollider2D>();
    auto* rb = box->AddComponent<Rigidbody2D>();
    Steps(150);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->velocity.y, 0, 1e-2);
    EXPECT_EQ(Sorted(), (Lines{"Box:CollisionEnter2D:Ground", "Ground:CollisionEnter2D:Box"}));
    const Collision2D& c = box->GetComponent<ContactJournal>()->collisions2D.at(0);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1, 1e-4);  // from the ground toward the box
    EXPECT_NEAR(c.contacts[0].point.y, 0, 0.1f);   // where it landed, give or take a step
    EXPECT_EQ(c.otherCollider, box->GetComponent<Collider2D>());
    EXPECT_EQ(c.otherRigidbody, rb);
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_GT(c.relativeVelocity.y, 0);  // seen from the falling box, the ground comes up
}

TEST_F(FlatPlane, ImpulseShotMeetsAWallTriggerAlongItsUpAxis) {
    Physics2D::SetGravity({0, 0});
    Entity* wall = Make("Wall", {-3, 0, 0});
    wall->AddComponent<BoxCollider2D>()->size = {0.2f, 4};
    Entity* shot = Make("Shot", {0, 0, 0});
    auto* rb = shot->AddComponent<Rigidbody2D>();
    rb->SetRotation(90);  // up now points along -x
    shot->AddComponent<CircleCollider2D>()->radius = 0.1f;
    shot->GetComponent<Collider2D>()->isTrigger = true;
    Vector3 up = shot->transform().up();
    EXPECT_NEAR(up.x, -1, 1e-5);
    EXPECT_NEAR(rb->rotation(), 90, 1e-4);
    rb->AddForce({up.x * 20, up.y * 20}, ForceMode2D::Impulse);
    Steps(25);
    EXPECT_LT(shot->transform().position().x, -3.2f);  // a trigger flies through
    EXPECT_EQ(Sorted(), (Lines{"Shot:TriggerEnter2D:Wall", "Shot:TriggerExit2D:Wall",
                               "Wall:TriggerEnter2D:Shot", "Wall:TriggerExit2D:Shot"}));
    // The 3D family does not see any of this.
    EXPECT_TRUE(Physics::RaycastAll({5, 0, 0}, {-1, 0, 0}).empty());
    EXPECT_EQ(Physics2D::Raycast({5, 0}, {-1, 0}).collider, wall->GetComponent<Collider2D>());
}

TEST_F(FlatPlane, CapsuleHasRoundEnds) {
    Entity* pill = Make("Pill", {0, 0, 0});
    auto* cap = pill->AddComponent<CapsuleCollider2D>();
    cap->size = {1, 3};
    // The straight side is 0.5 from the centre; the round end reaches 1.5 up, but not at
    // the corner of its bounding box.
    EXPECT_NEAR(Physics2D::Raycast({-5, 0}, {1, 0}).distance, 4.5f, 1e-3);
    EXPECT_NEAR(Physics2D::Raycast({0, 5}, {0, -1}).distance, 3.5f, 1e-3);
    RaycastHit2D nearTop = Physics2D::Raycast({-5, 1.45f}, {1, 0});
    ASSERT_TRUE(nearTop);
    EXPECT_NEAR(nearTop.distance, 5 - std::sqrt(0.25f - 0.45f * 0.45f), 1e-3);
    EXPECT_TRUE(Physics2D::OverlapCircleAll({0.45f, 1.45f}, 0.05f).empty());
    EXPECT_EQ(Physics2D::OverlapCircleAll({0.45f, 0.9f}, 0.05f).size(), 1u);
}

}  // namespace
