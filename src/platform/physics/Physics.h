#pragma once
// Physics as game code sees it.
//
// The 3D family plays on the floor plane: Box2D simulates x and z (Box2D x = world x, Box2D
// y = world z, a Box2D angle = minus the yaw), and the wrapper keeps world y. Every collider
// has a vertical extent [ymin, ymax] from its 3D shape, its entity's world y and scale; only
// the turn about the vertical axis of an entity matters to physics. The floor is y = 0:
// dynamic bodies and character controllers never sink below it on their own.
// The flat-plane family (the ...2D types) is a second Box2D world in the x-y plane, with the
// same contact rules minus the heights.
//
// Install PhysicsSystem on the engine before creating physics components:
//     engine.AddSystem(std::make_unique<PhysicsSystem>());
// Without it the components stay inert, queries find nothing and matrix changes are dropped.
//
// Contacts. Two colliders touch while Box2D reports them touching (or, for pairs Box2D never
// pairs, a kinematic body against a static or kinematic one with a trigger among them, while
// the wrapper's own overlap test says so), their vertical extents overlap, their layers collide
// and both are enabled on active entities. Enter and exit come from changes of that state after
// each physics step, to every component of each collider's entity and of its rigid body's
// entity (whether or not that component itself is enabled). A pair with a trigger in it calls
// OnTriggerEnter/Exit with the other collider, a solid pair OnCollisionEnter/Exit; a collider
// switching between trigger and solid exits one kind and enters the other. Contact normals
// point from the other collider toward the receiver, so reflecting the receiver's velocity
// about a contact normal bounces it off the other.
// Exits: disabling a collider or deactivating its entity ends its pairs with exits at the next
// physics step or at the end of the frame, whichever comes first (a deactivated entity hears
// nothing itself). An entity (or collider) being destroyed ends its pairs at the end of its
// frame, just before destruction, with exits to the survivors only. A collider torn down any
// other way (a scene load, a Destroy issued from an OnDestroy) ends its pairs without exits. No
// callback ever names a destroyed collider.
//
// Fast bodies. A dynamic body moving further than its own size in a step is swept against solid
// static and kinematic shapes and stopped where it meets one; its contact follows at the next
// step. Kinematic bodies, and fast bodies carrying triggers, sweep their trigger pairs too, so
// a shot at 30 units per second neither passes through a thin wall nor past a thin trigger.
// Fast dynamic bodies are not swept against each other.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/json/Reflect.h"

class Rigidbody;
class Rigidbody2D;
class PhysicsSystem;

namespace physics_detail {
class World;
// A collider's footprint in its entity's local plane (scaled), and its local vertical extent.
struct ShapePiece {
    bool circle = false;
    Vector2 center;
    Vector2 halfExtents;  // box
    float radius = 0;     // circle
    bool operator==(const ShapePiece&) const = default;
};
struct ShapeDesc {
    // The count and heights first: a comparison reads them with the first piece.
    int count = 0;
    float yLo = 0, yHi = 0;
    ShapePiece pieces[3];
    bool operator==(const ShapeDesc& o) const;
};
}  // namespace physics_detail

// ---- value types ---------------------------------------------------------------------------

// A world axis-aligned box. The four members are kept consistent by the constructors.
struct Bounds {
    Vector3 center, extents, min, max;
    Bounds() = default;
    Bounds(Vector3 center, Vector3 size);
    static Bounds FromMinMax(Vector3 min, Vector3 max);
    Vector3 size() const { return extents * 2; }
    bool Contains(Vector3 point) const;          // the surface counts as inside
    bool Intersects(const Bounds& other) const;  // touching counts
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Bits of RigidbodyConstraints. Templates write a number or a list of names, e.g.
// "constraints": ["FreezeRotation", "FreezePositionY"].
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints bit) {
    return (static_cast<int>(set) & static_cast<int>(bit)) == static_cast<int>(bit);
}
template <>
struct Codec<RigidbodyConstraints, void> {
    static Json Write(RigidbodyConstraints v) { return static_cast<int>(v); }
    static bool Read(RigidbodyConstraints& v, const Json& j, ReadContext& ctx);
};

struct ContactPoint {
    Vector3 point;   // y: the middle of the two colliders' common height
    Vector3 normal;  // horizontal, from the other collider toward the receiver
};

// What OnCollisionEnter/Exit receive: all about the other side. Exits carry no contacts.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its rigid body, if it has one
    Entity* gameObject = nullptr;    // the other collider's entity
    std::vector<ContactPoint> contacts;
    Vector3 relativeVelocity;  // the other's velocity minus the receiver's
    Transform& transform() const;
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// ---- components ----------------------------------------------------------------------------

class Rigidbody : public Component {
public:
    float mass = 1;
    float drag = 0;  // linear damping per second
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;  // follows its transform (or MovePosition) and pushes others
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // Units per second. Written by the physics step; a value you write is taken at the next.
    Vector3 velocity;
    // Radians per second; only y, the turn about the vertical, is simulated.
    Vector3 angularVelocity;

    // Force and Acceleration act over the next physics step; Impulse and VelocityChange
    // change `velocity` at once.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // Kinematic bodies travel there during the next step (pushing what is in the way);
    // dynamic bodies are placed there at the next step.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    Vector3 position() const;
    void SetPosition(Vector3 position);  // a teleport, like setting the transform
    Quaternion rotation() const;
    void SetRotation(Quaternion rotation);
    bool freezeRotation() const;
    void SetFreezeRotation(bool on);
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::World;
    physics_detail::World* world_ = nullptr;
    void* host_ = nullptr;
    Vector3 pendingForce_;  // world units, applied over the next step
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center;  // in the entity's local space
    float friction = 0.6f;
    float bounciness = 0;

    // The box the physics sees: the footprint turned by the entity's yaw, and the vertical
    // extent. Valid whether or not the collider is enabled.
    Bounds bounds() const;
    // The nearest enabled Rigidbody on this entity or above it; null for static colliders.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend class physics_detail::World;
    // Footprint and vertical extent in the entity's local space, with `scale` applied.
    virtual void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const = 0;
    virtual bool isController() const { return false; }

    physics_detail::World* world_ = nullptr;
    uint32_t slot_ = 0;
};

class BoxCollider : public Collider {
public:
    Vector3 size{1, 1, 1};

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

// An upright capsule: a circle on the floor plane, `height` tall including its caps.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

// What stopped a CharacterController's move (bits).
enum CollisionFlags : int { CollisionNone = 0, CollisionSides = 1, CollisionBelow = 4 };

// An upright capsule moved by Move: it slides along solid static and kinematic colliders
// whose vertical extents it shares (dynamic bodies do not stop it; it pushes them), never
// goes below the floor, and applies no gravity of its own. Its body is kinematic, so it also
// meets triggers and pushes dynamic bodies like a kinematic Rigidbody.
class CharacterController : public Collider {
public:
    float radius = 0.5f;
    float height = 2;

    // Moves by `delta` (world units) and returns where it was stopped.
    int Move(Vector3 delta);
    // On the floor after the last Move.
    bool isGrounded() const { return grounded_; }
    // Distance actually covered by the last Move, per second of the current frame time.
    Vector3 velocity() const { return velocity_; }
    int collisionFlags() const { return flags_; }

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
    bool isController() const override { return true; }

private:
    friend class physics_detail::World;
    bool grounded_ = false;
    Vector3 velocity_;
    int flags_ = CollisionNone;
};

// ---- the system and the query facade -------------------------------------------------------

class PhysicsSystem : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    void FixedStep() override;
    void BeforeDestroy() override;

    physics_detail::World& world3D() { return *world3D_; }
    physics_detail::World& world2D() { return *world2D_; }

    // Where the last FixedStep spent its time (both worlds), for benchmarks.
    struct StepTimings {
        double totalSeconds = 0;
        double solverSeconds = 0;  // inside Box2D's Step
    };
    const StepTimings& lastStep() const { return lastStep_; }

    static PhysicsSystem* Current();  // of the current engine; null when not installed

private:
    std::unique_ptr<physics_detail::World> world3D_, world2D_;
    StepTimings lastStep_;
};

struct Physics {
    static constexpr int AllLayers = -1;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static Vector3 gravity();  // (0, -9.81, 0) unless set
    static void SetGravity(Vector3 g);
    // Whether queries see triggers when asked with UseGlobal (true unless set).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // The global collision matrix of layers 0..31; a change applies from the next step on.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Rays are horizontal: they run at origin.y along the horizontal part of `direction`
    // (its y is ignored) and hit colliders whose vertical extent holds origin.y. A collider
    // that contains the origin is not hit.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                        int layerMask = AllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders within `radius` of `center` in 3D (their shapes are upright prisms).
    static std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

// ---- the flat-plane family -----------------------------------------------------------------

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };
enum class CapsuleDirection2D { Vertical, Horizontal };
VC_ENUM_NAMES(RigidbodyType2D, "Dynamic", "Kinematic", "Static");
VC_ENUM_NAMES(CapsuleDirection2D, "Vertical", "Horizontal");

struct ContactPoint2D {
    Vector2 point;
    Vector2 normal;  // from the other collider toward the receiver
};

struct Collision2D {
    Collider2D* collider = nullptr;         // the other collider
    Collider2D* otherCollider = nullptr;    // the receiver's own collider
    Rigidbody2D* rigidbody = nullptr;       // the other collider's body, if any
    Rigidbody2D* otherRigidbody = nullptr;  // the receiver's body, if any
    Entity* gameObject = nullptr;           // the other collider's entity
    std::vector<ContactPoint2D> contacts;
    Vector2 relativeVelocity;  // the other's velocity minus the receiver's
};

struct RaycastHit2D {
    Vector2 point;
    Vector2 normal;
    float distance = 0;
    Collider2D* collider = nullptr;
    explicit operator bool() const { return collider != nullptr; }
};

// Rotation is the entity's turn about z, in degrees, counter-clockwise seen from -z.
class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    float gravityScale = 1;
    bool freezeRotation = false;
    Vector2 velocity;           // written by the step; a value you write is taken at the next
    float angularVelocity = 0;  // degrees per second

    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);
    void MovePosition(Vector2 position);
    void MoveRotation(float degrees);
    Vector2 position() const;
    void SetPosition(Vector2 position);
    float rotation() const;
    void SetRotation(float degrees);
    bool isKinematic() const { return bodyType == RigidbodyType2D::Kinematic; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class physics_detail::World;
    physics_detail::World* world_ = nullptr;
    void* host_ = nullptr;
    Vector2 pendingForce_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector2 movePosition_;
    float moveRotation_ = 0;
};

class Collider2D : public Component {
public:
    bool isTrigger = false;
    Vector2 offset;
    float friction = 0.4f;
    float bounciness = 0;

    Rigidbody2D* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    friend class physics_detail::World;
    virtual void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const = 0;

private:
    physics_detail::World* world_ = nullptr;
    uint32_t slot_ = 0;
};

class BoxCollider2D : public Collider2D {
public:
    Vector2 size{1, 1};

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

class CapsuleCollider2D : public Collider2D {
public:
    Vector2 size{0.5f, 1};
    CapsuleDirection2D direction = CapsuleDirection2D::Vertical;

protected:
    void DescribeShape(physics_detail::ShapeDesc& out, Vector3 scale) const override;
};

struct Physics2D {
    static constexpr int AllLayers = -1;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static Vector2 gravity();  // (0, -9.81) unless set
    static void SetGravity(Vector2 g);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = Infinity,
                                int layerMask = AllLayers);
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius,
                                                     int layerMask = AllLayers);
};
