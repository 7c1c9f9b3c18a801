// The physics components, the system, the query facades and their template registration.

#include <chrono>
#include <cmath>

#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"
#include "platform/physics/World.h"

using physics_detail::Mode;
using physics_detail::ShapeDesc;
using physics_detail::ShapePiece;
using physics_detail::World;

// ---- value types ----------------------------------------------------------------------------

Bounds::Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {
    // The corners are derived from center and extents, so center (0, 1, 0) with size (2, 2, 2)
    // gives min (-1, 0, -1) and max (1, 2, 1). A negative size component would put min above max
    // on that axis, and Contains would then be false for every point.
    min = center - extents;
    max = center + extents;
}

// Goes through the constructor so that all four members agree: lo (0, 0, 0) and hi (2, 4, 6) give
// center and extents (1, 2, 3). min and max are then worked out again from those, so they can
// differ from lo and hi by rounding.
Bounds Bounds::FromMinMax(Vector3 lo, Vector3 hi) {
    return Bounds((lo + hi) * 0.5f, hi - lo);
}

bool Bounds::Contains(Vector3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
           p.z <= max.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
           min.z <= o.max.z && o.min.z <= max.z;
}

// Needs gameObject to be set; a default-constructed Collision has none.
Transform& Collision::transform() const {
    return gameObject->transform();
}

// Null has two meanings here: the ray hit nothing, or it hit a static collider with no body.
Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

namespace {

struct ConstraintName {
    const char* name;
    RigidbodyConstraints bits;
};
// The combined masks have rows of their own beside the single bits, so a template can write
// FreezeRotation instead of three names.
constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

}  // namespace

// Accepts one number or name, or an array of them whose bits are joined: ["FreezeRotation",
// "FreezePositionY"] gives 112 | 4 = 116. An empty array gives None. On failure v keeps its old
// value.
bool Codec<RigidbodyConstraints, void>::Read(RigidbodyConstraints& v, const Json& j,
                                             ReadContext& ctx) {
    auto one = [&](const Json& item, RigidbodyConstraints& out) {
        if (item.is_number_integer()) {
            int bits = 0;
            if (!JsonToInteger(item, bits, ctx)) return false;
            // The allowed bits are those of FreezeAll, 126. So 1 and 128 are refused, and so is a
            // negative number, whose high bits are set.
            if (bits & ~static_cast<int>(RigidbodyConstraints::FreezeAll)) {
                ctx.Problem("constraint bits " + std::to_string(bits) + " out of range");
                return false;
            }
            out = static_cast<RigidbodyConstraints>(bits);
            return true;
        }
        if (item.is_string()) {
            for (const auto& c : kConstraintNames) {
                if (EqualsIgnoreCase(c.name, item.get<std::string>())) {
                    out = c.bits;
                    return true;
                }
            }
            ctx.Problem("unknown constraint '" + item.get<std::string>() + "'");
            return false;
        }
        ctx.Problem(std::string("expected a constraint name or number, found ") +
                    JsonTypeName(item));
        return false;
    };
    // Array items go through the same lambda, which takes numbers and strings, so a nested array
    // is reported as a wrong type.
    if (!j.is_array()) return one(j, v);
    RigidbodyConstraints all = RigidbodyConstraints::None;
    for (const auto& item : j) {
        RigidbodyConstraints c;
        if (!one(item, c)) return false;
        all = all | c;
    }
    // Assigned after the whole array has been read, so one bad item cannot leave v half updated.
    v = all;
    return true;
}

// ---- the system -----------------------------------------------------------------------------

PhysicsSystem::PhysicsSystem()
    : world3D_(std::make_unique<World>(Mode::Plane)),
      world2D_(std::make_unique<World>(Mode::Flat)) {}

// Defaulted here and not in the header because unique_ptr needs the complete World type to delete
// it, and the header just forward-declares that class.
PhysicsSystem::~PhysicsSystem() = default;

// Null both when there is no current engine and when the engine has no PhysicsSystem; the facades
// treat the two alike.
PhysicsSystem* PhysicsSystem::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<PhysicsSystem>() : nullptr;
}

void PhysicsSystem::FixedStep() {
    auto t0 = std::chrono::steady_clock::now();
    float dt = Time::fixedDeltaTime();
    // One total is handed by reference to both worlds, so the solver time covers the 3D and the 2D
    // step together.
    double solver = 0;
    world3D_->Step(dt, solver);
    world2D_->Step(dt, solver);
    lastStep_.solverSeconds = solver;
    lastStep_.totalSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PhysicsSystem::BeforeDestroy() {
    const Engine* e = Engine::Current();
    // Read once, so both worlds are given the same request count. With no current engine there is
    // no count to compare, and kAlwaysFlush stands in for it.
    const uint64_t requests = e ? e->destroyRequests() : World::kAlwaysFlush;
    world3D_->FlushDying(requests);
    world2D_->FlushDying(requests);
}

namespace {

// Looked up on every call and not cached, so the facades follow whichever engine is current.
// Callers must handle null.
World* World3D() {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? &s->world3D() : nullptr;
}

World* World2D() {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? &s->world2D() : nullptr;
}

// Uses the component's own engine, not the current one, so a component joins the world of the
// engine it lives in. Null leaves it inert.
World* WorldOf(Component& c, Mode mode) {
    auto* s = c.engine().GetSystem<PhysicsSystem>();
    if (!s) return nullptr;
    return mode == Mode::Plane ? &s->world3D() : &s->world2D();
}

// Keeps layer numbers outside 0..31 away from the collision matrix: 31 passes, while -1 and 32 are
// logged and refused. Both facades call it before they look for a world, so a bad layer is
// reported even without physics.
bool ValidLayers(const char* what, int a, int b) {
    if (a >= 0 && a < 32 && b >= 0 && b < 32) return true;
    Log::Error(std::string(what) + ": layers must lie in 0..31, got " + std::to_string(a) +
               " and " + std::to_string(b));
    return false;
}

float MaxAbs3(Vector3 s) {
    return std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

}  // namespace

// ---- Physics --------------------------------------------------------------------------------

Vector3 Physics::gravity() {
    // Without a world this reports the default, even after a SetGravity, because that call had
    // nowhere to store its value.
    World* w = World3D();
    return w ? w->gravity() : Vector3{0, -9.81f, 0};
}

void Physics::SetGravity(Vector3 g) {
    if (World* w = World3D()) w->SetGravity(g);
}

bool Physics::queriesHitTriggers() {
    World* w = World3D();
    return w ? w->queriesHitTriggers : true;
}

void Physics::SetQueriesHitTriggers(bool on) {
    if (World* w = World3D()) w->queriesHitTriggers = on;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayers("IgnoreLayerCollision", a, b)) return;
    if (World* w = World3D()) w->IgnoreLayerCollision(a, b, ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // A bad layer and a missing world both read as false, meaning the pair is not ignored.
    if (!ValidLayers("GetIgnoreLayerCollision", a, b)) return false;
    World* w = World3D();
    return w && w->GetIgnoreLayerCollision(a, b);
}

namespace {

// The cast is unchecked. It holds because the components registered as colliders in the 3D world
// come from Collider::OnEnable; a Collider2D must not be added there.
RaycastHit ToHit(const physics_detail::Hit& h) {
    return {h.point, h.normal, h.distance, static_cast<Collider*>(h.collider)};
}

}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    World* w = World3D();
    if (!w) return false;
    // The final false asks for the nearest hit instead of all of them, so the first element is the
    // answer. hit is written just when the result is true; on a miss the caller's old value stays.
    auto hits = w->Raycast(origin, direction, maxDistance, layerMask, triggers, false);
    if (hits.empty()) return false;
    hit = ToHit(hits[0]);
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    World* w = World3D();
    if (!w) return out;
    // The final true asks for every hit; the world's order, nearest first, is kept.
    for (const auto& h : w->Raycast(origin, direction, maxDistance, layerMask, triggers, true))
        out.push_back(ToHit(h));
    return out;
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    World* w = World3D();
    if (!w) return out;
    for (Component* c : w->Overlap(center, radius, layerMask, triggers))
        out.push_back(static_cast<Collider*>(c));
    return out;
}

// ---- Physics2D ------------------------------------------------------------------------------

Vector2 Physics2D::gravity() {
    World* w = World2D();
    Vector3 g = w ? w->gravity() : Vector3{0, -9.81f, 0};
    return {g.x, g.y};
}

void Physics2D::SetGravity(Vector2 g) {
    // The flat world shares the Vector3 interface of the 3D one, so z is filled with 0 here and
    // dropped again when gravity is read.
    if (World* w = World2D()) w->SetGravity({g.x, g.y, 0});
}

bool Physics2D::queriesHitTriggers() {
    World* w = World2D();
    return w ? w->queriesHitTriggers : true;
}

void Physics2D::SetQueriesHitTriggers(bool on) {
    if (World* w = World2D()) w->queriesHitTriggers = on;
}

void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayers("IgnoreLayerCollision", a, b)) return;
    if (World* w = World2D()) w->IgnoreLayerCollision(a, b, ignore);
}

bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayers("GetIgnoreLayerCollision", a, b)) return false;
    World* w = World2D();
    return w && w->GetIgnoreLayerCollision(a, b);
}

// A miss and a missing world both return the default hit, whose null collider makes it test false.
// There is no trigger argument: UseGlobal leaves that choice to Physics2D::queriesHitTriggers.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    RaycastHit2D out;
    World* w = World2D();
    if (!w) return out;
    auto hits = w->Raycast({origin.x, origin.y, 0}, {direction.x, direction.y, 0}, distance,
                           layerMask, QueryTriggerInteraction::UseGlobal, false);
    if (hits.empty()) return out;
    const auto& h = hits[0];
    out.point = {h.point.x, h.point.y};
    out.normal = {h.normal.x, h.normal.y};
    out.distance = h.distance;
    out.collider = static_cast<Collider2D*>(h.collider);
    return out;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vector2 point, float radius, int layerMask) {
    std::vector<Collider2D*> out;
    World* w = World2D();
    if (!w) return out;
    for (Component* c :
         w->Overlap({point.x, point.y, 0}, radius, layerMask, QueryTriggerInteraction::UseGlobal))
        out.push_back(static_cast<Collider2D*>(c));
    return out;
}

// ---- Rigidbody ------------------------------------------------------------------------------

void Rigidbody::OnEnable() {
    // The world is remembered so that OnDisable removes the body from the one it was added to,
    // whatever engine is current by then.
    world_ = WorldOf(*this, Mode::Plane);
    if (world_) world_->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(this);
    // Clearing the pointer makes a second call do nothing, which lets OnDestroy call OnDisable
    // without knowing whether it already ran.
    world_ = nullptr;
}

void Rigidbody::OnDestroy() {
    OnDisable();
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // A kinematic body drops the force altogether; nothing is stored for a later switch to
    // dynamic.
    if (isKinematic) return;
    // The lower limit keeps the division below finite when mass is zero or negative.
    float m = std::max(mass, 1e-6f);
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            // Stored as a force, mass times acceleration, so it can share one sum with
            // ForceMode::Force: mass 2 and acceleration 3 add 6. An impulse goes the other way,
            // and 4 on mass 2 changes velocity by 2 at once.
            pendingForce_ += force * m;
            break;
        case ForceMode::Impulse:
            velocity += force / m;
            break;
        case ForceMode::VelocityChange:
            velocity += force;
            break;
    }
}

void Rigidbody::MovePosition(Vector3 p) {
    // The flag is needed because every vector, zero included, is a valid target. The transform is
    // not touched here, so position() still gives the old place, and a second call before the step
    // replaces the first.
    hasMovePosition_ = true;
    movePosition_ = p;
}

void Rigidbody::MoveRotation(Quaternion r) {
    hasMoveRotation_ = true;
    moveRotation_ = r;
}

// Read from the transform, not from the simulated body, so a SetPosition shows up at once.
Vector3 Rigidbody::position() const {
    return transform().position();
}

void Rigidbody::SetPosition(Vector3 p) {
    transform().SetPosition(p);
}

Quaternion Rigidbody::rotation() const {
    return transform().rotation();
}

void Rigidbody::SetRotation(Quaternion r) {
    transform().SetRotation(r);
}

bool Rigidbody::freezeRotation() const {
    // True when all three rotation bits are set; FreezeRotationY alone, 32 of the 112, gives
    // false.
    return HasConstraint(constraints, RigidbodyConstraints::FreezeRotation);
}

void Rigidbody::SetFreezeRotation(bool on) {
    int bits = static_cast<int>(constraints);
    int rot = static_cast<int>(RigidbodyConstraints::FreezeRotation);
    // Touches the rotation bits and keeps the position ones: switching it off on FreezeAll turns
    // 126 into 14, which is FreezePosition.
    constraints = static_cast<RigidbodyConstraints>(on ? bits | rot : bits & ~rot);
}

bool Rigidbody::IsSleeping() const {
    // A body that is not registered with a world counts as awake.
    return world_ && world_->IsSleeping(this);
}

void Rigidbody::WakeUp() {
    if (world_) world_->WakeUp(this);
}

// ---- Collider -------------------------------------------------------------------------------

void Collider::OnEnable() {
    world_ = WorldOf(*this, Mode::Plane);
    // The slot is the world's handle for this collider, and 0 stands for none. Removal and the
    // body lookup test it together with world_.
    if (world_) slot_ = world_->AddCollider(this);
}

void Collider::OnDisable() {
    if (world_ && slot_) world_->RemoveCollider(slot_);
    slot_ = 0;
    world_ = nullptr;
}

void Collider::OnDestroy() {
    OnDisable();
}

Bounds Collider::bounds() const {
    // ComputeBounds is static and gets just the collider, so no world or slot is needed.
    return World::ComputeBounds(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A registered collider asks the world which body it was attached to. The cast relies on the
    // 3D world's bodies being Rigidbody components.
    if (world_ && slot_) return static_cast<Rigidbody*>(world_->AttachedBody(slot_));
    // Without a slot, the search starts at the collider's own entity and climbs through the
    // parents. A disabled or inactive body is passed over, and the climb goes on above it.
    for (Entity* e = &entity(); e; e = e->transform().parentEntity())
        if (auto* rb = e->GetComponent<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// The footprint's second axis is world z. Centers take the signed scale, so a mirrored entity
// mirrors its offset; sizes take the absolute scale, so extents do not turn negative. Size (2, 4,
// 6) at center (1, 1, 0) with scale (-1, 1, 1) gives center (-1, 0), half extents (1, 3) and
// heights -1 to 3. The circle flag is not cleared, so out must arrive freshly constructed.
void BoxCollider::DescribeShape(ShapeDesc& out, Vector3 s) const {
    out.count = 1;
    out.pieces[0].center = {center.x * s.x, center.z * s.z};
    out.pieces[0].halfExtents = {0.5f * size.x * std::fabs(s.x), 0.5f * size.z * std::fabs(s.z)};
    out.yLo = center.y * s.y - 0.5f * size.y * std::fabs(s.y);
    out.yHi = center.y * s.y + 0.5f * size.y * std::fabs(s.y);
}

void SphereCollider::DescribeShape(ShapeDesc& out, Vector3 s) const {
    // The largest of the three scales is used, so a sphere stays round under uneven scale: radius
    // 0.5 at scale (1, 2, 1) becomes 1 in every direction. A negative scale counts by its size.
    float r = radius * MaxAbs3(s);
    out.count = 1;
    out.pieces[0].circle = true;
    out.pieces[0].center = {center.x * s.x, center.z * s.z};
    out.pieces[0].radius = r;
    out.yLo = center.y * s.y - r;
    out.yHi = center.y * s.y + r;
}

namespace {

void UprightCapsule(ShapeDesc& out, Vector3 center, float radius, float height, Vector3 s) {
    float r = radius * std::max(std::fabs(s.x), std::fabs(s.z));
    // The half height includes the caps and so cannot be less than the radius. Radius 0.5 and
    // height 2 at scale (3, 1, 1) give r = 1.5 and a half height raised from 1 to 1.5. Width
    // follows the larger of x and z; y scales just the height.
    float half = std::max(0.5f * height * std::fabs(s.y), r);
    out.count = 1;
    out.pieces[0].circle = true;
    out.pieces[0].center = {center.x * s.x, center.z * s.z};
    out.pieces[0].radius = r;
    out.yLo = center.y * s.y - half;
    out.yHi = center.y * s.y + half;
}

}  // namespace

void CapsuleCollider::DescribeShape(ShapeDesc& out, Vector3 s) const {
    UprightCapsule(out, center, radius, height, s);
}

void CharacterController::DescribeShape(ShapeDesc& out, Vector3 s) const {
    UprightCapsule(out, center, radius, height, s);
}

int CharacterController::Move(Vector3 delta) {
    if (World* w = world_) return w->MoveController(*this, delta);
    // Without physics it still walks, on the floor and through everything.
    ShapeDesc d;
    // d.yLo is the height of the feet relative to the entity, so end.y + d.yLo below is the feet's
    // world height.
    DescribeShape(d, transform().lossyScale());
    Vector3 start = transform().position();
    Vector3 end = start + delta;
    // Stops a downward move where the feet meet the floor. With yLo = -1, a move from y = 1.5 by
    // -1 would end at 0.5 and is held at 1. One that starts below the floor, at 0.4, stays at 0.4:
    // it sinks no further but is not lifted. Upward moves are left alone.
    if (end.y + d.yLo < 0 && delta.y < 0) end.y = std::max(end.y, std::min(start.y, -d.yLo));
    transform().SetPosition(end);
    float dt = Time::deltaTime();
    // A frame time of zero gives zero velocity instead of a division by zero.
    velocity_ = dt > 0 ? (end - start) / dt : Vector3{};
    // Measured from the final height with a small tolerance for rounding, so a controller standing
    // on the floor counts as grounded even when it did not move down. One left below the floor
    // does not.
    grounded_ = std::fabs(end.y + d.yLo) <= 1e-4f;
    flags_ = grounded_ ? CollisionBelow : CollisionNone;
    return flags_;
}

// ---- Rigidbody2D ----------------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
    // Same life cycle as Rigidbody, but in the flat world.
    world_ = WorldOf(*this, Mode::Flat);
    if (world_) world_->AddBody(this);
}

void Rigidbody2D::OnDisable() {
    if (world_) world_->RemoveBody(this);
    world_ = nullptr;
}

void Rigidbody2D::OnDestroy() {
    OnDisable();
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    // Static bodies ignore forces as kinematic ones do.
    if (bodyType != RigidbodyType2D::Dynamic) return;
    // A force waits in the sum for the step, while an impulse changes velocity at once: (4, 0) on
    // mass 2 adds (2, 0).
    if (mode == ForceMode2D::Force)
        pendingForce_ = pendingForce_ + force;
    else
        velocity = velocity + force / std::max(mass, 1e-6f);
}

void Rigidbody2D::MovePosition(Vector2 p) {
    hasMovePosition_ = true;
    movePosition_ = p;
}

void Rigidbody2D::MoveRotation(float degrees) {
    hasMoveRotation_ = true;
    moveRotation_ = degrees;
}

Vector2 Rigidbody2D::position() const {
    Vector3 p = transform().position();
    return {p.x, p.y};
}

void Rigidbody2D::SetPosition(Vector2 p) {
    // The flat world has no z, so the entity keeps its own.
    transform().SetPosition({p.x, p.y, transform().position().z});
}

float Rigidbody2D::rotation() const {
    // The pose's angle is in radians, while this class speaks degrees.
    return World::FlatPose(transform()).angle * kRad2Deg;
}

void Rigidbody2D::SetRotation(float degrees) {
    // Replaces just the turn about z; the entity's x and y angles are read first and put back.
    Vector3 e = transform().eulerAngles();
    transform().SetRotation(Quaternion::Euler(e.x, e.y, degrees));
}

// ---- Collider2D -----------------------------------------------------------------------------

void Collider2D::OnEnable() {
    world_ = WorldOf(*this, Mode::Flat);
    if (world_) slot_ = world_->AddCollider(this);
}

void Collider2D::OnDisable() {
    if (world_ && slot_) world_->RemoveCollider(slot_);
    slot_ = 0;
    world_ = nullptr;
}

void Collider2D::OnDestroy() {
    OnDisable();
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
    if (world_ && slot_) return static_cast<Rigidbody2D*>(world_->AttachedBody(slot_));
    // The same upward search as in Collider, for a collider that has no slot.
    for (Entity* e = &entity(); e; e = e->transform().parentEntity())
        if (auto* rb = e->GetComponent<Rigidbody2D>(); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// Here the footprint is the x-y plane itself, and yLo and yHi stay untouched because this family
// has no heights. As in BoxCollider, the circle flag is expected to be false already.
void BoxCollider2D::DescribeShape(ShapeDesc& out, Vector3 s) const {
    out.count = 1;
    out.pieces[0].center = {offset.x * s.x, offset.y * s.y};
    out.pieces[0].halfExtents = {0.5f * size.x * std::fabs(s.x), 0.5f * size.y * std::fabs(s.y)};
}

void CircleCollider2D::DescribeShape(ShapeDesc& out, Vector3 s) const {
    out.count = 1;
    out.pieces[0].circle = true;
    out.pieces[0].center = {offset.x * s.x, offset.y * s.y};
    // The larger of the x and y scales keeps the circle round; z has no say.
    out.pieces[0].radius = radius * std::max(std::fabs(s.x), std::fabs(s.y));
}

void CapsuleCollider2D::DescribeShape(ShapeDesc& out, Vector3 s) const {
    // A box between two round ends, along the capsule's direction.
    bool vertical = direction == CapsuleDirection2D::Vertical;
    float w = std::fabs(size.x * s.x), h = std::fabs(size.y * s.y);
    float along = vertical ? h : w, across = vertical ? w : h;
    float r = 0.5f * across;
    // Half the length of the straight middle, between the centers of the round ends. The default
    // size (0.5, 1) gives r = 0.25 and half = 0.25, so the ends reach 0.25 + 0.25 = 0.5 from the
    // center, half the full length. A vertical size of (1, 0.5) would give -0.25, which is held at
    // 0.
    float half = std::max(0.5f * along - r, 0.0f);
    Vector2 c{offset.x * s.x, offset.y * s.y};
    Vector2 axis = vertical ? Vector2{0, 1} : Vector2{1, 0};
    // Counted up as pieces are added: three for a box with two ends, which fills the pieces array,
    // or one for a lone circle.
    out.count = 0;
    // With no straight part the box would have no area, so it is left out.
    if (half > 0) {
        ShapePiece& box = out.pieces[out.count++];
        box.center = c;
        box.halfExtents = vertical ? Vector2{r, half} : Vector2{half, r};
    }
    for (float sign : {-1.0f, 1.0f}) {
        ShapePiece& end = out.pieces[out.count++];
        end.circle = true;
        end.center = c + axis * (sign * half);
        end.radius = r;
        // The exact comparison works because std::max returned 0 itself. Without the break, the
        // same circle would be added twice.
        if (half == 0) break;  // one circle is the whole capsule
    }
}

// ---- registration ---------------------------------------------------------------------------

namespace {

// The base fields, written out per type: ComponentDef::Inherit empties the table it builds.
template <class T>
ComponentDef<T> ColliderDef(const char* name) {
    // The address of an inherited member has the base class's type, bool Collider::* for
    // isTrigger; the casts turn it into a member pointer of T, to match ComponentDef<T>.
    return ComponentDef<T>(name)
        .Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
        .Field("center", static_cast<Vector3 T::*>(&Collider::center))
        .Field("friction", static_cast<float T::*>(&Collider::friction))
        .Field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}

template <class T>
ComponentDef<T> Collider2DDef(const char* name) {
    // As ColliderDef, with a Vector2 offset in place of the center.
    return ComponentDef<T>(name)
        .Field("isTrigger", static_cast<bool T::*>(&Collider2D::isTrigger))
        .Field("offset", static_cast<Vector2 T::*>(&Collider2D::offset))
        .Field("friction", static_cast<float T::*>(&Collider2D::friction))
        .Field("bounciness", static_cast<float T::*>(&Collider2D::bounciness));
}

}  // namespace

// constraints is read through the Codec above, so it takes numbers, names or lists.
// angularVelocity is not registered, so it starts at its default and is set from code.
VC_REGISTER_COMPONENT(Rigidbody) {
    return ComponentDef<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Field("velocity", &Rigidbody::velocity);
}

VC_REGISTER_COMPONENT(BoxCollider) {
    return ColliderDef<BoxCollider>("BoxCollider").Field("size", &BoxCollider::size);
}

VC_REGISTER_COMPONENT(SphereCollider) {
    return ColliderDef<SphereCollider>("SphereCollider").Field("radius", &SphereCollider::radius);
}

VC_REGISTER_COMPONENT(CapsuleCollider) {
    return ColliderDef<CapsuleCollider>("CapsuleCollider")
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height);
}

VC_REGISTER_COMPONENT(CharacterController) {
    // ColliderDef is not used here: of the Collider fields just center is offered, and isTrigger,
    // friction and bounciness keep their class defaults unless code changes them.
    return ComponentDef<CharacterController>("CharacterController")
        .Field("center", static_cast<Vector3 CharacterController::*>(&Collider::center))
        .Field("radius", &CharacterController::radius)
        .Field("height", &CharacterController::height);
}

// bodyType is written by name, from the list given to VC_ENUM_NAMES in the header.
VC_REGISTER_COMPONENT(Rigidbody2D) {
    return ComponentDef<Rigidbody2D>("Rigidbody2D")
        .Field("bodyType", &Rigidbody2D::bodyType)
        .Field("mass", &Rigidbody2D::mass)
        .Field("drag", &Rigidbody2D::drag)
        .Field("angularDrag", &Rigidbody2D::angularDrag)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("freezeRotation", &Rigidbody2D::freezeRotation)
        .Field("velocity", &Rigidbody2D::velocity);
}

VC_REGISTER_COMPONENT(BoxCollider2D) {
    return Collider2DDef<BoxCollider2D>("BoxCollider2D").Field("size", &BoxCollider2D::size);
}

VC_REGISTER_COMPONENT(CircleCollider2D) {
    return Collider2DDef<CircleCollider2D>("CircleCollider2D")
        .Field("radius", &CircleCollider2D::radius);
}

// size is the full width and height; direction picks which of the two is the length and which sets
// the radius.
VC_REGISTER_COMPONENT(CapsuleCollider2D) {
    return Collider2DDef<CapsuleCollider2D>("CapsuleCollider2D")
        .Field("size", &CapsuleCollider2D::size)
        .Field("direction", &CapsuleCollider2D::direction);
}
