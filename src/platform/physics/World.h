#pragma once
// Inside the physics layer: one Box2D world with its bodies, colliders, contact bookkeeping
// and queries. The system keeps two: the floor plane of the 3D family and the flat plane.
// Box2D itself is only named here; its headers stay in the .cpp files.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/Physics.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;

namespace physics_detail {

enum class Mode { Plane, Flat };

// A pose in the Box2D plane.
struct Pose {
    float x = 0, y = 0, angle = 0;
};

// One Box2D body: a Rigidbody's, or one a collider owns (static, or kinematic for a
// character controller). What the step reads for every body comes first, together: the step
// visits thousands of these twice. The first two cache lines hold all that the write-back
// after the step reads of a moving body.
struct alignas(64) Host {
    b2Body* body = nullptr;
    Component* rb = nullptr;  // Rigidbody or Rigidbody2D; null for an owned body
    Entity* entity = nullptr;
    int type = 0;  // b2BodyType
    bool massDirty = true;
    bool velocityPushed = false;
    bool swept = false;  // moved far enough this step to need a swept trigger test
    bool hasSensor = false;

    float y = 0, vy = 0;  // Plane: world height and its speed, kept by the wrapper
    float prevY = 0;
    Pose prev;             // before the step
    float minExtent = 1;   // smallest footprint half size: moving more per step is fast
    float solidReach = 0;  // farthest a solid shape reaches from the body's origin

    // The transform as last written or read, to tell a teleport from our own write-back.
    float seenAngle = 0;
    Vector3 seenPosition;
    Quaternion seenRotation;
    Vector3 writtenVelocity;
    float writtenSpin = 0;  // Box2D's, radians per second

    int fixedRotation = -1;  // as last handed to Box2D
    // The height the slots' ymin and ymax were last worked out from.
    float heightsY = 0;
    bool heightsValid = false;
    float bottom = 0;  // lowest collider extent below y (the floor stops it)

    Vector3 stepVelocity;  // world velocity going into the last step, for contact reports

    // What was last handed to Box2D.
    float mass = -1, drag = -1, angularDrag = -1, gravityScale = -1;

    // The layers of the shapes that have fixtures: all, triggers only, solids only. Kept with
    // the shape info, so the step reads them here rather than from every slot.
    uint32_t layerBits = 0, sensorLayerBits = 0, solidLayerBits = 0;

    // Read only now and then.
    Ref<Component> rbRef;  // rb, kept so contact reports need not read it
    size_t index = 0;      // in World::hosts_
    std::vector<uint32_t> slots;

    // Kinematic travel requested by MovePosition, written to the transform after the step.
    bool writeTarget = false;
    bool writeTargetRotation = false;
    Vector3 targetPosition;
    Quaternion targetRotation;
};

// One collider. What the step compares every time comes first, then its shape.
struct Slot {
    bool live = false;
    bool sensor = false;
    bool ownsHost = false;
    bool dirty = false;
    bool onBodyEntity = false;  // on its body's own entity, not on one below it
    int layer = 0;
    Host* host = nullptr;
    Component* comp = nullptr;  // Collider or Collider2D
    float friction = 0, bounciness = 0;
    Vector3 scale;
    // The fields the shape was last described from, and which of the engine's collider types
    // holds them: while they and the scale stay the same, so does the shape.
    static constexpr int kMaxShapeInputs = 6;
    uint8_t kind = 0;
    uint8_t inputCount = 0;
    float inputs[kMaxShapeInputs] = {};
    float ymin = 0, ymax = 0;  // world, refreshed every step
    float yOffset = 0;
    float yLo = 0, yHi = 0;  // relative to the host's y
    ShapeDesc shape;
    Pose rel;  // the collider's entity in its body's frame
    int pairs = 0;
    std::vector<b2Fixture*> fixtures;
    Ref<Component> ref;  // comp, kept so contact reports need not read it
};

struct Event {
    Ref<Component> a, b;      // colliders
    Ref<Component> rbA, rbB;  // their bodies' components, if any
    bool trigger = false;
    bool enter = false;
    bool survivorsOnly = false;
    int points = 0;
    float px[2] = {0, 0}, py[2] = {0, 0};
    float nx = 0, ny = 0;  // from a toward b
    float height = 0;
    Vector3 velA, velB;
};

struct WallGrid;

struct Hit {
    Vector3 point, normal;  // Plane: world; Flat: x, y
    float distance = 0;
    Component* collider = nullptr;
};

class World {
public:
    explicit World(Mode mode);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Mode mode() const { return mode_; }
    bool empty() const { return liveSlots_ == 0 && hosts_.empty(); }

    // ---- registration, from the components' OnEnable/OnDisable ----
    uint32_t AddCollider(Component* collider);
    void RemoveCollider(uint32_t slot);
    void AddBody(Component* rb);
    void RemoveBody(Component* rb);

    // ---- stepping ----
    // Builds whatever changed since the last step; queries call it first.
    void Sync();
    void Step(float dt, double& solverSeconds);
    // End of frame: pairs of colliders about to be destroyed exit toward the survivors.
    // `destroyRequests` is the engine's count of them; while it stands still since the last
    // look, no pair can have a dying or dead side.
    static constexpr uint64_t kAlwaysFlush = ~uint64_t(0);
    void FlushDying(uint64_t destroyRequests = kAlwaysFlush);

    // ---- settings ----
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const { return !((ignore_[a & 31] >> (b & 31)) & 1u); }
    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);
    bool queriesHitTriggers = true;

    // ---- queries ----
    std::vector<Hit> Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers, bool all);
    std::vector<Component*> Overlap(Vector3 center, float radius, int layerMask,
                                    QueryTriggerInteraction triggers);

    // ---- component services ----
    int MoveController(CharacterController& cc, Vector3 delta);
    bool IsSleeping(const Component* rb) const;
    void WakeUp(Component* rb);
    Component* AttachedBody(uint32_t slot) const;
    static Bounds ComputeBounds(const Collider& c);
    static Pose PlanePose(const Transform& t);
    static Pose FlatPose(const Transform& t);

    struct Callbacks;  // Box2D's filter and listener, defined with the world

private:
    Pose PoseOf(const Transform& t) const;
    float HeightOf(const Transform& t) const;
    ShapeDesc Describe(const Slot& s, Vector3 scale) const;
    bool SameShapeInputs(const Slot& s) const;
    void TakeShapeInputs(Slot& s) const;
    bool IsTrigger(const Slot& s) const;
    void MarkDirty(uint32_t slot);
    void MarkSubtreeDirty(Entity& root);
    void Build(uint32_t slot);
    Host* FindBodyHost(const Slot& s) const;
    Host* NewHost(Entity& e, Component* rb, int type);
    void DeleteHost(Host* h);
    void Detach(uint32_t slot);  // from its host, fixtures destroyed
    void CreateFixtures(uint32_t slot);
    void DestroyFixtures(Slot& s);
    void RefreshHostShapeInfo(Host& h);
    int WantedType(const Host& h) const;
    void ApplyMass(Host& h);

    void PreStepSlots();
    void PreStepHosts(float dt);
    void PostStepHosts(float dt);
    struct WallStop;
    void StopAtWalls(Host& h, WallStop& stop);
    // Most bodies keep their height from step to step; NaN never matches and is written.
    void RefreshHeights(Host& h) {
        if (!h.heightsValid || !(h.heightsY == h.y)) WriteHeights(h);
    }
    void WriteHeights(Host& h);
    void EvaluateContacts();
    void NoteLayers(const Host& h);
    void KinematicPass();
    void WallMoved(const b2Body* body);
    void Touch(uint32_t a, uint32_t b, bool trigger, b2Contact* contact);
    Event MakeEvent(uint32_t a, uint32_t b, bool trigger, bool enter) const;
    Vector3 VelocityOf(const Host* h) const;
    struct Reports {
        Collision plane;
        Collision2D flat;
    };
    void Deliver(std::vector<Event>& events);
    void DeliverAll(std::vector<Event>& queue);
    void DeliverSide(const Event& e, bool sideA, Reports& reports);
    bool VerticalOverlap(const Slot& a, const Slot& b) const {
        return a.ymin <= b.ymax && b.ymin <= a.ymax;
    }

    Mode mode_;
    std::unique_ptr<b2World> world_;
    std::unique_ptr<Callbacks> callbacks_;
    Vector3 gravity_;
    uint32_t ignore_[32] = {};

    std::vector<Slot> slots_{Slot{}};  // slot 0 is "none"
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> dirty_;
    size_t liveSlots_ = 0;
    std::vector<std::unique_ptr<Host>> hosts_;
    // The hosts the kinematic pass may have to test, in hosts_ order, listed by the step.
    std::vector<Host*> triggerTesters_;

    struct Pair {
        Ref<Component> a, b;
        uint64_t stamp = 0;
        bool trigger = false;
    };
    std::unordered_map<uint64_t, Pair> pairs_;
    uint64_t stamp_ = 0;
    // Box2D's touching contacts, told by its listener, each with the evaluation it began
    // before; and the ones that began this step, in the order Box2D began them.
    std::unordered_map<b2Contact*, uint64_t> touching_;
    std::vector<b2Contact*> begun_;
    bool Valid(b2Contact* c, uint32_t& a, uint32_t& b, bool& trigger) const;
    std::vector<Event> events_;
    std::vector<Event> pendingExits_;
    float dt_ = 0.02f;

    // Static solids binned for the fast-body sweep, rebuilt only after one of them changed.
    std::unique_ptr<WallGrid> staticWalls_;
    uint64_t flushedAt_ = World::kAlwaysFlush;  // the destroy requests last looked at
    uint64_t wallsVersion_ = 1, staticWallsBuilt_ = 0;
    // Layers present this step, per kind of fixture, so the kinematic pass and the sweep skip
    // a search that could not find anything.
    struct LayerSets {
        uint32_t any = 0, sensors = 0;
        uint32_t fixedAny = 0, fixedSensors = 0;  // on static and kinematic bodies
        uint32_t kinematicSolids = 0;
    } layers_;
    uint32_t Colliding(int layer) const { return ~ignore_[layer & 31]; }
};

}  // namespace physics_detail
