/*
 * Checks rays, sphere overlaps and bounds against shapes simple enough to work out by hand. The
 * Queries tests share one small scene, built afresh before each test, and query it without
 * stepping the engine. The Reshaping tests build an engine for each table row instead, measure
 * where a ray meets a collider, write one field, run one physics step and measure again.
 */
#include "PhysicsFixture.h"

namespace {

// No test on this fixture runs a frame, so queries must find colliders that have only just been
// added. Moving a shape here shifts the numbers worked out in the tests below.
class Queries : public PhysicsTest {
protected:
    // A wall 1 thick at x 4..5 and 2 tall (y 0..2) on layer 9, a trigger zone in front of it
    // at x 2..3 on layer 13, and a low crate at x 7..8 reaching only up to y 0.5.
    void SetUp() override {
        Entity* wall = Make("Wall", {4.5f, 1, 0}, 9);
        Box(wall, {1, 2, 6});
        Entity* zone = Make("Zone", {2.5f, 1, 0}, 13);
        Box(zone, {1, 2, 6}, true);
        Entity* crate = Make("Crate", {7.5f, 0.25f, 0}, 9);
        Box(crate, {1, 0.5f, 1});
    }
    // Keeps the order of the hits, so comparing the result with a list also checks the sorting by
    // distance.
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (const auto& h : hits)
            out.push_back(h.collider->name());
        return out;
    }
};

TEST_F(Queries, RayReportsTheNearestHitWithPointNormalAndDistance) {
    RaycastHit hit;
    // Triggers are ignored because the zone's face at x 2 would otherwise be the nearest hit,
    // ahead of the wall's at x 4.
    ASSERT_TRUE(Physics::Raycast({0, 1, 0.5f}, {1, 0, 0}, hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->name(), "Wall");
    EXPECT_NEAR(hit.distance, 4, 1e-4);
    EXPECT_NEAR(hit.point.x, 4, 1e-4);
    EXPECT_FLOAT_EQ(hit.point.y, 1);
    EXPECT_NEAR(hit.point.z, 0.5f, 1e-4);
    EXPECT_NEAR(hit.normal.x, -1, 1e-5);
    EXPECT_EQ(hit.transform(), &engine.Find("Wall")->transform());

    // From the far side the normal faces the other way; a slanted direction is normalised.
    ASSERT_TRUE(Physics::Raycast({10, 1, 0}, {-3, 5, 0}, hit, 100, Physics::AllLayers,
                                 QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->name(), "Wall");  // the crate is too low for a ray at y 1
    // The upward 5 in the direction is dropped and the rest brought to length 1: the ray runs
    // level from x 10 to the wall's far face at x 5, a distance of 5.
    EXPECT_NEAR(hit.distance, 5, 1e-4);
    EXPECT_NEAR(hit.normal.x, 1, 1e-5);
}

TEST_F(Queries, RayFiltersByDistanceLayerTriggerAndHeight) {
    struct Case {
        const char* what;
        Vector3 origin;
        float maxDistance;
        int mask;
        QueryTriggerInteraction triggers;
        const char* first;  // "" for no hit
    };
    // One bit per layer: every bit is set but the zone's 13, so the wall and crate on layer 9 stay
    // visible.
    const int notZone = ~(1 << 13);
    // The zone's face is 2 away from x 0, so a reach of 1.9 misses it and 2.01 meets it. The mask
    // and the trigger setting must both let a collider through: the zone's own layer with triggers
    // ignored finds nothing. A ray that starts inside the wall does not report it, and at y 1 it
    // then passes over the crate.
    const Case cases[] = {
        {"triggers by default",
         {0, 1, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::UseGlobal,
         "Zone"},
        {"triggers ignored",
         {0, 1, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         "Wall"},
        {"trigger layer masked out",
         {0, 1, 0},
         100,
         notZone,
         QueryTriggerInteraction::Collide,
         "Wall"},
        {"only the trigger layer", {0, 1, 0}, 100, 1 << 13, QueryTriggerInteraction::Ignore, ""},
        {"too short", {0, 1, 0}, 1.9f, Physics::AllLayers, QueryTriggerInteraction::Collide, ""},
        {"just long enough",
         {0, 1, 0},
         2.01f,
         Physics::AllLayers,
         QueryTriggerInteraction::Collide,
         "Zone"},
        {"over the wall",
         {0, 2.5f, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         ""},
        {"low ray under nothing reaches the crate",
         {6, 0.2f, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         "Crate"},
        {"from inside the wall",
         {4.5f, 1, 0},
         100,
         Physics::AllLayers,
         QueryTriggerInteraction::Ignore,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool got = Physics::Raycast(c.origin, {1, 0, 0}, hit, c.maxDistance, c.mask, c.triggers);
        EXPECT_EQ(got, *c.first != 0);
        // The collider is read only after a hit; a miss has already been judged by the comparison
        // above.
        if (got && *c.first) {
            EXPECT_EQ(hit.collider->name(), c.first);
        }
    }
    // Changes what UseGlobal means, so it has to come after the table, whose first row expects
    // triggers to be hit. The ray below leaves its trigger argument out and must now pass through
    // the zone to the wall.
    Physics::SetQueriesHitTriggers(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->name(), "Wall");
}

TEST_F(Queries, RaycastAllListsEveryColliderNearestFirst) {
    // At y 0.3 the ray is below the crate's top at 0.5, so it crosses all three shapes; at y 1, in
    // the next check, it clears the crate.
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0.3f, 0}, {1, 0, 0})),
              (std::vector<std::string>{"Zone", "Wall", "Crate"}));
    EXPECT_EQ(Names(Physics::RaycastAll({0, 1, 0}, {1, 0, 0}, 100, ~(1 << 13))),
              (std::vector<std::string>{"Wall"}));
    EXPECT_TRUE(Physics::RaycastAll({0, 1, 0}, {0, 1, 0}).empty());  // no horizontal part
}

TEST_F(Queries, OverlapSphereTreatsShapesAsUprightPrisms) {
    struct Case {
        const char* what;
        Vector3 center;
        float radius;
        std::vector<std::string> found;
    };
    // Reach is measured to the nearest point of a shape. From x 6.3 a radius of 0.6 ends at 6.9,
    // short of the crate's side at 7. From y 1.4 the crate's top is 0.9 below, between the radii
    // 0.85 and 0.95. At x 3.5 the zone's end at 3 and the wall's face at 4 are both 0.5 away.
    const Case cases[] = {
        {"beside the crate", {7, 0.25f, 0}, 0.6f, {"Crate"}},
        {"just short of the crate", {6.3f, 0.25f, 0}, 0.6f, {}},
        // 0.4 above the crate's top and 0.4 beside it: sqrt(0.32) = 0.57 from its edge.
        {"diagonally above its edge, within reach", {6.6f, 0.9f, 0}, 0.6f, {"Crate"}},
        {"diagonally above its edge, out of reach", {6.6f, 0.9f, 0}, 0.55f, {}},
        {"straight above it", {7.5f, 1.4f, 0}, 0.95f, {"Crate"}},
        {"straight above it, too high", {7.5f, 1.4f, 0}, 0.85f, {}},
        {"between wall and zone", {3.5f, 1, 0}, 0.6f, {"Wall", "Zone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (Collider* col : Physics::OverlapSphere(c.center, c.radius))
            names.push_back(col->name());
        // The rows list names alphabetically, so the test does not depend on the order in which
        // OverlapSphere returns them.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found);
    }
    // The mask admits nothing but the zone, and the trigger setting then drops it.
    EXPECT_TRUE(Physics::OverlapSphere({3.5f, 1, 0}, 0.6f, 1 << 13, QueryTriggerInteraction::Ignore)
                    .empty());
}

TEST_F(Queries, BoundsAreTheTurnedFootprintAndTheVerticalExtent) {
    Entity* e = Make("Turned", {1, 2, 3});
    e->transform().localRotation = Quaternion::Euler(0, 90, 0);
    e->transform().localScale = {2, 1, 1};
    BoxCollider* box = Box(e, {1, 2, 3});
    // Lifts the middle of the box from the entity's y 2 to 3; half its height of 2 either way
    // gives the 2 to 4 checked below.
    box->center = {0, 1, 0};
    Bounds b = box->bounds();
    // Scaled to 2 x 2 x 3, turned a quarter: 3 wide in x, 2 deep in z.
    EXPECT_NEAR(b.min.x, -0.5f, 1e-5);
    // Half of the turned width of 3 on either side of x 1 gives -0.5 to 2.5; likewise half of 2
    // around z 3 gives 2 to 4.
    EXPECT_NEAR(b.max.x, 2.5f, 1e-5);
    EXPECT_NEAR(b.min.z, 2, 1e-5);
    EXPECT_NEAR(b.max.z, 4, 1e-5);
    EXPECT_NEAR(b.min.y, 2, 1e-5);
    EXPECT_NEAR(b.max.y, 4, 1e-5);
    EXPECT_NEAR(b.center.y, 3, 1e-5);
    EXPECT_NEAR(b.extents.x, 1.5f, 1e-5);
    // Touching boxes intersect, as the game's hit test counts touching.
    Bounds right = Bounds::FromMinMax({2.5f, 0, 0}, {3, 9, 9});
    // The two boxes overlap in y and z, so x alone decides: both have an edge at exactly 2.5, and
    // moving the other to 2.51 opens a gap.
    EXPECT_TRUE(b.Intersects(right));
    EXPECT_FALSE(b.Intersects(Bounds::FromMinMax({2.51f, 0, 0}, {3, 9, 9})));
    // The point is the box's maximum corner, so the upper limit counts as inside on all three
    // axes.
    EXPECT_TRUE(b.Contains({2.5f, 4, 4}));
}

// The game grows, shrinks and turns colliders by writing their fields; each field of each
// kind of collider read by its shape must reshape what the physics sees from the next step.
TEST(Reshaping, ShapeFieldsWrittenLaterReshapeTheColliderFromTheNextStep) {
    struct Case {
        const char* what;
        void (*make)(Entity& e);
        void (*change)(Entity& e);
        float y;              // the height of a ray from x = -5 toward +x, along z = 0
        float before, after;  // where the ray first meets the collider; -1 for nowhere
    };
    // The distances count from x -5 to the near side of a shape centred on x 0. A box 1 long
    // starts at -0.5, giving 4.5; made 3 long it starts at -1.5, giving 3.5. Rows that begin with
    // -1 send the ray above the original shape, so growing taller is what brings it into the path:
    // a box 3 tall around y 0.5 reaches y 2, above the ray at 1.5.
    const Case cases[] = {
        {"box made longer", [](Entity& e) { e.AddComponent<BoxCollider>(); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->size.x = 3; }, 0.5f, 4.5f, 3.5f},
        {"box made taller", [](Entity& e) { e.AddComponent<BoxCollider>(); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->size.y = 3; }, 1.5f, -1, 4.5f},
        {"box moved off its entity", [](Entity& e) { e.AddComponent<BoxCollider>(); },
         [](Entity& e) { e.GetComponent<BoxCollider>()->center.x = -1; }, 0.5f, 4.5f, 3.5f},
        {"sphere grown", [](Entity& e) { e.AddComponent<SphereCollider>(); },
         [](Entity& e) { e.GetComponent<SphereCollider>()->radius = 1.5f; }, 0.5f, 4.5f, 3.5f},
        {"sphere moved aside", [](Entity& e) { e.AddComponent<SphereCollider>(); },
         [](Entity& e) { e.GetComponent<SphereCollider>()->center.z = 3; }, 0.5f, 4.5f, -1},
        {"capsule widened", [](Entity& e) { e.AddComponent<CapsuleCollider>(); },
         [](Entity& e) { e.GetComponent<CapsuleCollider>()->radius = 1.5f; }, 0.5f, 4.5f, 3.5f},
        {"capsule made taller", [](Entity& e) { e.AddComponent<CapsuleCollider>(); },
         [](Entity& e) { e.GetComponent<CapsuleCollider>()->height = 4; }, 2, -1, 4.5f},
        {"controller widened", [](Entity& e) { e.AddComponent<CharacterController>(); },
         [](Entity& e) { e.GetComponent<CharacterController>()->radius = 1.5f; }, 0.5f, 4.5f, 3.5f},
        {"controller made taller", [](Entity& e) { e.AddComponent<CharacterController>(); },
         [](Entity& e) { e.GetComponent<CharacterController>()->height = 4; }, 2, -1, 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each row keeps the colliders of earlier rows out of the ray's path.
        Engine engine;
        engine.AddSystem(std::make_unique<PhysicsSystem>());
        Entity* e = engine.CreateEntity("It");
        e->transform().localPosition = {0, 0.5f, 0};
        c.make(*e);
        // Reads the row and casts anew at each call, so the same ray serves before and after the
        // change. A miss becomes -1, which no real distance can equal.
        auto first = [&] {
            RaycastHit hit;
            bool met = Physics::Raycast({-5, c.y, 0}, {1, 0, 0}, hit, 100);
            return met ? hit.distance : -1.0f;
        };
        // This step and the reading after it make the physics take in the original shape first.
        // Without them the second reading would not show that a shape already in use is reshaped.
        engine.Frame(engine.time().fixedDeltaTime);
        EXPECT_NEAR(first(), c.before, 1e-3);
        c.change(*e);
        engine.Frame(engine.time().fixedDeltaTime);
        EXPECT_NEAR(first(), c.after, 1e-3);
    }
}

// The entity stays at the origin and the ray runs along y 0, so no row needs a height. Each row
// expects a hit both before and after its change, which is why the distance is read without a test
// for a miss.
TEST(Reshaping, FlatShapeFieldsWrittenLaterReshapeTheColliderFromTheNextStep) {
    struct Case {
        const char* what;
        void (*make)(Entity& e);
        void (*change)(Entity& e);
        float before, after;  // where a ray from (-5, 0) toward +x first meets it
    };
    const Case cases[] = {
        {"box made longer", [](Entity& e) { e.AddComponent<BoxCollider2D>(); },
         [](Entity& e) { e.GetComponent<BoxCollider2D>()->size.x = 3; }, 4.5f, 3.5f},
        {"box moved off its entity", [](Entity& e) { e.AddComponent<BoxCollider2D>(); },
         [](Entity& e) { e.GetComponent<BoxCollider2D>()->offset.x = -1; }, 4.5f, 3.5f},
        {"circle grown", [](Entity& e) { e.AddComponent<CircleCollider2D>(); },
         [](Entity& e) { e.GetComponent<CircleCollider2D>()->radius = 1.5f; }, 4.5f, 3.5f},
        {"circle moved off its entity", [](Entity& e) { e.AddComponent<CircleCollider2D>(); },
         [](Entity& e) { e.GetComponent<CircleCollider2D>()->offset.x = -1; }, 4.5f, 3.5f},
        {"capsule widened", [](Entity& e) { e.AddComponent<CapsuleCollider2D>(); },
         [](Entity& e) { e.GetComponent<CapsuleCollider2D>()->size.x = 2; }, 4.75f, 4},
        {"capsule turned on its side", [](Entity& e) { e.AddComponent<CapsuleCollider2D>(); },
         [](Entity& e) {
             // Turning the capsule moves its near side from 0.25 to 0.5 left of the entity, so the
             // distance drops from 4.75 to 4.5 with its size left unwritten.
             e.GetComponent<CapsuleCollider2D>()->direction = CapsuleDirection2D::Horizontal;
         },
         4.75f, 4.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.AddSystem(std::make_unique<PhysicsSystem>());
        Entity* e = engine.CreateEntity("It");
        c.make(*e);
        engine.Frame(engine.time().fixedDeltaTime);
        EXPECT_NEAR(Physics2D::Raycast({-5, 0}, {1, 0}).distance, c.before, 1e-3);
        c.change(*e);
        engine.Frame(engine.time().fixedDeltaTime);
        // The field was written before the frame above, and this reading must already show it: one
        // step is all the delay allowed.
        EXPECT_NEAR(Physics2D::Raycast({-5, 0}, {1, 0}).distance, c.after, 1e-3);
    }
}

}  // namespace
