/*
 * Tests navigation on small rooms made for the purpose: first the mesh itself, then agents walking
 * on it. A test describes the floor and obstacles with Room, Box and Circle, hands them to
 * Rebuild, spawns agents and steps the engine frame by frame, comparing positions with distances
 * worked out here. The engine, its navigation system and the mesh are shared within a test, so
 * cases run in a loop rebuild the mesh or destroy their agent before the next one begins.
 */
#include "platform/nav/Navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Counts arrivals; the way game code hooks in.
class CountingAgent : public PathAgent {
public:
    int reached = 0;

protected:
    void OnTargetReached() override { ++reached; }
};

}  // namespace

// The registered name is what the JSON template in the chaser test uses to create this type.
VC_REGISTER_COMPONENT(CountingAgent) {
    return PathAgent::Definition<CountingAgent>("Test_CountingAgent");
}

namespace {

// Height is left out because obstacle centres sit at 0.5 while agents stand at other heights.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Distance on the floor from `p` to the obstacle's footprint (0 inside), worked out here
// without the mesh builder's outlines.
float FootprintDistance(const NavObstacle& o, Vector3 p) {
    if (o.shape == NavObstacle::Circle) return std::max(0.0f, Flat(p, o.center) - o.radius);
    // Undoing the yaw brings the point into the box's own frame, where the footprint is an upright
    // rectangle. For half extents 2 by 0.5, a local point (3, 0, 1.5) is 1 beyond each side, so
    // the distance is the corner's 1.41.
    Vector3 local = Quaternion::Euler(0, o.yawDegrees, 0).Inverse() * (p - o.center);
    float dx = std::max(std::fabs(local.x) - o.halfExtents.x, 0.0f);
    float dz = std::max(std::fabs(local.z) - o.halfExtents.z, 0.0f);
    return std::hypot(dx, dz);
}

// A centre at 0.5 with half height 0.5 makes the box stand on the floor and reach up to 1. The
// shape keeps its default.
NavObstacle Box(float x, float z, float hx, float hz, float yaw = 0) {
    NavObstacle o;
    o.center = {x, 0.5f, z};
    o.halfExtents = {hx, 0.5f, hz};
    o.yawDegrees = yaw;
    return o;
}

NavObstacle Circle(float x, float z, float r) {
    NavObstacle o;
    o.shape = NavObstacle::Circle;
    o.center = {x, 0.5f, z};
    o.radius = r;
    return o;
}

// Fine cells keep the expected spots tight.
constexpr float kCell = 0.1f;

// The mesh edge keeps at least the agent radius from a footprint and, with the footprints
// grown by up to ~1.7 cells more and outlines simplified by a cell, lies within this much
// beyond it.
float EdgeSlack(float cell) {
    return 3.5f * cell;
}
// With the fine 0.1 cells this is 0.35, the tolerance for spots expected at a mesh edge.
const float kEdgeSlack = EdgeSlack(kCell);

// A square floor at height 0, centred on the origin and 2 * half wide. The agent radius and other
// settings keep their defaults.
NavBuildInput Room(float half, std::vector<NavObstacle> obstacles = {}) {
    NavBuildInput in;
    in.boundsMin = {-half, 0, -half};
    in.boundsMax = {half, 0, half};
    in.obstacles = std::move(obstacles);
    in.cellSize = kCell;
    return in;
}

class NavigationTest : public ::testing::Test {
protected:
    // The engine takes over the system, and nav is only a borrowed pointer to it. This relies on
    // engine being declared before nav, since members are initialised in that order.
    NavigationTest() : nav(engine.AddSystem(std::make_unique<NavigationSystem>())) {}

    template <class T = CountingAgent>
    T* Spawn(const char* name, Vector3 at, float speed = 3) {
        Entity* e = engine.CreateEntity(name);
        // Placed before the agent is added, so the component finds its entity already in position.
        e->transform().SetPosition(at);
        T* a = e->AddComponent<T>();
        a->maxSpeed = speed;
        return a;
    }
    static Vector3 Pos(const PathAgent* a) { return a->transform().position(); }

    // Runs frames until `done` or the time runs out, checking `each` after every frame.
    template <class Each>
    bool RunChecking(double seconds, const std::function<bool()>& done, Each each) {
        // Frames are a sixtieth of a second, so 20 seconds is 1200 of them.
        int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            engine.RunFrames(1);
            // Runs before the test for `done`, so the frame of arrival is checked too.
            each();
            if (done()) return true;
        }
        return false;
    }

    Engine engine;
    NavigationSystem* nav;
};

// ---- the mesh ---------------------------------------------------------------------------

TEST_F(NavigationTest, MeshKeepsTheRadiusFromFootprintsAndWallsAndCoversTheRest) {
    struct Case {
        const char* name;
        NavObstacle obstacle;
        bool blocks;
    };
    // At a centre height of 3.5 the box spans 3 to 4; the sunken one below, at -0.6, spans -1.1 to
    // -0.1. Neither may cut the floor.
    NavObstacle overhead = Box(0, 0, 1.5f, 1.5f);
    overhead.center.y = 3.5f;  // above the agents' heads
    NavObstacle sunken = Box(0, 0, 1.5f, 1.5f);
    sunken.center.y = -0.6f;  // a floor slab under the room
    const Case cases[] = {
        {"box", Box(1, -2, 2, 0.5f), true},   {"turned box", Box(-1, 1, 2.5f, 0.3f, 33), true},
        {"circle", Circle(2, 2, 1.2f), true}, {"box across the wall", Box(8.5f, 0, 2, 2, 10), true},
        {"overhead", overhead, false},        {"under the floor", sunken, false},
    };
    const float half = 9;
    // The fine cells could hide rounding faults that appear only at the default size, so both are
    // tried.
    for (float cell : {kCell, NavBuildInput{}.cellSize}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " with cells of " + std::to_string(cell));
            NavBuildInput in = Room(half, {c.obstacle});
            in.cellSize = cell;
            ASSERT_TRUE(nav->Rebuild(in));
            const float r = in.agentRadius;
            for (const auto& poly : nav->Polygons()) {
                ASSERT_GE(poly.size(), 3u);
                for (size_t i = 0; i < poly.size(); ++i) {
                    Vector3 a = poly[i], b = poly[(i + 1) % poly.size()];
                    // Points along the edge are sampled, not just its corners, because an edge
                    // between two clear corners can still cut across a footprint. The modulo above
                    // brings in the closing edge from the last corner to the first.
                    for (float t = 0; t <= 1; t += 0.05f) {
                        Vector3 p = Vector3::Lerp(a, b, t);
                        ASSERT_LE(std::fabs(p.x), half - r + 1e-3f);
                        ASSERT_LE(std::fabs(p.z), half - r + 1e-3f);
                        if (c.blocks) {
                            ASSERT_GE(FootprintDistance(c.obstacle, p), r - 1e-3f);
                        }
                    }
                }
            }
            // Whatever is comfortably clear is walkable: footprints do not grow much more.
            for (float x = -half + 1; x <= half - 1; x += 0.5f) {
                // The grid stays 1 away from the walls, so the mesh's margin there does not come
                // into play.
                for (float z = -half + 1; z <= half - 1; z += 0.5f) {
                    Vector3 p{x, 0, z}, q;
                    // Points in the band between the radius and the slack may fall on either side
                    // of the mesh edge, so nothing is claimed about them.
                    if (c.blocks && FootprintDistance(c.obstacle, p) < r + EdgeSlack(cell))
                        continue;
                    // A point on the mesh is its own nearest point, so a gap of almost zero means
                    // it is walkable.
                    ASSERT_TRUE(nav->NearestPoint(p, q));
                    ASSERT_LT(Flat(p, q), 1e-3f) << x << ", " << z;
                }
            }
        }
    }
}

TEST_F(NavigationTest, UnusableInputLeavesNoMeshAndSaysWhy) {
    struct Case {
        const char* name;
        NavBuildInput input;
    };
    NavBuildInput narrow = Room(5);
    narrow.boundsMax.z = narrow.boundsMin.z + 0.8f;  // less than two radii wide
    // The box reaches 4 each way and the room only 3, so no floor is left.
    NavBuildInput covered = Room(3, {Box(0, 0, 4, 4)});
    NavBuildInput badCell = Room(5);
    badCell.cellSize = 0;
    const Case cases[] = {{"narrow", narrow}, {"covered", covered}, {"bad cell", badCell}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good mesh is built first, so a failed Rebuild has to drop it rather than leave the old
        // one in use.
        ASSERT_TRUE(nav->Rebuild(Room(5)));
        ScopedLogCapture log;
        EXPECT_FALSE(nav->Rebuild(c.input));
        EXPECT_FALSE(nav->hasMesh());
        EXPECT_TRUE(log->Contains(LogLevel::Warning, "navigation mesh not built"));
        EXPECT_TRUE(nav->FindPath({0, 0, 0}, {1, 0, 1}).empty());
    }
}

// ---- walking ----------------------------------------------------------------------------

TEST_F(NavigationTest, WalksAroundAnObstacleAndReportsEachApproachOnce) {
    // The wall spans x from -4 to 4, squarely across the straight line from z = -5 to z = 5, so
    // either way round is a real detour.
    const NavObstacle wall = Box(0, 0, 4, 0.5f);
    ASSERT_TRUE(nav->Rebuild(Room(10, {wall})));
    CountingAgent* a = Spawn("walker", {0, 0, -5});
    const Vector3 goal{0, 0, 5};
    a->SetDestination(goal);
    float closest = 1e9f;
    // The minimum carries over both walks past the wall and is judged once at the end.
    auto clearance = [&] { closest = std::min(closest, FootprintDistance(wall, Pos(a))); };
    ASSERT_TRUE(RunChecking(
        20, [&] { return a->reached == 1; }, clearance));
    EXPECT_LE(Flat(Pos(a), goal), a->endReachedDistance + 1e-4f);
    EXPECT_TRUE(a->reachedEndOfPath());

    // Standing there is still the same approach.
    engine.RunFrames(120);
    EXPECT_EQ(a->reached, 1);
    EXPECT_EQ(a->velocity(), Vector3{});
    EXPECT_LE(Flat(Pos(a), goal), a->endReachedDistance + 1e-4f);

    // Stopped and let go again: a new approach.
    a->canMove = false;
    // The frame in between lets the agent run once while stopped; the count then goes from 1 to 2
    // without it having moved away.
    engine.RunFrames(1);
    a->canMove = true;
    engine.RunFrames(1);
    EXPECT_EQ(a->reached, 2);

    // Leaves for a point back behind the wall, then comes back.
    a->SetDestination({0, 0, -5});
    // No frame has run since the new destination was set, so the flag has to drop within the call
    // itself.
    EXPECT_FALSE(a->reachedEndOfPath());
    ASSERT_TRUE(engine.RunUntil([&] { return a->reachedEndOfPath(); }, 20));
    EXPECT_EQ(a->reached, 3);
    a->SetDestination(goal);
    ASSERT_TRUE(RunChecking(
        20, [&] { return a->reached == 4; }, clearance));
    EXPECT_GE(closest, a->radius - 1e-3f);
}

TEST_F(NavigationTest, CanMoveOffStopsAtOnceAndStandsFirmWhenPushed) {
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    CountingAgent* a = Spawn("stunned", {-6, 0, 0});
    a->SetDestination({6, 0, 0});
    // One second is enough to be well under way, so the stop below is made at speed.
    engine.RunFrames(60);
    ASSERT_GT(a->velocity().magnitude(), 1);
    a->canMove = false;
    const Vector3 held = Pos(a);
    // Another agent walks right through its spot.
    CountingAgent* b = Spawn("other", {held.x + 4, 0, 0});
    b->SetDestination({held.x - 4, 0, 0});
    // Four seconds: the 8 units take about 2.7 at speed 3, which leaves time for speeding up and
    // for the detour.
    for (int i = 0; i < 240; ++i) {
        engine.RunFrames(1);
        ASSERT_EQ(Pos(a), held) << "frame " << i;
        ASSERT_EQ(a->velocity(), Vector3{});
        // Agents may squeeze a little in passing, so the gap may shrink to 0.6 of the two radii
        // together, but not further.
        ASSERT_GE(Flat(Pos(b), held), (a->radius + b->radius) * 0.6f) << "frame " << i;
    }
    EXPECT_EQ(a->reached, 0);
    EXPECT_EQ(b->reached, 1);  // it got round
    // No new destination is given: the old one has to survive the stop.
    a->canMove = true;
    ASSERT_TRUE(engine.RunUntil([&] { return a->reached == 1; }, 10));
}

TEST_F(NavigationTest, TwoAgentsSentToOnePointEndUpSideBySide) {
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    CountingAgent* a = Spawn("a", {-5, 0, -1});
    CountingAgent* b = Spawn("b", {5, 0, 1});
    const Vector3 spot{0, 0, 3};
    a->SetDestination(spot);
    b->SetDestination(spot);
    // The longer way is about 6.4 units, some 2 seconds at speed 3, so after 6 seconds both have
    // had time to settle. The gap is then watched for one more second, to catch jostling that a
    // single look would miss.
    engine.RunFrames(6 * 60);
    float minGap = 1e9f;
    for (int i = 0; i < 60; ++i) {
        engine.RunFrames(1);
        minGap = std::min(minGap, Flat(Pos(a), Pos(b)));
    }
    EXPECT_GE(minGap, (a->radius + b->radius) * 0.9f);
    EXPECT_LT(Flat(Pos(a), spot), 1.5f);
    EXPECT_LT(Flat(Pos(b), spot), 1.5f);
}

TEST_F(NavigationTest, RebuildReroutesWalkingAgentsAndMovesCoveredOnesOut) {
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    CountingAgent* walker = Spawn("walker", {-8, 0, 0});
    CountingAgent* bystander = Spawn("bystander", {2.2f, 0, 4});
    const Vector3 goal{8, 0, 0};
    walker->SetDestination(goal);
    // Half a second covers at most 1.5 units, so the walker is still far west of where the wall
    // will drop.
    engine.RunFrames(30);
    ASSERT_TRUE(walker->hasPath());
    ASSERT_LT(Pos(walker).x, -4);

    // A wall drops across the straight line and over the bystander.
    const NavObstacle wall = Box(2, 2, 0.5f, 5);
    ASSERT_TRUE(nav->Rebuild(Room(10, {wall})));
    // Checked without a frame in between: Rebuild itself must have rerouted the walker and moved
    // the bystander out.
    EXPECT_TRUE(walker->hasPath());
    EXPECT_GE(FootprintDistance(wall, Pos(bystander)), bystander->radius - 1e-3f);
    float closest = 1e9f, southmost = 0;
    ASSERT_TRUE(RunChecking(
        20, [&] { return walker->reached == 1; },
        [&] {
            closest = std::min(closest, FootprintDistance(wall, Pos(walker)));
            southmost = std::min(southmost, Pos(walker).z);
        }));
    EXPECT_GE(closest, walker->radius - 1e-3f);
    // The wall runs from z = -3 to z = 7, so from the line z = 0 the southern end is 3 away and
    // the northern 7.
    EXPECT_LT(southmost, -3);  // round the wall's nearer end
}

TEST_F(NavigationTest, RemainingDistanceRunsAlongTheWholeWindingPath) {
    // Four walls with their gaps at alternate ends: a walk of eight corners or more.
    ASSERT_TRUE(nav->Rebuild(Room(
        10, {Box(-4, -6, 6, 0.3f), Box(4, -2, 6, 0.3f), Box(-4, 2, 6, 0.3f), Box(4, 6, 6, 0.3f)})));
    CountingAgent* a = Spawn("walker", {-8, 0, -9});
    // Without a destination the distance is infinite, so it cannot be mistaken for having arrived.
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
    const Vector3 goal{8, 0, 9};
    auto length = [](const std::vector<Vector3>& path) {
        float sum = 0;
        for (size_t i = 1; i < path.size(); ++i)
            sum += Flat(path[i - 1], path[i]);
        return sum;
    };
    // Start, goal and at least eight corners make ten points.
    ASSERT_GE(nav->FindPath(Pos(a), goal).size(), 10u);
    a->SetDestination(goal);
    for (int i = 0; i < 5; ++i) {
        engine.RunFrames(45);
        // A fresh path from the current spot gives the expected length, independent of the route
        // the agent is following. The 2 percent leaves room for small differences between the two.
        float expected = length(nav->FindPath(Pos(a), goal));
        // Guards the comparison: near the goal the path would be almost straight and prove little.
        ASSERT_GT(expected, 8);
        EXPECT_NEAR(a->remainingDistance(), expected, 0.02f * expected) << "check " << i;
    }
    // Not kept up while disabled, and across a rebuild then.
    a->SetEnabled(false);
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
    a->SetEnabled(true);
    // The new room is empty, so once a frame has run the distance must be the straight line; a
    // route kept from before the rebuild would be longer.
    engine.RunFrames(1);
    EXPECT_NEAR(a->remainingDistance(), Flat(Pos(a), goal), 0.05f);
    a->ClearDestination();
    EXPECT_TRUE(std::isinf(a->remainingDistance()));
}

TEST_F(NavigationTest, OutOfReachGoesToTheNearestReachablePoint) {
    struct Case {
        const char* name;
        std::vector<NavObstacle> obstacles;
        Vector3 destination;
        Vector3 expected;
    };
    // A closed pen of four walls around (5, 5).
    const std::vector<NavObstacle> pen = {Box(5, 7, 2, 0.1f), Box(5, 3, 2, 0.1f),
                                          Box(3, 5, 0.1f, 2), Box(7, 5, 0.1f, 2)};
    // The expected points are the nearest edge plus the half unit the mesh keeps from it. The box
    // reaches to z = 6, giving 6.5; the floor ends at 10, giving 9.5; the pen's wall ends at 7.1,
    // giving 7.6, which lies outside because the inside cannot be reached.
    const Case cases[] = {
        {"inside an obstacle", {Box(0, 5, 2, 1)}, {0, 0, 5.6f}, {0, 0, 6.5f}},
        {"off the floor", {}, {0, 0, 30}, {0, 0, 9.5f}},
        {"inside a closed pen", pen, {5, 0, 6.2f}, {5, 0, 7.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(nav->Rebuild(Room(10, c.obstacles)));
        CountingAgent* a = Spawn("seeker", {-5, 0, -5});
        a->SetDestination(c.destination);
        ASSERT_TRUE(engine.RunUntil([&] { return a->reachedEndOfPath(); }, 20));
        engine.RunFrames(30);
        EXPECT_LT(Flat(Pos(a), c.expected), kEdgeSlack) << Pos(a).x << ", " << Pos(a).z;
        // The end of the path was reached but the destination was not, so no arrival is reported.
        EXPECT_EQ(a->reached, 0);
        EXPECT_EQ(a->velocity(), Vector3{});
        // Removed with a frame to spare, so the next case's agent does not meet this one.
        Destroy(&a->entity());
        engine.RunFrames(1);
    }
}

TEST_F(NavigationTest, AgentsPlacedOffTheMeshAreSnappedOnIt) {
    struct Case {
        const char* name;
        Vector3 placed;
        Vector3 expected;
    };
    // The first comes in from x = 14 to 9.5. In the second the box spans z from -1 to 1, so a
    // point at 0.6 leaves by the nearer side and ends at 1.5.
    const Case cases[] = {
        {"off the floor", {14, 1.5f, 2}, {9.5f, 1.5f, 2}},
        {"inside an obstacle", {0, 0, 0.6f}, {0, 0, 1.5f}},
    };
    ASSERT_TRUE(nav->Rebuild(Room(10, {Box(0, 0, 2, 1)})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAgent* a = Spawn("placed", c.placed);
        // With walking off, any change of position must come from the snapping.
        a->canMove = false;
        engine.RunFrames(1);
        EXPECT_LT(Flat(Pos(a), c.expected), kEdgeSlack) << Pos(a).x << ", " << Pos(a).z;
        EXPECT_FLOAT_EQ(Pos(a).y, c.expected.y);  // height is the entity's own
        // Teleport lands on the mesh the same way.
        a->Teleport({-3, 0, -3});
        // The teleport before this one moved the agent away, so this call has to do the work and
        // cannot pass by finding it already there.
        a->Teleport(c.placed);
        EXPECT_LT(Flat(Pos(a), c.expected), kEdgeSlack);
        Destroy(&a->entity());
        engine.RunFrames(1);
    }
}

TEST_F(NavigationTest, MovesMadeByOthersAreKeptAndWalkingGoesOnFromThere) {
    struct Case {
        const char* name;
        Vector3 shove;
    };
    // The knock is a small sidestep; the jump lands beyond the box, which spans z from 3.5 to 4.5,
    // so the old route no longer fits.
    const Case cases[] = {{"a knock", {0, 0, 0.6f}}, {"a jump", {-3, 0, 6}}};
    ASSERT_TRUE(nav->Rebuild(Room(10, {Box(0, 4, 3, 0.5f)})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAgent* a = Spawn("walker", {-6, 0, 0});
        const Vector3 goal{6, 0, 0};
        a->SetDestination(goal);
        engine.RunFrames(30);
        Vector3 moved = Pos(a) + c.shove;
        a->transform().SetPosition(moved);
        engine.RunFrames(1);
        // At speed 3 a frame covers 0.05, so the bound of 0.1 allows two frames of walking but no
        // pull back to the old spot.
        EXPECT_LT(Flat(Pos(a), moved), a->maxSpeed / 30) << Pos(a).x << ", " << Pos(a).z;

        // Standing still, it stays wherever it was put, even in a footprint's margin.
        a->canMove = false;
        // Only 0.3 from the box's side at 3.5, closer than the mesh goes. Unlike a newly placed
        // agent, one that is moved while standing is not snapped out.
        Vector3 margin{0, 0, 3.2f};
        a->transform().SetPosition(margin);
        engine.RunFrames(10);
        EXPECT_EQ(Pos(a), margin);
        a->canMove = true;
        ASSERT_TRUE(engine.RunUntil([&] { return a->reached == 1; }, 10));
        Destroy(&a->entity());
        engine.RunFrames(1);
    }
}

TEST_F(NavigationTest, TimeScaleZeroFreezesAgents) {
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    CountingAgent* a = Spawn("walker", {-8, 0, 0});
    a->SetDestination({8, 0, 0});
    engine.RunFrames(20);
    const Vector3 before = Pos(a);
    // The time scale is static, so it has to be back at 1 before the test ends. The check in
    // between is an EXPECT, which lets the test go on to restore it even on failure.
    Time::SetTimeScale(0);
    engine.RunFrames(60);
    EXPECT_EQ(Pos(a), before);
    Time::SetTimeScale(1);
    engine.RunFrames(2);
    EXPECT_GT(Pos(a).x, before.x);
}

TEST_F(NavigationTest, FacesItsMotionAtItsTurnRate) {
    ASSERT_TRUE(nav->Rebuild(Room(10)));
    CountingAgent* a = Spawn("turner", {0, 0, 0});
    a->rotationSpeed = 90;
    a->acceleration = 0;
    a->SetDestination({8, 0, 0});  // a quarter turn from its +z facing
    engine.RunFrames(1);
    float turned = Quaternion::Angle(Quaternion::identity(), a->transform().rotation());
    // At 90 degrees a second, one frame turns it 1.5 degrees.
    EXPECT_NEAR(turned, 90.0f / 60.0f, 0.05f);
    // Another 1.5 seconds allows 135 degrees of turning for the 88.5 left, so it must stop at the
    // quarter turn and not overshoot. The 8 units take over 2.6 seconds, so it is still walking
    // then.
    engine.RunFrames(90);
    EXPECT_NEAR(a->transform().forward().x, 1, 1e-3f);
}

TEST_F(NavigationTest, DestinationSetterChasesItsTargetFromATemplate) {
    TemplateLibrary::Get().Define("test/chaser", Json::parse(R"({
        "name": "Chaser",
        "components": [
            {"type": "Test_CountingAgent", "maxSpeed": 4, "endReachedDistance": 1.5,
             "acceleration": 0, "rotationSpeed": 720, "radius": 0.4, "canMove": true},
            {"type": "DestinationSetter", "target": null}]
    })"));
    ASSERT_TRUE(nav->Rebuild(Room(10, {Box(0, 0, 0.5f, 4)})));
    Entity* hero = engine.CreateEntity("hero");
    hero->transform().SetPosition({5, 0, 0});
    Entity* chaser = Instantiate("test/chaser", {-5, 0, 0});
    ASSERT_NE(chaser, nullptr);
    auto* agent = chaser->GetComponent<CountingAgent>();
    ASSERT_NE(agent, nullptr);
    // These values come from the template, so they show that the JSON reached the component's
    // fields.
    EXPECT_FLOAT_EQ(agent->maxSpeed, 4);
    EXPECT_FLOAT_EQ(agent->endReachedDistance, 1.5f);
    EXPECT_FLOAT_EQ(agent->radius, 0.4f);
    // The template leaves the target null, since the hero exists only in the running engine.
    chaser->GetComponent<DestinationSetter>()->target = hero;

    // The hero strolls away along the far side; the chaser follows it round the wall.
    ASSERT_TRUE(RunChecking(
        20, [&] { return agent->reached == 1; },
        [&] {
            Vector3 p = hero->transform().position();
            // One unit a second up to z = 6, against the chaser's 4, so the target keeps moving
            // yet can be caught.
            if (p.z < 6) hero->transform().SetPosition({p.x, 0, p.z + 1.0f / 60.0f});
        }));
    // The hero may move after the last frame inside the loop, so one more frame is needed for the
    // setter to pass on its final position.
    engine.RunFrames(1);
    EXPECT_EQ(agent->destination(), hero->transform().position());
    EXPECT_LE(Flat(Pos(agent), hero->transform().position()), 1.5f + 1e-4f);
}

TEST_F(NavigationTest, SameInputsWalkTheSameWay) {
    // Each run gets an engine of its own, so agents and mesh do not carry over from one to the
    // other.
    auto run = [] {
        Engine e;
        auto* n = e.AddSystem(std::make_unique<NavigationSystem>());
        n->Rebuild(Room(10, {Box(0, 0, 3, 0.5f, 20), Circle(-4, 4, 1)}));
        std::vector<PathAgent*> agents;
        for (int i = 0; i < 12; ++i) {
            Entity* ent = e.CreateEntity("a");
            // Twelve agents start one unit apart at x = -8 to 3, with speeds from 2.0 to 3.1, and
            // share one goal, so they crowd and have to avoid each other.
            ent->transform().SetPosition({-8.0f + static_cast<float>(i), 0, -7});
            auto* a = ent->AddComponent<PathAgent>();
            a->maxSpeed = 2.0f + 0.1f * static_cast<float>(i);
            a->SetDestination({0, 0, 6});
            agents.push_back(a);
        }
        e.RunFrames(400);
        std::vector<Vector3> out;
        for (auto* a : agents)
            out.push_back(a->transform().position());
        return out;
    };
    // The positions are compared exactly: a tolerance would hide a dependence on addresses or on
    // order.
    EXPECT_EQ(run(), run());
}

}  // namespace
