#include "PhysicsFixture.h"

namespace {

using Lines = std::vector<std::string>;
class Motion : public PhysicsTest {
protected:
    // A thin wall across the shots' path at x = 3.3, thin enough that no end-of-step position
    // of a shot overlaps it, in an engine of the case's own.
    Entity* ThinWall(Engine& e) {
        e.AddSystem(std::make_unique<PhysicsSystem>());
        journal.clear();
        Entity* wall = Make("Wall", {3.3f, 0.5f, 0});
        Box(wall, {0.2f, 1, 4});
        return wall;
    }
};

// The hero's controller: an upright capsule 2 tall, standing on the floor.
CharacterController* Hero(Entity* e) {
    auto* cc = e->AddComponent<CharacterController>();
    cc->radius = 0.5f;
    cc->height = 2;
    cc->center = {0, 1, 0};
    return cc;
}

TEST_F(Motion, ControllerSlidesAlongAWallAndNeverEntersIt) {
    Entity* wall = Make("Wall", {2, 1, 0});
    Box(wall, {0.2f, 2, 20});
    Entity* hero = Make("Hero", {0, 0, 0});
    CharacterController* cc = Hero(hero);
    for (int i = 0; i < 60; ++i) {
        int flags = cc->Move({0.1f, 0, 0.1f});  // diagonally into the wall
        Steps(1);
        ASSERT_LE(hero->transform().position().x, 1.4f + 0.02f) << "frame " << i;
        if (i > 20) {
            EXPECT_TRUE(flags & CollisionSides);
        }
    }
    EXPECT_NEAR(hero->transform().position().z, 6, 1e-3);  // the whole slide along it
    EXPECT_GT(hero->transform().position().x, 1.35f);
    // A single huge step does not jump through either.
    cc->Move({50, 0, 0});
    EXPECT_LE(hero->transform().position().x, 1.42f);
    // A ray at knee height still finds the wall in front of the hero: nothing overlapped it.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(hero->transform().position() + Vector3{0, 0.5f, 0}, {1, 0, 0}, hit,
                                 10, Physics::AllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->name(), "Wall");
}

TEST_F(Motion, ControllerKeepsToTheFloorAndPassesOverWhatIsBelowIt) {
    Entity* crate = Make("Crate", {1.5f, 0.15f, 0});
    Box(crate, {1, 0.3f, 1});
    Entity* hero = Make("Hero", {0, 0, 0});
    CharacterController* cc = Hero(hero);
    engine.Frame(0.02f);

    EXPECT_EQ(cc->Move({0, -5, 0}) & CollisionBelow, CollisionBelow);
    EXPECT_FLOAT_EQ(hero->transform().position().y, 0);
    EXPECT_TRUE(cc->isGrounded());

    cc->Move({0, 1, 0});  // up in the air: the crate's top (0.3) is below the capsule
    EXPECT_FALSE(cc->isGrounded());
    cc->Move({2, 0, 0});
    EXPECT_FLOAT_EQ(hero->transform().position().x, 2);
    EXPECT_NEAR(cc->velocity().x, 2 / 0.02f, 1e-2);
    cc->Move({-2, -3, 0});  // back down onto the floor, meeting the crate on the way
    EXPECT_FLOAT_EQ(hero->transform().position().y, 0);
    EXPECT_GE(hero->transform().position().x, 2 + 0.5f - 0.02f);
}

TEST_F(Motion, FastBodiesDoNotTunnelThroughAThinWall) {
    struct Case {
        const char* what;
        bool trigger, kinematic;
        float speed;
        bool movingWall = false;  // a kinematic wall, as an enemy's body is
        float offset = 0;         // the ball rides this far aside from its body's origin
    };
    const Case cases[] = {
        {"shot at 30", false, false, 30},
        {"shot at 90", false, false, 90},
        {"shot at 30 into a kinematic wall", false, false, 30, true},
        {"trigger shot at 30", true, false, 30},
        {"kinematic lob at 30", true, true, 30},
        {"kinematic lob at 60", true, true, 60},
        // Its body's origin passes beside the wall's end; the ball does not.
        {"shot at 90 riding off its body's origin", false, false, 90, false, 3.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        Entity* wall = ThinWall(e);
        if (c.movingWall) Body(wall, true);
        Entity* shot = Make("Shot", {0, 0.5f, 0});
        shot->AddComponent<SphereCollider>()->radius = 0.1f;
        shot->GetComponent<SphereCollider>()->isTrigger = c.trigger;
        Entity* rig = shot;
        if (c.offset != 0) {
            rig = e.CreateEntity("Rig");
            rig->transform().localPosition = {0, 0.5f, -c.offset};
            shot->transform().SetParent(rig);
        }
        Rigidbody* rb = Body(rig, c.kinematic);
        rb->velocity = {c.speed, 0, 0};
        float dt = e.time().fixedDeltaTime;
        for (int i = 0; i < 20; ++i) {
            if (c.kinematic) rig->transform().localPosition.x += c.speed * dt;
            if (c.movingWall) wall->transform().localPosition.z += 0.01f;  // sliding sideways
            e.Frame(dt);
        }
        if (c.trigger) {
            EXPECT_GT(shot->transform().position().x, 3.4f) << "a trigger flies on";
            EXPECT_EQ(Sorted(), (Lines{"Shot:TriggerEnter:Wall", "Shot:TriggerExit:Wall",
                                       "Wall:TriggerEnter:Shot", "Wall:TriggerExit:Shot"}));
        } else {
            EXPECT_LT(shot->transform().position().x, 3.2f);
            EXPECT_EQ(Sorted(), (Lines{"Shot:CollisionEnter:Wall", "Wall:CollisionEnter:Shot"}));
        }
    }
}

// The walls a fast shot is swept against are binned once and kept while they stay as they
// are; a second shot must meet each wall as it is after a change, never as it was.
TEST_F(Motion, FastShotsMeetWallsAsTheyAreAfterAChange) {
    struct Case {
        const char* what;
        void (*change)(Entity& wall);
        float lo, hi;  // where the second shot must end up along x
    };
    const Case cases[] = {
        {"unchanged", [](Entity&) {}, 0, 3.2f},
        {"moved further off", [](Entity& w) { w.transform().localPosition.x = 6.3f; }, 3.4f, 6.2f},
        {"turned edge on",
         [](Entity& w) { w.transform().localRotation = Quaternion::Euler(0, 90, 0); }, 3.4f, 99},
        {"made a trigger", [](Entity& w) { w.GetComponent<BoxCollider>()->isTrigger = true; }, 3.4f,
         99},
        {"destroyed", [](Entity& w) { Destroy(&w); }, 3.4f, 99},
        {"switched off", [](Entity& w) { w.SetActive(false); }, 3.4f, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        Entity* wall = ThinWall(e);
        float dt = e.time().fixedDeltaTime;
        auto fire = [&](float z) {
            Entity* shot = Make("Shot", {0, 0.5f, z});
            shot->AddComponent<SphereCollider>()->radius = 0.1f;
            Body(shot)->velocity = {30, 0, 0};
            return shot;
        };
        Entity* first = fire(-1);
        for (int i = 0; i < 10; ++i)
            e.Frame(dt);
        ASSERT_LT(first->transform().position().x, 3.2f);
        Destroy(first);
        c.change(*wall);
        e.Frame(dt);
        Entity* second = fire(1);
        for (int i = 0; i < 15; ++i)
            e.Frame(dt);
        float x = second->transform().position().x;
        EXPECT_GT(x, c.lo);
        EXPECT_LT(x, c.hi);
    }
}

// A shot that bounces the way the game's wind shots do: it remembers its velocity each frame
// and on a wall reflects that velocity about the contact normal.
class Bouncer : public Component {
public:
    Rigidbody* rb = nullptr;
    Vector3 lastFrameVelocity;
    int bounces = 0;
    void Update() override { lastFrameVelocity = rb->velocity; }
    void OnCollisionEnter(const Collision& c) override {
        ++bounces;
        rb->velocity = Vector3::Reflect(lastFrameVelocity, c.contacts.at(0).normal);
    }
};

TEST_F(Motion, CollisionNormalsAndPointsLetAShotBounceOffAWall) {
    Entity* wall = Make("Wall", {5, 1, 0});
    Box(wall, {0.2f, 2, 20});
    Entity* shot = Make("Shot", {0, 1, 0});
    shot->AddComponent<SphereCollider>()->radius = 0.2f;
    Rigidbody* rb = Body(shot);
    rb->velocity = {20, 0, 20};
    auto* b = shot->AddComponent<Bouncer>();
    b->rb = rb;
    Steps(20);
    ASSERT_EQ(b->bounces, 1);
    auto journalOf = [](Entity* e) -> ContactJournal& {
        return *e->GetComponent<ContactJournal>();
    };
    const Collision& onShot = journalOf(shot).collisions.at(0);
    const Collision& onWall = journalOf(wall).collisions.at(0);
    ASSERT_FALSE(onShot.contacts.empty());
    EXPECT_EQ(onShot.collider, wall->GetComponent<Collider>());
    EXPECT_EQ(onShot.rigidbody, nullptr);
    EXPECT_EQ(onWall.rigidbody, rb);
    // Normals point from the other toward the receiver.
    EXPECT_NEAR(onShot.contacts[0].normal.x, -1, 1e-4);
    EXPECT_NEAR(onWall.contacts[0].normal.x, 1, 1e-4);
    EXPECT_EQ(onShot.contacts[0].normal.y, 0);
    EXPECT_NEAR(onShot.contacts[0].point.x, 4.9f, 0.02f);
    EXPECT_FLOAT_EQ(onShot.contacts[0].point.y, 1);  // middle of the shared height
    EXPECT_NEAR(onShot.relativeVelocity.x, -20, 0.5f);
    // It leaves the wall with x reversed and z kept.
    EXPECT_LT(rb->velocity.x, -19);
    EXPECT_GT(rb->velocity.z, 19);
    EXPECT_LT(shot->transform().position().x, 4.8f);
}

}  // namespace
