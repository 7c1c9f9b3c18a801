#include "PhysicsFixture.h"

namespace {

using Lines = std::vector<std::string>;

enum class Kind { Static, Kinematic, Dynamic, Controller };

struct Side {
    Kind kind;
    bool trigger = false;
    float y = 0;
    int layer = 0;
};

class ContactRules : public PhysicsTest {
protected:
    // Two unit shapes whose footprints overlap, at their own heights.
    Entity* Place(const char* name, const Side& s, float x) {
        Entity* e = Make(name, {x, s.y, 0}, s.layer);
        if (s.kind == Kind::Controller) {
            auto* cc = e->AddComponent<CharacterController>();
            cc->radius = 0.5f;
            cc->height = 1;
            return e;
        }
        Box(e, {1, 1, 1}, s.trigger);
        if (s.kind != Kind::Static) Body(e, s.kind == Kind::Kinematic);
        return e;
    }
};

TEST_F(ContactRules, WhichPairsTouchAndHow) {
    struct Case {
        const char* what;
        Side a, b;
        const char* expect;  // what A hears about B, "" for nothing
    };
    const Case cases[] = {
        {"dynamic solid on a wall", {Kind::Dynamic}, {Kind::Static}, "CollisionEnter"},
        {"dynamic trigger on a wall", {Kind::Dynamic, true}, {Kind::Static}, "TriggerEnter"},
        {"dynamic trigger on a trigger",
         {Kind::Dynamic, true},
         {Kind::Static, true},
         "TriggerEnter"},
        {"a lob 6 units up passes over", {Kind::Dynamic, false, 6}, {Kind::Static}, ""},
        {"shapes stacked just touching",
         {Kind::Dynamic, false, 1},
         {Kind::Static},
         "CollisionEnter"},
        {"kinematic trigger on a wall", {Kind::Kinematic, true}, {Kind::Static}, "TriggerEnter"},
        {"kinematic trigger on a kinematic body",
         {Kind::Kinematic, true},
         {Kind::Kinematic},
         "TriggerEnter"},
        {"kinematic body in a static trigger",
         {Kind::Kinematic},
         {Kind::Static, true},
         "TriggerEnter"},
        {"kinematic trigger 6 units over a wall", {Kind::Kinematic, true, 6}, {Kind::Static}, ""},
        {"kinematic solid on a wall", {Kind::Kinematic}, {Kind::Static}, ""},
        {"two kinematic solids", {Kind::Kinematic}, {Kind::Kinematic}, ""},
        {"controller walks into a door trigger",
         {Kind::Controller},
         {Kind::Static, true},
         "TriggerEnter"},
        {"two static shapes", {Kind::Static, true}, {Kind::Static}, ""},
        {"ignored layers", {Kind::Dynamic, false, 0, 11}, {Kind::Static, false, 0, 12}, ""},
        {"ignored layers, trigger",
         {Kind::Kinematic, true, 0, 11},
         {Kind::Static, false, 0, 12},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.AddSystem(std::make_unique<PhysicsSystem>());
        Physics::IgnoreLayerCollision(11, 12);
        journal.clear();
        Entity* a = Place("A", c.a, 0);
        Place("B", c.b, 0.6f);
        for (int i = 0; i < 3; ++i)
            e.Frame(e.time().fixedDeltaTime);
        Lines expected;
        if (*c.expect)
            expected = {std::string("A:") + c.expect + ":B", std::string("B:") + c.expect + ":A"};
        EXPECT_EQ(Sorted(), expected);
        if (!*c.expect && c.a.kind == Kind::Dynamic) {  // nothing touched, so nothing pushed it
            EXPECT_FLOAT_EQ(a->transform().position().x, 0);
        }
    }
}

// Footprints that already overlap on the plane touch only once the heights meet, and part
// when they separate again, whether the shape is solid or a trigger.
TEST_F(ContactRules, ShapesMeetAndPartAsTheirHeightsDo) {
    for (bool trigger : {true, false}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        Engine e;
        e.AddSystem(std::make_unique<PhysicsSystem>());
        journal.clear();
        Entity* a = Place("A", {Kind::Dynamic, trigger, 3}, 0);
        Place("B", {Kind::Static}, 0.6f);
        auto* rb = a->GetComponent<Rigidbody>();
        rb->velocity = {0, -10, 0};
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i)
                e.Frame(e.time().fixedDeltaTime);
        };
        steps(5);
        EXPECT_EQ(Sorted(), Lines{});
        steps(15);
        const std::string enter = trigger ? "TriggerEnter" : "CollisionEnter";
        const std::string exit = trigger ? "TriggerExit" : "CollisionExit";
        EXPECT_EQ(Sorted(), (Lines{"A:" + enter + ":B", "B:" + enter + ":A"}));
        journal.clear();
        a->transform().localPosition = {0, 3, 0};
        rb->velocity = {};
        steps(2);
        EXPECT_EQ(Sorted(), (Lines{"A:" + exit + ":B", "B:" + exit + ":A"}));
    }
}

// A pair that touches, then is ended in one of the ways the game ends contacts.
TEST_F(ContactRules, EndingATouchGivesExitsToThoseStillThere) {
    struct Case {
        const char* what;
        void (*end)(Entity* a);
        bool aHears;  // whether A itself receives its exit
    };
    const Case cases[] = {
        {"collider disabled", [](Entity* a) { a->GetComponent<Collider>()->SetEnabled(false); },
         true},
        {"entity deactivated", [](Entity* a) { a->SetActive(false); }, false},
        {"entity destroyed", [](Entity* a) { Destroy(a); }, false},
        {"collider destroyed", [](Entity* a) { Destroy(a->GetComponent<Collider>()); }, false},
        {"layers made to ignore each other", [](Entity*) { Physics::IgnoreLayerCollision(3, 4); },
         true},
    };
    struct Pair {
        const char* what;
        Side a, b;
        const char* exit;
    };
    const Pair pairs[] = {
        {"dynamic solid against a wall",
         {Kind::Dynamic, false, 0, 3},
         {Kind::Static, false, 0, 4},
         "CollisionExit"},
        {"kinematic trigger on a wall",
         {Kind::Kinematic, true, 0, 3},
         {Kind::Static, false, 0, 4},
         "TriggerExit"},
    };
    for (const auto& p : pairs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.what) + ", " + c.what);
            Engine e;
            e.AddSystem(std::make_unique<PhysicsSystem>());
            journal.clear();
            Entity* a = Place("A", p.a, 0);
            Place("B", p.b, 0.6f);
            for (int i = 0; i < 2; ++i)
                e.Frame(e.time().fixedDeltaTime);
            ASSERT_EQ(journal.size(), 2u);  // both entered
            journal.clear();
            c.end(a);
            e.Frame(e.time().fixedDeltaTime);
            Lines expected{std::string("B:") + p.exit + ":A"};
            if (c.aHears) expected.insert(expected.begin(), std::string("A:") + p.exit + ":B");
            EXPECT_EQ(Sorted(), expected);
            journal.clear();
            for (int i = 0; i < 3; ++i)
                e.Frame(e.time().fixedDeltaTime);
            EXPECT_EQ(journal, Lines{}) << "no second exit, no new enter";
        }
    }
}

TEST_F(ContactRules, IgnoringLayersStopsTheSolverAtTheNextStep) {
    // A body driven into a wall stops at it; once their layers ignore each other, whether the
    // rule changed or the body moved to another layer, it goes through.
    struct Case {
        const char* what;
        void (*ignore)(Entity* ball);
    };
    const Case cases[] = {
        {"the layers ignore each other", [](Entity*) { Physics::IgnoreLayerCollision(3, 4); }},
        {"the ball moves to a layer the wall ignores",
         [](Entity* ball) {
             Physics::IgnoreLayerCollision(5, 4);
             ball->layer = 5;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.AddSystem(std::make_unique<PhysicsSystem>());
        journal.clear();
        auto steps = [&](int n) {
            for (int i = 0; i < n; ++i)
                e.Frame(e.time().fixedDeltaTime);
        };
        Entity* wall = Make("Wall", {2, 0, 0}, 4);
        Box(wall, {0.2f, 2, 4});
        Entity* ball = Make("Ball", {0, 0, 0}, 3);
        ball->AddComponent<SphereCollider>()->radius = 0.25f;
        Rigidbody* rb = Body(ball);
        rb->velocity = {5, 0, 0};
        steps(30);
        EXPECT_LT(ball->transform().position().x, 2);
        EXPECT_EQ(Sorted(), (Lines{"Ball:CollisionEnter:Wall", "Wall:CollisionEnter:Ball"}));
        journal.clear();
        c.ignore(ball);
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(4, ball->layer));
        rb->velocity = {5, 0, 0};
        steps(1);
        EXPECT_EQ(Sorted(), (Lines{"Ball:CollisionExit:Wall", "Wall:CollisionExit:Ball"}));
        steps(30);
        EXPECT_GT(ball->transform().position().x, 2.5f);
    }
}

TEST_F(ContactRules, AShapeMovedToAnotherLayerMeetsAsThatLayerFromTheNextStep) {
    // A kinematic body and a static shape overlap while their layers ignore each other; the
    // static one moves to a layer that does not. Kinematic pairs are found by the wrapper,
    // which must see the new layer at once.
    struct Case {
        const char* what;
        bool kinematicTrigger, staticTrigger;
    };
    const Case cases[] = {
        {"a kinematic body in a trigger zone", false, true},
        {"a kinematic trigger over a solid", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine e;
        e.AddSystem(std::make_unique<PhysicsSystem>());
        journal.clear();
        Physics::IgnoreLayerCollision(0, 6);
        Place("Mover", {Kind::Kinematic, c.kinematicTrigger, 0, 0}, 0);
        Entity* zone = Place("Zone", {Kind::Static, c.staticTrigger, 0, 6}, 0.6f);
        for (int i = 0; i < 2; ++i)
            e.Frame(e.time().fixedDeltaTime);
        EXPECT_EQ(journal, Lines{});
        zone->layer = 7;
        e.Frame(e.time().fixedDeltaTime);
        EXPECT_EQ(Sorted(), (Lines{"Mover:TriggerEnter:Zone", "Zone:TriggerEnter:Mover"}));
    }
}

TEST_F(ContactRules, DoorTurningIntoATriggerSwapsCollisionForTrigger) {
    Entity* door = Make("Door", {0, 0, 0});
    BoxCollider* shape = Box(door);
    // The hero leans on the closed door: a kinematic body and a static one make no contact.
    Entity* hero = Make("Hero", {-0.9f, 0, 0});
    hero->AddComponent<CharacterController>()->height = 1;
    // A ball rolled against it rests there.
    Entity* ball = Make("Ball", {1.5f, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    Body(ball)->velocity = {-2, 0, 0};
    Steps(40);
    EXPECT_EQ(Sorted(), (Lines{"Ball:CollisionEnter:Door", "Door:CollisionEnter:Ball"}));
    journal.clear();
    shape->isTrigger = true;
    Steps(1);
    EXPECT_EQ(Sorted(), (Lines{"Ball:CollisionExit:Door", "Ball:TriggerEnter:Door",
                               "Door:CollisionExit:Ball", "Door:TriggerEnter:Ball",
                               "Door:TriggerEnter:Hero", "Hero:TriggerEnter:Door"}));
}

TEST_F(ContactRules, ChildColliderReportsToItselfAndToItsBodyEntity) {
    Entity* enemy = Make("Enemy", {0, 0, 0});
    Body(enemy, true);
    Entity* weapon = Make("Weapon", {0, 0, 0});
    weapon->transform().SetParent(enemy);
    weapon->transform().localPosition = {1, 0, 0};
    Box(weapon, {0.5f, 0.5f, 0.5f}, true);
    Entity* wall = Make("Wall", {1.3f, 0, 0});
    Box(wall);
    Steps(2);
    EXPECT_EQ(Sorted(), (Lines{"Enemy:TriggerEnter:Wall", "Wall:TriggerEnter:Weapon",
                               "Weapon:TriggerEnter:Wall"}));
    ASSERT_NE(weapon->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    EXPECT_EQ(weapon->GetComponent<Collider>()->attachedRigidbody()->name(), "Enemy");

    // The weapon swings away from the wall with its body: the pair ends.
    journal.clear();
    enemy->transform().localPosition = {-2, 0, 0};
    Steps(2);
    EXPECT_EQ(Sorted(), (Lines{"Enemy:TriggerExit:Wall", "Wall:TriggerExit:Weapon",
                               "Weapon:TriggerExit:Wall"}));
}

TEST_F(ContactRules, ProjectileEndingItselfInItsCallbackExitsOnceOnBothSides) {
    // The game's shots switch their collider off and destroy themselves in the callback; the
    // switched-off collider is still there to hear its exit.
    class Shot : public Component {
    public:
        void OnCollisionEnter(const Collision&) override {
            GetComponent<Collider>()->SetEnabled(false);
            Destroy(&entity());
        }
    };
    Entity* wall = Make("Wall", {1, 0, 0});
    Box(wall, {0.2f, 2, 4});
    Entity* shot = Make("Shot", {0, 0, 0});
    shot->AddComponent<SphereCollider>()->radius = 0.1f;
    Body(shot)->velocity = {20, 0, 0};
    shot->AddComponent<Shot>();
    Ref<Entity> ref = shot;
    engine.RunUntil([&] { return !ref; }, 2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Sorted(), (Lines{"Shot:CollisionEnter:Wall", "Shot:CollisionExit:Wall",
                               "Wall:CollisionEnter:Shot", "Wall:CollisionExit:Shot"}));
    Steps(3);
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(ContactRules, EachCallbackKeepsReachingTheComponentsThatHandleIt) {
    // Components that leave a callback alone stop being asked for it; the ones beside them
    // that handle it, or handle only another one, must go on hearing every contact.
    struct Enters : Component {
        int heard = 0;
        void OnTriggerEnter(Collider&) override { ++heard; }
    };
    struct Exits : Component {
        int heard = 0;
        void OnTriggerExit(Collider&) override { ++heard; }
    };
    Entity* sensor = Make("Sensor", {0, 0, 0});
    Box(sensor, {1, 1, 1}, true);
    Body(sensor, true);
    auto* enters = sensor->AddComponent<Enters>();
    auto* exits = sensor->AddComponent<Exits>();
    Entity* wall = Make("Wall", {0, 0, 0});
    Box(wall);
    // Nothing on this one handles a contact, until a listener is added to it.
    Entity* quiet = engine.CreateEntity("Quiet");
    quiet->transform().localPosition = {0, 0, 0.2f};
    Box(quiet);
    auto passes = [&](int n) {
        for (int round = 0; round < n; ++round) {
            sensor->transform().localPosition = {0, 0, 0};
            Steps(2);
            sensor->transform().localPosition = {5, 0, 0};
            Steps(2);
        }
    };
    passes(3);
    EXPECT_EQ(enters->heard, 6);  // the wall and the quiet box, three times
    EXPECT_EQ(exits->heard, 6);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Sensor:TriggerEnter:Wall"), 3);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Wall:TriggerExit:Sensor"), 3);
    auto* late = quiet->AddComponent<Enters>();
    passes(1);
    EXPECT_EQ(late->heard, 1);
    // A component ahead of them going away moves them up the entity's list.
    Destroy(sensor->GetComponent<ContactJournal>());
    passes(1);
    EXPECT_EQ(enters->heard, 10);
    EXPECT_EQ(exits->heard, 10);
    // The entity keeps the first few components' hooks itself; one far down its list is
    // still asked.
    struct Idle : Component {};
    for (int i = 0; i < 8; ++i)
        sensor->AddComponent<Idle>();
    auto* far = sensor->AddComponent<Exits>();
    passes(1);
    EXPECT_EQ(far->heard, 2);
    EXPECT_EQ(exits->heard, 12);
    // One that handles another callback going away moves them up again.
    Destroy(enters);
    passes(1);
    EXPECT_EQ(exits->heard, 14);
    EXPECT_EQ(far->heard, 4);
}

}  // namespace
