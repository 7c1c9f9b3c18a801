#include "platform/physics/World.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "platform/engine/Entity.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

namespace physics_detail {

namespace {

// Box2D clamps a body's travel to 2 units per step; a kinematic body asked to go further is
// placed instead of driven.
constexpr float kTeleportDistance = 1.5f;
constexpr float kMinSize = 0.001f;
constexpr float kHuge = std::numeric_limits<float>::infinity();

float WrapAngle(float a) {
    return std::remainder(a, 2.0f * kPi);
}

uint32_t SlotOf(b2Fixture* f) {
    return static_cast<uint32_t>(f->GetUserData().pointer);
}

Host* HostOf(b2Body* b) {
    return reinterpret_cast<Host*>(b->GetUserData().pointer);
}

b2Vec2 Rotate(float angle, Vector2 v) {
    float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

Rigidbody* AsRb(Component* c) {
    return static_cast<Rigidbody*>(c);
}
Rigidbody2D* AsRb2(Component* c) {
    return static_cast<Rigidbody2D*>(c);
}

// Each fixture carries its collider's layer, so the contact filter reads it from the fixture
// Box2D hands over instead of from the collider's slot, far away in memory.
b2Filter LayerFilter(int layer) {
    b2Filter f;
    f.categoryBits = static_cast<uint16>(layer & 31);
    return f;
}
int LayerOf(const b2Fixture* f) {
    return f->GetFilterData().categoryBits;
}

}  // namespace

// Walls (static or kinematic solids) binned on a coarse grid over their common bounds, so
// each fast body tests only the walls near its path instead of every one.
struct WallGrid {
    std::vector<std::pair<b2Fixture*, b2AABB>> walls;
    float cell = 2, x0 = 0, y0 = 0;
    int nx = 0, ny = 0;
    std::vector<uint32_t> start, members;  // per cell, its walls: members[start[c]..start[c+1])
    std::vector<uint32_t> stamp;
    uint32_t round = 0;

    void Clear() {
        walls.clear();
        nx = ny = 0;
    }
    void Add(b2Fixture* f, const b2AABB& box) { walls.push_back({f, box}); }
    // Bins what was added; Near finds nothing before.
    void Finish() {
        nx = ny = 0;
        if (walls.empty()) return;
        b2AABB all = walls[0].second;
        for (const auto& w : walls)
            all.Combine(w.second);
        if (!all.IsValid()) return;
        cell = 2;
        x0 = all.lowerBound.x;
        y0 = all.lowerBound.y;
        const float w = all.upperBound.x - x0, h = all.upperBound.y - y0;
        while ((w / cell + 1) * (h / cell + 1) > 65536)  // a vast room: coarser cells
            cell *= 2;
        nx = static_cast<int>(w / cell) + 1;
        ny = static_cast<int>(h / cell) + 1;
        start.assign(static_cast<size_t>(nx * ny) + 1, 0);
        ForCells([&](size_t c, uint32_t) { ++start[c + 1]; });
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        members.resize(start.back());
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        ForCells([&](size_t c, uint32_t i) { members[fill[c]++] = i; });
        stamp.assign(walls.size(), 0);
        round = 0;
    }
    // Whether Near would find anything, without marking walls as met.
    bool Any(const b2AABB& box) const {
        if (nx == 0) return false;
        int cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
        if (!Range(box, cx0, cx1, cy0, cy1)) return false;
        for (int y = cy0; y <= cy1; ++y) {
            for (int x = cx0; x <= cx1; ++x) {
                const size_t c = static_cast<size_t>(y * nx + x);
                for (uint32_t k = start[c]; k < start[c + 1]; ++k)
                    if (b2TestOverlap(box, walls[members[k]].second)) return true;
            }
        }
        return false;
    }
    template <class Fn>
    void Near(const b2AABB& box, Fn&& fn) {
        if (nx == 0) return;
        int cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
        if (!Range(box, cx0, cx1, cy0, cy1)) return;
        ++round;
        for (int y = cy0; y <= cy1; ++y) {
            for (int x = cx0; x <= cx1; ++x) {
                const size_t c = static_cast<size_t>(y * nx + x);
                for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
                    const uint32_t i = members[k];
                    if (stamp[i] == round) continue;
                    stamp[i] = round;
                    if (b2TestOverlap(box, walls[i].second)) fn(walls[i].first);
                }
            }
        }
    }

private:
    int Index(float v, float origin, int n) const {
        float f = (v - origin) / cell;
        if (!(f > 0)) return 0;
        return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f);
    }
    // The cells a box touches; false when it lies wholly outside the walls' bounds.
    bool Range(const b2AABB& box, int& cx0, int& cx1, int& cy0, int& cy1) const {
        const float x1 = x0 + cell * static_cast<float>(nx),
                    y1 = y0 + cell * static_cast<float>(ny);
        if (box.upperBound.x < x0 || box.lowerBound.x > x1 || box.upperBound.y < y0 ||
            box.lowerBound.y > y1)
            return false;
        cx0 = Index(box.lowerBound.x, x0, nx);
        cx1 = Index(box.upperBound.x, x0, nx);
        cy0 = Index(box.lowerBound.y, y0, ny);
        cy1 = Index(box.upperBound.y, y0, ny);
        return true;
    }
    template <class Fn>
    void ForCells(Fn&& fn) {
        for (uint32_t i = 0; i < walls.size(); ++i) {
            int cx0 = 0, cx1 = -1, cy0 = 0, cy1 = -1;
            if (!Range(walls[i].second, cx0, cx1, cy0, cy1)) continue;
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x)
                    fn(static_cast<size_t>(y * nx + x), i);
        }
    }
};

bool ShapeDesc::operator==(const ShapeDesc& o) const {
    if (count != o.count || yLo != o.yLo || yHi != o.yHi) return false;
    for (int i = 0; i < count; ++i)
        if (!(pieces[i] == o.pieces[i])) return false;
    return true;
}

// ---- Box2D callbacks ------------------------------------------------------------------------

struct World::Callbacks : b2ContactFilter, b2ContactListener {
    World* w = nullptr;
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return w->LayersCollide(LayerOf(a), LayerOf(b));
    }
    void BeginContact(b2Contact* contact) override {
        w->touching_[contact] = w->stamp_ + 1;
        w->begun_.push_back(contact);
    }
    void EndContact(b2Contact* contact) override { w->touching_.erase(contact); }
    // Shapes that pass above or below each other on the plane do not push each other.
    void PreSolve(b2Contact* contact, const b2Manifold*) override {
        const Slot& a = w->slots_[SlotOf(contact->GetFixtureA())];
        const Slot& b = w->slots_[SlotOf(contact->GetFixtureB())];
        if (!w->VerticalOverlap(a, b)) contact->SetEnabled(false);
    }
};

World::World(Mode mode) : mode_(mode), callbacks_(std::make_unique<Callbacks>()) {
    callbacks_->w = this;
    gravity_ = mode == Mode::Plane ? Vector3{0, -9.81f, 0} : Vector3{0, -9.81f, 0};
    world_ = std::make_unique<b2World>(mode == Mode::Plane ? b2Vec2(gravity_.x, gravity_.z)
                                                           : b2Vec2(gravity_.x, gravity_.y));
    world_->SetContactFilter(callbacks_.get());
    world_->SetContactListener(callbacks_.get());
    // Box2D's own continuous pass rescans every contact for each impact it handles, which
    // grows with the square of a crowded scene; fast bodies are stopped at walls by
    // StopAtWalls instead.
    world_->SetContinuousPhysics(false);
}

World::~World() {
    // Components outlive nothing here: the engine destroys entities before its systems.
    world_.reset();
}

void World::SetGravity(Vector3 g) {
    gravity_ = g;
    world_->SetGravity(mode_ == Mode::Plane ? b2Vec2(g.x, g.z) : b2Vec2(g.x, g.y));
}

// ---- poses ----------------------------------------------------------------------------------

Pose World::PlanePose(const Transform& t) {
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    Vector3 f = q * Vector3::forward();
    float angle;
    if (f.x * f.x + f.z * f.z > 1e-8f) {
        angle = std::atan2(-f.x, f.z);
    } else {  // facing straight up or down: the right vector still knows the heading
        Vector3 r = q * Vector3::right();
        angle = std::atan2(r.z, r.x);
    }
    return {p.x, p.z, angle};
}

Pose World::FlatPose(const Transform& t) {
    Vector3 p = t.position();
    Vector3 r = t.rotation() * Vector3::right();
    return {p.x, p.y, std::atan2(r.y, r.x)};
}

Pose World::PoseOf(const Transform& t) const {
    return mode_ == Mode::Plane ? PlanePose(t) : FlatPose(t);
}

float World::HeightOf(const Transform& t) const {
    return mode_ == Mode::Plane ? t.position().y : 0.0f;
}

namespace {

enum ShapeKind : uint8_t {
    kOtherShape,
    kBoxShape,
    kSphereShape,
    kCapsuleShape,
    kControllerShape,
    kBox2DShape,
    kCircle2DShape,
    kCapsule2DShape
};

// Only the engine's own types are known: a type derived from one may describe its shape
// from anything.
uint8_t ShapeKindOf(const Component& c) {
    const std::type_info& t = typeid(c);
    if (t == typeid(BoxCollider)) return kBoxShape;
    if (t == typeid(SphereCollider)) return kSphereShape;
    if (t == typeid(CapsuleCollider)) return kCapsuleShape;
    if (t == typeid(CharacterController)) return kControllerShape;
    if (t == typeid(BoxCollider2D)) return kBox2DShape;
    if (t == typeid(CircleCollider2D)) return kCircle2DShape;
    if (t == typeid(CapsuleCollider2D)) return kCapsule2DShape;
    return kOtherShape;
}

// Hands `fn` every field each type's DescribeShape reads, as one fixed-size array, read here
// without calling into the collider; false for a type not known. The sizes being known per
// type is what lets the per-step comparison below run without a loop.
template <class Fn>
bool VisitShapeInputs(const Component* c, uint8_t kind, Fn&& fn) {
    switch (kind) {
        case kBoxShape: {
            auto* b = static_cast<const BoxCollider*>(c);
            fn(std::array{b->center.x, b->center.y, b->center.z, b->size.x, b->size.y, b->size.z});
            return true;
        }
        case kSphereShape: {
            auto* b = static_cast<const SphereCollider*>(c);
            fn(std::array{b->center.x, b->center.y, b->center.z, b->radius});
            return true;
        }
        case kCapsuleShape: {
            auto* b = static_cast<const CapsuleCollider*>(c);
            fn(std::array{b->center.x, b->center.y, b->center.z, b->radius, b->height});
            return true;
        }
        case kControllerShape: {
            auto* b = static_cast<const CharacterController*>(c);
            fn(std::array{b->center.x, b->center.y, b->center.z, b->radius, b->height});
            return true;
        }
        case kBox2DShape: {
            auto* b = static_cast<const BoxCollider2D*>(c);
            fn(std::array{b->offset.x, b->offset.y, b->size.x, b->size.y});
            return true;
        }
        case kCircle2DShape: {
            auto* b = static_cast<const CircleCollider2D*>(c);
            fn(std::array{b->offset.x, b->offset.y, b->radius});
            return true;
        }
        case kCapsule2DShape: {
            auto* b = static_cast<const CapsuleCollider2D*>(c);
            fn(std::array{b->offset.x, b->offset.y, b->size.x, b->size.y,
                          static_cast<float>(static_cast<int>(b->direction))});
            return true;
        }
        default:
            return false;
    }
}

// Written out rather than looped: every slot is compared in every step.
template <size_t N, size_t... I>
bool AllEqual(const std::array<float, N>& a, const float* b, std::index_sequence<I...>) {
    return ((a[I] == b[I]) & ...);
}

}  // namespace

// Shapes are made of products, sums, absolute values and the larger or smaller of two, so
// inputs equal as floats give shapes equal as floats; a NaN never counts as the same.
bool World::SameShapeInputs(const Slot& s) const {
    bool same = false;
    VisitShapeInputs(s.comp, s.kind, [&](const auto& now) {
        constexpr size_t n = std::tuple_size_v<std::decay_t<decltype(now)>>;
        if (n != s.inputCount) return;
        same = AllEqual(now, s.inputs, std::make_index_sequence<n>{});
    });
    return same;
}

void World::TakeShapeInputs(Slot& s) const {
    s.inputCount = 0;
    VisitShapeInputs(s.comp, s.kind, [&](const auto& now) {
        constexpr size_t n = std::tuple_size_v<std::decay_t<decltype(now)>>;
        static_assert(n <= Slot::kMaxShapeInputs);
        std::copy(now.begin(), now.end(), s.inputs);
        s.inputCount = static_cast<uint8_t>(n);
    });
}

ShapeDesc World::Describe(const Slot& s, Vector3 scale) const {
    ShapeDesc out;
    if (mode_ == Mode::Plane)
        static_cast<const Collider*>(s.comp)->DescribeShape(out, scale);
    else
        static_cast<const Collider2D*>(s.comp)->DescribeShape(out, scale);
    return out;
}

bool World::IsTrigger(const Slot& s) const {
    if (mode_ == Mode::Plane) {
        auto* c = static_cast<const Collider*>(s.comp);
        return c->isTrigger && !c->isController();
    }
    return static_cast<const Collider2D*>(s.comp)->isTrigger;
}

// ---- registration ---------------------------------------------------------------------------

uint32_t World::AddCollider(Component* collider) {
    uint32_t id;
    if (!freeSlots_.empty()) {
        id = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        id = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& s = slots_[id];
    s = Slot{};
    s.comp = collider;
    s.ref = collider;
    s.live = true;
    ++liveSlots_;
    MarkDirty(id);
    return id;
}

void World::RemoveCollider(uint32_t id) {
    if (id == 0 || id >= slots_.size() || !slots_[id].live) return;
    // Exits first, while the collider still knows its body.
    if (slots_[id].pairs > 0) {
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            uint32_t a = static_cast<uint32_t>(it->first >> 32);
            uint32_t b = static_cast<uint32_t>(it->first);
            if (a != id && b != id) {
                ++it;
                continue;
            }
            pendingExits_.push_back(MakeEvent(a, b, it->second.trigger, false));
            --slots_[a].pairs;
            --slots_[b].pairs;
            it = pairs_.erase(it);
        }
    }
    Detach(id);
    slots_[id] = Slot{};
    freeSlots_.push_back(id);
    --liveSlots_;
}

void World::AddBody(Component* rb) {
    Host* h = NewHost(rb->entity(), rb, 0);
    h->type = WantedType(*h);
    h->body->SetType(static_cast<b2BodyType>(h->type));
    if (mode_ == Mode::Plane)
        AsRb(rb)->host_ = h;
    else
        AsRb2(rb)->host_ = h;
    MarkSubtreeDirty(rb->entity());
}

void World::RemoveBody(Component* rb) {
    Host* h = static_cast<Host*>(mode_ == Mode::Plane ? AsRb(rb)->host_ : AsRb2(rb)->host_);
    if (!h) return;
    auto slots = h->slots;
    for (uint32_t id : slots) {
        Detach(id);
        MarkDirty(id);  // it falls back to a body further up, or a static one
    }
    DeleteHost(h);
    if (mode_ == Mode::Plane)
        AsRb(rb)->host_ = nullptr;
    else
        AsRb2(rb)->host_ = nullptr;
}

void World::MarkDirty(uint32_t id) {
    Slot& s = slots_[id];
    if (s.dirty) return;
    s.dirty = true;
    dirty_.push_back(id);
}

void World::MarkSubtreeDirty(Entity& root) {
    auto mark = [&](auto* c) {
        if (c->world_ == this && c->slot_ != 0) MarkDirty(c->slot_);
    };
    if (mode_ == Mode::Plane) {
        for (auto* c : root.GetComponentsInChildren<Collider>(true))
            mark(c);
    } else {
        for (auto* c : root.GetComponentsInChildren<Collider2D>(true))
            mark(c);
    }
}

Host* World::NewHost(Entity& e, Component* rb, int type) {
    auto h = std::make_unique<Host>();
    h->rb = rb;
    h->rbRef = rb;
    h->entity = &e;
    h->type = type;
    Pose p = PoseOf(e.transform());
    b2BodyDef def;
    def.type = static_cast<b2BodyType>(type);
    def.position.Set(p.x, p.y);
    def.angle = p.angle;
    def.userData.pointer = reinterpret_cast<uintptr_t>(h.get());
    h->body = world_->CreateBody(&def);
    h->y = HeightOf(e.transform());
    h->seenPosition = e.transform().position();
    h->seenRotation = e.transform().rotation();
    h->seenAngle = p.angle;
    h->prev = p;
    h->prevY = h->y;
    if (rb && mode_ == Mode::Plane) h->vy = AsRb(rb)->velocity.y;
    h->index = hosts_.size();
    Host* raw = h.get();
    hosts_.push_back(std::move(h));
    return raw;
}

void World::WallMoved(const b2Body* body) {
    if (body->GetType() == b2_staticBody) ++wallsVersion_;
}

void World::DeleteHost(Host* h) {
    WallMoved(h->body);
    world_->DestroyBody(h->body);
    size_t i = h->index;
    if (i + 1 != hosts_.size()) {
        std::swap(hosts_[i], hosts_.back());
        hosts_[i]->index = i;
    }
    hosts_.pop_back();
}

int World::WantedType(const Host& h) const {
    if (!h.rb) {
        bool controller = mode_ == Mode::Plane && h.slots.size() == 1 &&
                          static_cast<Collider*>(slots_[h.slots[0]].comp)->isController();
        return controller ? b2_kinematicBody : b2_staticBody;
    }
    if (mode_ == Mode::Plane) return AsRb(h.rb)->isKinematic ? b2_kinematicBody : b2_dynamicBody;
    switch (AsRb2(h.rb)->bodyType) {
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
        default:
            return b2_dynamicBody;
    }
}

// ---- building fixtures ----------------------------------------------------------------------

Host* World::FindBodyHost(const Slot& s) const {
    for (Entity* e = &s.comp->entity(); e; e = e->transform().parentEntity()) {
        if (mode_ == Mode::Plane) {
            if (auto* rb = e->GetComponent<Rigidbody>(); rb && rb->world_ == this && rb->host_)
                return static_cast<Host*>(rb->host_);
        } else {
            if (auto* rb = e->GetComponent<Rigidbody2D>(); rb && rb->world_ == this && rb->host_)
                return static_cast<Host*>(rb->host_);
        }
    }
    return nullptr;
}

void World::Sync() {
    // Building may mark more slots (never during this loop), so walk by index.
    for (size_t i = 0; i < dirty_.size(); ++i) {
        uint32_t id = dirty_[i];
        Slot& s = slots_[id];
        s.dirty = false;
        if (s.live) Build(id);
    }
    dirty_.clear();
}

void World::Detach(uint32_t id) {
    Slot& s = slots_[id];
    DestroyFixtures(s);
    if (!s.host) return;
    Host* h = s.host;
    std::erase(h->slots, id);
    s.host = nullptr;
    if (s.ownsHost) {
        s.ownsHost = false;
        DeleteHost(h);
    } else {
        h->massDirty = true;
        RefreshHostShapeInfo(*h);
    }
}

void World::Build(uint32_t id) {
    Slot& s = slots_[id];
    Host* want = FindBodyHost(s);
    bool controller = mode_ == Mode::Plane && static_cast<Collider*>(s.comp)->isController();
    if (s.host && s.host == want) {
        DestroyFixtures(s);
    } else if (!want && s.ownsHost) {
        DestroyFixtures(s);
        // A moved or rotated owner re-places its body at its entity.
        Pose p = PoseOf(s.comp->transform());
        s.host->body->SetTransform({p.x, p.y}, p.angle);
        WallMoved(s.host->body);
        s.host->y = HeightOf(s.comp->transform());
    } else {
        Detach(id);
        if (!want) {
            want =
                NewHost(s.comp->entity(), nullptr, controller ? b2_kinematicBody : b2_staticBody);
            s.ownsHost = true;
        }
        s.host = want;
        want->slots.push_back(id);
    }
    CreateFixtures(id);
}

void World::CreateFixtures(uint32_t id) {
    Slot& s = slots_[id];
    Host& h = *s.host;
    Transform& t = s.comp->transform();
    s.scale = t.lossyScale();
    s.shape = Describe(s, s.scale);
    s.kind = ShapeKindOf(*s.comp);
    TakeShapeInputs(s);
    s.layer = s.comp->entity().layer;
    s.sensor = IsTrigger(s);
    if (mode_ == Mode::Plane) {
        auto* c = static_cast<Collider*>(s.comp);
        s.friction = c->friction;
        s.bounciness = c->bounciness;
    } else {
        auto* c = static_cast<Collider2D*>(s.comp);
        s.friction = c->friction;
        s.bounciness = c->bounciness;
    }
    s.onBodyEntity = &s.comp->entity() == h.entity;
    if (s.onBodyEntity) {
        s.rel = {};
        s.yOffset = 0;
    } else {
        Pose hp = PoseOf(h.entity->transform());
        Pose cp = PoseOf(t);
        b2Vec2 d = Rotate(-hp.angle, {cp.x - hp.x, cp.y - hp.y});
        s.rel = {d.x, d.y, WrapAngle(cp.angle - hp.angle)};
        s.yOffset = HeightOf(t) - HeightOf(h.entity->transform());
    }
    if (mode_ == Mode::Plane) {
        s.yLo = s.yOffset + s.shape.yLo;
        s.yHi = s.yOffset + s.shape.yHi;
    } else {
        s.yLo = -kHuge;
        s.yHi = kHuge;
    }
    s.ymin = h.y + s.yLo;
    s.ymax = h.y + s.yHi;

    bool degenerate = false;
    for (int i = 0; i < s.shape.count; ++i) {
        ShapePiece p = s.shape.pieces[i];
        b2Vec2 c = Rotate(s.rel.angle, p.center);
        c.x += s.rel.x;
        c.y += s.rel.y;
        b2PolygonShape box;
        b2CircleShape circle;
        b2FixtureDef def;
        if (p.circle) {
            degenerate |= !(p.radius > 0);
            circle.m_p = c;
            circle.m_radius = std::max(p.radius, kMinSize);
            def.shape = &circle;
        } else {
            degenerate |= !(p.halfExtents.x > 0 && p.halfExtents.y > 0);
            box.SetAsBox(std::max(p.halfExtents.x, kMinSize), std::max(p.halfExtents.y, kMinSize),
                         c, s.rel.angle);
            def.shape = &box;
        }
        def.density = 1;
        def.friction = s.friction;
        def.restitution = s.bounciness;
        def.isSensor = s.sensor;
        def.filter = LayerFilter(s.layer);
        def.userData.pointer = id;
        s.fixtures.push_back(h.body->CreateFixture(&def));
    }
    WallMoved(h.body);
    if (degenerate) {
        const ComponentInfo* info = s.comp->info();
        Log::Error((info ? info->name : std::string("collider")) + " on '" + s.comp->name() +
                   "' has a size or radius that is not positive; using a tiny one");
    }
    h.massDirty = true;
    RefreshHostShapeInfo(h);
}

void World::DestroyFixtures(Slot& s) {
    for (b2Fixture* f : s.fixtures) {
        WallMoved(f->GetBody());
        f->GetBody()->DestroyFixture(f);
    }
    s.fixtures.clear();
}

namespace {

// How far a shape reaches from its body's origin, whatever the body's turn; infinite when it
// cannot be told.
float Reach(const b2Shape& shape) {
    float most = kHuge;
    if (shape.GetType() == b2Shape::e_circle) {
        most = static_cast<const b2CircleShape&>(shape).m_p.Length();
    } else if (shape.GetType() == b2Shape::e_polygon) {
        const auto& polygon = static_cast<const b2PolygonShape&>(shape);
        most = 0;
        for (int i = 0; i < polygon.m_count; ++i)
            most = std::max(most, polygon.m_vertices[i].Length());
    }
    const float reach = most + shape.m_radius;
    return reach >= 0 && reach < kHuge ? reach : kHuge;  // NaN too
}

}  // namespace

void World::RefreshHostShapeInfo(Host& h) {
    h.hasSensor = false;
    h.minExtent = kHuge;
    h.bottom = 0;
    h.layerBits = h.sensorLayerBits = h.solidLayerBits = 0;
    h.solidReach = 0;
    h.heightsValid = false;
    bool first = true;
    for (uint32_t id : h.slots) {
        const Slot& s = slots_[id];
        h.hasSensor |= s.sensor;
        if (!s.fixtures.empty()) {
            const uint32_t bit = 1u << (s.layer & 31);
            h.layerBits |= bit;
            (s.sensor ? h.sensorLayerBits : h.solidLayerBits) |= bit;
        }
        for (int i = 0; i < s.shape.count; ++i) {
            const ShapePiece& p = s.shape.pieces[i];
            float e = p.circle ? p.radius : std::min(p.halfExtents.x, p.halfExtents.y);
            h.minExtent = std::min(h.minExtent, e);
        }
        if (first || s.yLo < h.bottom) h.bottom = s.yLo;
        first = false;
        for (const b2Fixture* f : s.fixtures)
            if (!f->IsSensor()) h.solidReach = std::max(h.solidReach, Reach(*f->GetShape()));
    }
    if (h.minExtent == kHuge) h.minExtent = 1;
}

void World::ApplyMass(Host& h) {
    h.massDirty = false;
    if (h.type != b2_dynamicBody) return;
    float mass = mode_ == Mode::Plane ? AsRb(h.rb)->mass : AsRb2(h.rb)->mass;
    mass = std::max(mass, 1e-6f);
    h.mass = mass;
    h.body->ResetMassData();  // shape mass at density 1, with its centre and inertia
    b2MassData md;
    h.body->GetMassData(&md);
    if (h.body->GetFixtureList() == nullptr || md.mass <= 0) {
        md.center.SetZero();
        md.I = h.fixedRotation == 1 ? 0.0f : mass * 0.1f;
    } else {
        md.I *= mass / md.mass;
    }
    md.mass = mass;
    h.body->SetMassData(&md);
}

// ---- the step -------------------------------------------------------------------------------

void World::Step(float dt, double& solverSeconds) {
    if (empty()) return;
    dt_ = dt;
    Sync();
    PreStepSlots();
    PreStepHosts(dt);
    auto t0 = std::chrono::steady_clock::now();
    world_->Step(dt, 6, 2);  // no stacks to settle here: fewer iterations do
    solverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    PostStepHosts(dt);
    EvaluateContacts();
    DeliverAll(events_);
    DeliverAll(pendingExits_);
}

void World::DeliverAll(std::vector<Event>& queue) {
    // Callbacks may queue more while these are delivered; those wait for the next round.
    std::vector<Event> batch;
    batch.swap(queue);
    Deliver(batch);
    batch.clear();
    if (queue.empty()) queue.swap(batch);  // keep the storage for the next step
}

namespace {

// The helpers that ask for memory ahead are inlined by force: GCC takes a function that
// only asks for memory to have no effect, and drops calls to it.

// Asks for `lines` cache lines from `p` on.
[[gnu::always_inline]] inline void AskForLines(const void* p, int lines) {
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(static_cast<const char*>(p) + 64 * line);
}

// The passes over the bodies read records that lie far apart in memory, and spend little
// time on each: they ask for the records of the bodies a few places ahead, the body's own
// first, then those its record points to.
constexpr size_t kAskAhead = 16;
[[gnu::always_inline]] inline void AskAhead(const std::vector<std::unique_ptr<Host>>& hosts,
                                            size_t i) {
    if (i + kAskAhead < hosts.size()) AskForLines(hosts[i + kAskAhead].get(), sizeof(Host) / 64);
    if (i + kAskAhead / 2 < hosts.size()) {
        const Host& h = *hosts[i + kAskAhead / 2];
        AskForLines(h.body, 2);
        AskForLines(h.entity, 1);
        if (h.rb) AskForLines(h.rb, 3);
    }
}

// The colliders' pass likewise asks for a collider, then its entity: its pose and layer.
[[gnu::always_inline]] inline void AskAhead(const std::vector<Slot>& slots, size_t i) {
    if (i + kAskAhead < slots.size()) {
        if (const Slot& s = slots[i + kAskAhead]; s.live) AskForLines(s.comp, 2);
    }
    if (i + kAskAhead / 2 < slots.size()) {
        if (const Slot& s = slots[i + kAskAhead / 2]; s.live) {
            const Entity& e = s.comp->entity();
            __builtin_prefetch(&e.transform());
            __builtin_prefetch(&e.layer);
        }
    }
}

}  // namespace

void World::PreStepSlots() {
    for (uint32_t id = 1; id < slots_.size(); ++id) {
        AskAhead(slots_, id);
        Slot& s = slots_[id];
        if (!s.live || !s.host) continue;
        Entity& e = s.comp->entity();
        Transform& t = e.transform();
        Vector3 scale = t.lossyScale();
        bool rebuild = !(scale == s.scale);
        if (!rebuild && !SameShapeInputs(s)) {
            rebuild = !(Describe(s, scale) == s.shape);
            if (!rebuild) TakeShapeInputs(s);
        }
        if (!rebuild && !s.onBodyEntity) {
            Pose hp = PoseOf(s.host->entity->transform());
            Pose cp = PoseOf(t);
            b2Vec2 r = Rotate(-hp.angle, {cp.x - hp.x, cp.y - hp.y});
            float ra = WrapAngle(cp.angle - hp.angle);
            rebuild = std::fabs(r.x - s.rel.x) > 1e-5f || std::fabs(r.y - s.rel.y) > 1e-5f ||
                      std::fabs(ra - s.rel.angle) > 1e-5f;
            float yo = HeightOf(t) - HeightOf(s.host->entity->transform());
            if (!rebuild && yo != s.yOffset) {
                s.yOffset = yo;
                s.yLo = yo + s.shape.yLo;
                s.yHi = yo + s.shape.yHi;
                RefreshHostShapeInfo(*s.host);
            }
        }
        if (rebuild) {
            DestroyFixtures(s);
            CreateFixtures(id);
            continue;
        }
        if (e.layer != s.layer) {
            s.layer = e.layer;
            for (b2Fixture* f : s.fixtures)
                f->SetFilterData(LayerFilter(s.layer));  // filtered again at the next step
            RefreshHostShapeInfo(*s.host);
        }
        bool trigger = IsTrigger(s);
        if (trigger != s.sensor) {
            s.sensor = trigger;
            for (b2Fixture* f : s.fixtures)
                f->SetSensor(trigger);
            WallMoved(s.host->body);
            RefreshHostShapeInfo(*s.host);
        }
        float friction, bounciness;
        if (mode_ == Mode::Plane) {
            friction = static_cast<Collider*>(s.comp)->friction;
            bounciness = static_cast<Collider*>(s.comp)->bounciness;
        } else {
            friction = static_cast<Collider2D*>(s.comp)->friction;
            bounciness = static_cast<Collider2D*>(s.comp)->bounciness;
        }
        if (friction != s.friction || bounciness != s.bounciness) {
            s.friction = friction;
            s.bounciness = bounciness;
            for (b2Fixture* f : s.fixtures) {
                f->SetFriction(friction);
                f->SetRestitution(bounciness);
            }
        }
    }
}

void World::WriteHeights(Host& h) {
    h.heightsY = h.y;
    h.heightsValid = true;
    for (uint32_t id : h.slots) {
        Slot& s = slots_[id];
        s.ymin = h.y + s.yLo;
        s.ymax = h.y + s.yHi;
    }
}

void World::PreStepHosts(float dt) {
    const bool plane = mode_ == Mode::Plane;
    layers_ = {};
    triggerTesters_.clear();
    for (size_t i = 0; i < hosts_.size(); ++i) {
        AskAhead(hosts_, i);
        Host& h = *hosts_[i];
        b2Body* body = h.body;
        Transform& t = h.entity->transform();
        h.prev = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
        h.prevY = h.y;

        int wanted = WantedType(h);
        if (wanted != h.type) {
            WallMoved(body);
            h.type = wanted;
            body->SetType(static_cast<b2BodyType>(wanted));
            WallMoved(body);
            h.massDirty = true;
            h.velocityPushed = false;
        }
        // The rest of this pass changes no shape, layer or body type.
        NoteLayers(h);
        if (h.type == b2_kinematicBody || (h.type == b2_dynamicBody && h.hasSensor))
            triggerTesters_.push_back(&h);

        if (h.type == b2_staticBody) {
            Pose p = PoseOf(t);
            if (p.x != h.prev.x || p.y != h.prev.y || WrapAngle(p.angle - h.prev.angle) != 0) {
                body->SetTransform({p.x, p.y}, p.angle);
                WallMoved(body);
            }
            h.y = HeightOf(t);
            h.stepVelocity = {};
            RefreshHeights(h);
            continue;
        }

        if (h.type == b2_kinematicBody) {
            // Travel to the transform (or the requested move) during the step, so bodies in
            // the way are pushed rather than overlapped.
            Pose target = PoseOf(t);
            float y = HeightOf(t);
            if (h.rb && plane) {
                auto* rb = AsRb(h.rb);
                if (rb->hasMovePosition_) {
                    target.x = rb->movePosition_.x;
                    target.y = rb->movePosition_.z;
                    y = rb->movePosition_.y;
                    h.writeTarget = true;
                    h.targetPosition = rb->movePosition_;
                    rb->hasMovePosition_ = false;
                }
                if (rb->hasMoveRotation_) {
                    Vector3 f = rb->moveRotation_ * Vector3::forward();
                    target.angle = std::atan2(-f.x, f.z);
                    h.writeTargetRotation = true;
                    h.targetRotation = rb->moveRotation_;
                    rb->hasMoveRotation_ = false;
                }
                rb->pendingForce_ = {};
            } else if (h.rb) {
                auto* rb = AsRb2(h.rb);
                if (rb->hasMovePosition_) {
                    target.x = rb->movePosition_.x;
                    target.y = rb->movePosition_.y;
                    h.writeTarget = true;
                    h.targetPosition = {rb->movePosition_.x, rb->movePosition_.y, t.position().z};
                    rb->hasMovePosition_ = false;
                }
                if (rb->hasMoveRotation_) {
                    target.angle = rb->moveRotation_ * kDeg2Rad;
                    h.writeTargetRotation = true;
                    Vector3 e = t.eulerAngles();
                    h.targetRotation = Quaternion::Euler(e.x, e.y, rb->moveRotation_);
                    rb->hasMoveRotation_ = false;
                }
                rb->pendingForce_ = {};
            }
            float dx = target.x - h.prev.x, dy = target.y - h.prev.y;
            float da = WrapAngle(target.angle - h.prev.angle);
            if (dx * dx + dy * dy > kTeleportDistance * kTeleportDistance) {
                body->SetTransform({target.x, target.y}, target.angle);
                body->SetLinearVelocity({0, 0});
                body->SetAngularVelocity(0);
                h.prev = target;
            } else {
                body->SetLinearVelocity({dx / dt, dy / dt});
                body->SetAngularVelocity(da / dt);
            }
            b2Vec2 kv = body->GetLinearVelocity();
            h.stepVelocity = plane ? Vector3{kv.x, (y - h.y) / dt, kv.y} : Vector3{kv.x, kv.y, 0};
            h.y = y;
            RefreshHeights(h);
            continue;
        }

        // Dynamic.
        Vector3 tp = t.position();
        Quaternion tr = t.rotation();
        bool teleport = !(tp == h.seenPosition) || !(tr == h.seenRotation);
        Vector3 vel3;
        float angular;  // Box2D's, radians per second
        float mass, drag, angularDrag, gravityScale;
        bool fixedRotation;
        RigidbodyConstraints cons = RigidbodyConstraints::None;
        Vector3 force;
        if (plane) {
            auto* rb = AsRb(h.rb);
            if (rb->hasMovePosition_) {
                tp = rb->movePosition_;
                teleport = true;
                rb->hasMovePosition_ = false;
            }
            if (rb->hasMoveRotation_) {
                tr = rb->moveRotation_;
                teleport = true;
                rb->hasMoveRotation_ = false;
            }
            if (teleport) {
                if (!(tp == t.position())) t.SetPosition(tp);
                if (!(tr == t.rotation())) t.SetRotation(tr);
            }
            vel3 = rb->velocity;
            angular = -rb->angularVelocity.y;
            mass = rb->mass;
            drag = rb->drag;
            angularDrag = rb->angularDrag;
            gravityScale = rb->useGravity ? 1.0f : 0.0f;
            cons = rb->constraints;
            fixedRotation = HasConstraint(cons, RigidbodyConstraints::FreezeRotationY);
            force = rb->pendingForce_;
            rb->pendingForce_ = {};
        } else {
            auto* rb = AsRb2(h.rb);
            if (rb->hasMovePosition_) {
                tp = {rb->movePosition_.x, rb->movePosition_.y, tp.z};
                teleport = true;
                rb->hasMovePosition_ = false;
            }
            if (rb->hasMoveRotation_) {
                Vector3 e = tr.eulerAngles();
                tr = Quaternion::Euler(e.x, e.y, rb->moveRotation_);
                teleport = true;
                rb->hasMoveRotation_ = false;
            }
            if (teleport) {
                if (!(tp == t.position())) t.SetPosition(tp);
                if (!(tr == t.rotation())) t.SetRotation(tr);
            }
            vel3 = {rb->velocity.x, rb->velocity.y, 0};
            angular = rb->angularVelocity * kDeg2Rad;
            mass = rb->mass;
            drag = rb->drag;
            angularDrag = rb->angularDrag;
            gravityScale = rb->gravityScale;
            fixedRotation = rb->freezeRotation;
            force = {rb->pendingForce_.x, rb->pendingForce_.y, 0};
            rb->pendingForce_ = {};
        }
        if (teleport) {
            Pose p = PoseOf(t);
            body->SetTransform({p.x, p.y}, p.angle);
            body->SetAwake(true);
            h.y = HeightOf(t);
            h.prev = p;
            h.prevY = h.y;
            h.seenPosition = t.position();
            h.seenRotation = t.rotation();
            h.seenAngle = p.angle;
        }
        if (fixedRotation != (h.fixedRotation == 1)) {
            h.fixedRotation = fixedRotation ? 1 : 0;
            body->SetFixedRotation(fixedRotation);
            h.massDirty = true;
        }
        if (h.massDirty || mass != h.mass) ApplyMass(h);
        if (drag != h.drag) body->SetLinearDamping(h.drag = drag);
        if (angularDrag != h.angularDrag) body->SetAngularDamping(h.angularDrag = angularDrag);
        if (gravityScale != h.gravityScale) body->SetGravityScale(h.gravityScale = gravityScale);

        // A velocity someone wrote since our write-back is handed on; our own is not.
        if (!h.velocityPushed || !(vel3 == h.writtenVelocity)) {
            if (plane) h.vy = vel3.y;
            body->SetLinearVelocity(plane ? b2Vec2(vel3.x, vel3.z) : b2Vec2(vel3.x, vel3.y));
            body->SetAwake(true);
        }
        if (!h.velocityPushed || !(angular == h.writtenSpin))
            body->SetAngularVelocity(fixedRotation ? 0.0f : angular);
        h.velocityPushed = true;

        b2Vec2 sv = body->GetLinearVelocity();
        h.stepVelocity = plane ? Vector3{sv.x, h.vy, sv.y} : Vector3{sv.x, sv.y, 0};
        float m = std::max(mass, 1e-6f);
        if (plane) {
            if (force.x != 0 || force.z != 0) body->ApplyForceToCenter({force.x, force.z}, true);
            if (HasConstraint(cons, RigidbodyConstraints::FreezePositionX) ||
                HasConstraint(cons, RigidbodyConstraints::FreezePositionZ)) {
                b2Vec2 v = body->GetLinearVelocity();
                if (HasConstraint(cons, RigidbodyConstraints::FreezePositionX)) v.x = 0;
                if (HasConstraint(cons, RigidbodyConstraints::FreezePositionZ)) v.y = 0;
                body->SetLinearVelocity(v);
            }
            // World height: the same integration Box2D applies to x and z.
            if (HasConstraint(cons, RigidbodyConstraints::FreezePositionY)) {
                h.vy = 0;
            } else {
                float g = gravityScale * gravity_.y;
                // Dividing zero by a mass, or anything by one, changes nothing: most bodies
                // have neither a vertical push nor drag, and skip both divisions.
                const float push = force.y == 0 && m > 0 ? force.y : force.y / m;
                const float damping = 1.0f + dt * drag;
                const float vy = h.vy + dt * (g + push);
                h.vy = damping == 1.0f ? vy : vy / damping;
                float ny = h.y + h.vy * dt;
                if (h.vy < 0 && ny + h.bottom < 0) {
                    ny = h.y + h.bottom < 0 ? h.y : -h.bottom;
                    h.vy = 0;
                }
                h.y = ny;
            }
        } else if (force.x != 0 || force.y != 0) {
            body->ApplyForceToCenter({force.x, force.y}, true);
        }

        RefreshHeights(h);
    }
}

namespace {

// Sweep of a body from its pose before the step to its pose now.
b2Sweep SweepOf(b2Body* body, const Pose& prev) {
    b2Sweep s;
    s.localCenter = body->GetLocalCenter();
    s.c0 = b2Mul(b2Transform({prev.x, prev.y}, b2Rot(prev.angle)), s.localCenter);
    s.c = body->GetWorldCenter();
    s.a0 = prev.angle;
    s.a = body->GetAngle();
    s.alpha0 = 0;
    return s;
}

}  // namespace

// What the sweeps of one step share: the static grid is checked once, kinematic walls are
// binned only when a fast body's layers can touch them.
struct World::WallStop {
    bool staticListed = false, kinematicListed = false;
    WallGrid kinematicWalls;
};

void World::PostStepHosts(float dt) {
    const bool plane = mode_ == Mode::Plane;
    // A body's stop reads only its own pose, the walls' and the poses before the step, none
    // of which the write-back below changes: each body stops and writes back in one visit.
    WallStop stop;
    for (size_t i = 0; i < hosts_.size(); ++i) {
        AskAhead(hosts_, i);
        Host& h = *hosts_[i];
        b2Body* body = h.body;
        if (h.type == b2_dynamicBody) {
            // Within its own size a step ends at worst at a wall's face, and the solver
            // pushes it back out on the side it came from.
            const b2Vec2 at = body->GetPosition();
            const float dx = at.x - h.prev.x, dy = at.y - h.prev.y;
            if (!(dx * dx + dy * dy <= h.minExtent * h.minExtent)) StopAtWalls(h, stop);
        }
        Transform& t = h.entity->transform();
        b2Vec2 p = body->GetPosition();
        float angle = body->GetAngle();
        float moved = (p.x - h.prev.x) * (p.x - h.prev.x) + (p.y - h.prev.y) * (p.y - h.prev.y);
        h.swept = moved > 0.25f * h.minExtent * h.minExtent || std::fabs(h.y - h.prevY) > 0.5f;

        if (h.type == b2_staticBody) continue;
        if (h.type == b2_kinematicBody) {
            if (h.writeTarget) {
                t.SetPosition(h.targetPosition);
                h.writeTarget = false;
            }
            if (h.writeTargetRotation) {
                t.SetRotation(h.targetRotation);
                h.writeTargetRotation = false;
            }
            if (h.rb) {
                b2Vec2 v = body->GetLinearVelocity();
                if (plane) {
                    auto* rb = AsRb(h.rb);
                    rb->velocity = {v.x, (h.y - h.prevY) / dt, v.y};
                    rb->angularVelocity = {0, -body->GetAngularVelocity(), 0};
                } else {
                    auto* rb = AsRb2(h.rb);
                    rb->velocity = {v.x, v.y};
                    rb->angularVelocity = body->GetAngularVelocity() * kRad2Deg;
                }
            }
            continue;
        }

        // Dynamic: the body moves the entity.
        RigidbodyConstraints cons = plane ? AsRb(h.rb)->constraints : RigidbodyConstraints::None;
        if (HasConstraint(cons, RigidbodyConstraints::FreezePositionX)) p.x = h.prev.x;
        if (HasConstraint(cons, RigidbodyConstraints::FreezePositionZ)) p.y = h.prev.y;
        if (p.x != body->GetPosition().x || p.y != body->GetPosition().y)
            body->SetTransform(p, angle);
        Vector3 cur = t.position();
        Vector3 next = plane ? Vector3{p.x, h.y, p.y} : Vector3{p.x, p.y, cur.z};
        if (!(next == cur)) t.SetPosition(next);
        // Turns under a thousandth of a radian (a twentieth of a degree) wait and add up:
        // round bodies spun only by the solver's round-off would rebuild their rotation in
        // every step for nothing anyone can see.
        if (std::fabs(angle - h.seenAngle) > 1e-3f) {
            float delta = angle - h.seenAngle;
            Quaternion turn = plane ? Quaternion::AngleAxis(-delta * kRad2Deg, Vector3::up())
                                    : Quaternion::AngleAxis(delta * kRad2Deg, Vector3::forward());
            t.SetRotation((turn * t.rotation()).normalized());
            h.seenAngle = angle;
        }
        h.seenPosition = t.position();
        h.seenRotation = t.rotation();

        b2Vec2 v = body->GetLinearVelocity();
        float w = body->GetAngularVelocity();
        if (plane) {
            // Written from locals: reading the fields back stalls on the stores just made.
            const Vector3 velocity{v.x, h.vy, v.y};
            auto* rb = AsRb(h.rb);
            rb->velocity = velocity;
            rb->angularVelocity = {0, -w, 0};
            h.writtenVelocity = velocity;
        } else {
            auto* rb = AsRb2(h.rb);
            rb->velocity = {v.x, v.y};
            rb->angularVelocity = w * kRad2Deg;
            h.writtenVelocity = {v.x, v.y, 0};
        }
        h.writtenSpin = w;
    }
}

// A dynamic body that moved further than its own size this step (or to nowhere) may have
// passed through a wall. Its solid shapes are swept against solid static and kinematic
// shapes; when one was met on the way, the body goes back to where it touched, keeping its
// velocity, so that the next step meets the wall as an ordinary contact.
void World::StopAtWalls(Host& h, WallStop& stop) {
    b2Body* body = h.body;
    auto list = [&](WallGrid& grid, int type) {
        for (auto& other : hosts_) {
            if (other->type != type) continue;
            for (b2Fixture* g = other->body->GetFixtureList(); g; g = g->GetNext())
                if (!g->IsSensor()) grid.Add(g, g->GetAABB(0));
        }
    };
    if (!stop.staticListed) {
        stop.staticListed = true;
        if (!staticWalls_) staticWalls_ = std::make_unique<WallGrid>();
        if (staticWallsBuilt_ != wallsVersion_) {
            staticWalls_->Clear();
            list(*staticWalls_, b2_staticBody);
            staticWalls_->Finish();
            staticWallsBuilt_ = wallsVersion_;
        }
    }
    uint32_t solidLayers = 0;
    for (uint32_t bits = h.solidLayerBits; bits; bits &= bits - 1)
        solidLayers |= Colliding(std::countr_zero(bits));
    if (!stop.kinematicListed && (solidLayers & layers_.kinematicSolids)) {
        stop.kinematicListed = true;
        list(stop.kinematicWalls, b2_kinematicBody);
        stop.kinematicWalls.Finish();
    }
    {
        // A box around both poses holding every solid shape at any turn. Most fast bodies are
        // nowhere near a wall, and then their shapes need not be read at all. The pad covers
        // the round-off of turning and placing a shape.
        const b2Vec2 at = body->GetPosition();
        const float pad =
            h.solidReach * 1.001f + 1e-3f +
            1e-6f * (std::fabs(at.x) + std::fabs(at.y) + std::fabs(h.prev.x) + std::fabs(h.prev.y));
        const b2AABB around{{std::min(at.x, h.prev.x) - pad, std::min(at.y, h.prev.y) - pad},
                            {std::max(at.x, h.prev.x) + pad, std::max(at.y, h.prev.y) + pad}};
        if (std::isfinite(pad) && around.IsValid() && !staticWalls_->Any(around) &&
            !(stop.kinematicListed && stop.kinematicWalls.Any(around)))
            return;
    }
    b2Sweep sweep = SweepOf(body, h.prev);
    b2Transform prevXf({h.prev.x, h.prev.y}, b2Rot(h.prev.angle));
    float first = 1;
    for (uint32_t id : h.slots) {
        const Slot& S = slots_[id];
        for (b2Fixture* f : S.fixtures) {
            if (f->IsSensor()) continue;
            b2AABB box, prevBox;
            f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
            f->GetShape()->ComputeAABB(&prevBox, prevXf, 0);
            box.Combine(prevBox);
            // The earliest touch wins, so the order the walls are met in does not matter.
            auto test = [&](b2Fixture* g) {
                const Slot& G = slots_[SlotOf(g)];
                if (!LayersCollide(S.layer, G.layer) || !VerticalOverlap(S, G)) return;
                b2Body* other = g->GetBody();
                b2TOIInput in;
                in.proxyA.Set(f->GetShape(), 0);
                in.proxyB.Set(g->GetShape(), 0);
                in.sweepA = sweep;
                in.sweepB = SweepOf(other, HostOf(other)->prev);
                in.tMax = 1;
                b2TOIOutput out;
                b2TimeOfImpact(&out, &in);
                // Touching from the start (t = 0) is a contact the solver already has.
                if (out.state == b2TOIOutput::e_touching && out.t > 0 && out.t < first)
                    first = out.t;
            };
            staticWalls_->Near(box, test);
            if (stop.kinematicListed) stop.kinematicWalls.Near(box, test);
        }
    }
    if (first < 1) {
        b2Transform xf;
        sweep.GetTransform(&xf, first);
        body->SetTransform(xf.p, xf.q.GetAngle());
    }
}

// ---- contacts -------------------------------------------------------------------------------

Vector3 World::VelocityOf(const Host* h) const {
    return h ? h->stepVelocity : Vector3{};
}

Event World::MakeEvent(uint32_t a, uint32_t b, bool trigger, bool enter) const {
    const Slot& A = slots_[a];
    const Slot& B = slots_[b];
    Event e;
    e.a = A.ref;
    e.b = B.ref;
    if (A.host) e.rbA = A.host->rbRef;
    if (B.host) e.rbB = B.host->rbRef;
    e.trigger = trigger;
    e.enter = enter;
    e.velA = VelocityOf(A.host);
    e.velB = VelocityOf(B.host);
    e.height = 0.5f * (std::max(A.ymin, B.ymin) + std::min(A.ymax, B.ymax));
    if (!std::isfinite(e.height)) e.height = 0;
    return e;
}

bool World::Valid(b2Contact* c, uint32_t& a, uint32_t& b, bool& trigger) const {
    a = SlotOf(c->GetFixtureA());
    b = SlotOf(c->GetFixtureB());
    const Slot& A = slots_[a];
    const Slot& B = slots_[b];
    if (!VerticalOverlap(A, B) || !LayersCollide(A.layer, B.layer)) return false;
    trigger = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    return true;
}

void World::EvaluateContacts() {
    ++stamp_;
    // Pairs start in the order of Box2D's contact list. Contacts that went on touching keep
    // their pairs, which only need marking; if one of them should start a pair (its shapes
    // rose into each other's height, a pair was dropped while they touched), the whole list
    // is walked in order instead. Contacts that began this step did so in list order.
    uint32_t a = 0, b = 0;
    bool trigger = false, walk = false;
    // A contact, its fixtures and their slots lie anywhere in memory, each found through the
    // one before: walks 8, 4 and 2 contacts ahead ask for them, one link each.
    const auto end = touching_.end();
    auto ahead = [&](size_t k) {
        return std::next(touching_.begin(),
                         static_cast<std::ptrdiff_t>(std::min(k, touching_.size())));
    };
    auto contacts = ahead(8), fixtures = ahead(4), slots = ahead(2);
    for (const auto& [c, begun] : touching_) {
        if (contacts != end) __builtin_prefetch((contacts++)->first);
        if (fixtures != end) {
            const b2Contact* next = (fixtures++)->first;
            __builtin_prefetch(next->GetFixtureA());
            __builtin_prefetch(next->GetFixtureB());
        }
        if (slots != end) {
            b2Contact* next = (slots++)->first;
            __builtin_prefetch(&slots_[SlotOf(next->GetFixtureA())]);
            __builtin_prefetch(&slots_[SlotOf(next->GetFixtureB())]);
        }
        if (begun == stamp_ || !Valid(c, a, b, trigger)) continue;
        if (a > b) std::swap(a, b);
        auto it = pairs_.find((uint64_t(a) << 32) | b);
        if (it == pairs_.end() || it->second.trigger != trigger) {
            walk = true;
            break;
        }
        it->second.stamp = stamp_;
    }
    if (walk) {
        for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext())
            if (c->IsTouching() && Valid(c, a, b, trigger)) Touch(a, b, trigger, c);
    } else {
        for (b2Contact* c : begun_)
            if (touching_.count(c) && Valid(c, a, b, trigger)) Touch(a, b, trigger, c);
    }
    begun_.clear();
    KinematicPass();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.stamp == stamp_) {
            ++it;
            continue;
        }
        uint32_t a = static_cast<uint32_t>(it->first >> 32);
        uint32_t b = static_cast<uint32_t>(it->first);
        events_.push_back(MakeEvent(a, b, it->second.trigger, false));
        --slots_[a].pairs;
        --slots_[b].pairs;
        it = pairs_.erase(it);
    }
}

void World::Touch(uint32_t a, uint32_t b, bool trigger, b2Contact* contact) {
    if (a == b) return;
    if (a > b) std::swap(a, b);
    uint64_t key = (uint64_t(a) << 32) | b;
    auto [it, inserted] = pairs_.try_emplace(key);
    Pair& p = it->second;
    if (!inserted && p.stamp == stamp_) return;
    p.stamp = stamp_;
    if (!inserted && p.trigger == trigger) return;
    if (inserted) {
        p.a = slots_[a].comp;
        p.b = slots_[b].comp;
        ++slots_[a].pairs;
        ++slots_[b].pairs;
    } else {
        events_.push_back(MakeEvent(a, b, p.trigger, false));
    }
    p.trigger = trigger;
    Event e = MakeEvent(a, b, trigger, true);
    if (!trigger && contact) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        float sign = SlotOf(contact->GetFixtureA()) == a ? 1.0f : -1.0f;
        e.nx = wm.normal.x * sign;
        e.ny = wm.normal.y * sign;
        e.points = contact->GetManifold()->pointCount;
        for (int i = 0; i < e.points; ++i) {
            e.px[i] = wm.points[i].x;
            e.py[i] = wm.points[i].y;
        }
    }
    events_.push_back(std::move(e));
}

// Adds a body's layers to the step's census, by kind of fixture.
void World::NoteLayers(const Host& h) {
    layers_.any |= h.layerBits;
    layers_.sensors |= h.sensorLayerBits;
    if (h.type != b2_dynamicBody) {
        layers_.fixedAny |= h.layerBits;
        layers_.fixedSensors |= h.sensorLayerBits;
    }
    if (h.type == b2_kinematicBody) layers_.kinematicSolids |= h.solidLayerBits;
}

// Box2D never pairs two non-dynamic bodies, nor sweeps a sensor: kinematic bodies (and fast
// bodies carrying triggers) test their trigger pairs here.
void World::KinematicPass() {
    // The cheap refusals happen as the tree reports, in the order it reports.
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        const World* w = nullptr;
        const b2Body* body = nullptr;
        bool sensor = false, kinematic = false;
        int layer = 0;
        bool ReportFixture(b2Fixture* g) override {
            const b2Body* other = g->GetBody();
            if (other == body || (!sensor && !g->IsSensor())) return true;
            if (kinematic && other->GetType() == b2_dynamicBody) return true;
            if (!w->LayersCollide(layer, LayerOf(g))) return true;
            found.push_back(g);
            return true;
        }
    } query;
    query.w = this;
    for (Host* hp : triggerTesters_) {
        Host& h = *hp;
        bool kinematic = h.type == b2_kinematicBody;
        bool sweptDynamic = h.type == b2_dynamicBody && h.hasSensor && h.swept;
        if (!kinematic && !sweptDynamic) continue;
        b2Body* body = h.body;
        const b2Transform& xf = body->GetTransform();
        b2Transform prevXf({h.prev.x, h.prev.y}, b2Rot(h.prev.angle));
        query.body = body;
        query.kinematic = kinematic;
        for (uint32_t id : h.slots) {
            const Slot& S = slots_[id];
            // What this shape could pair with here: a solid one only with triggers, a
            // kinematic one only with shapes on static or kinematic bodies.
            const uint32_t partners = S.sensor
                                          ? (kinematic ? layers_.fixedAny : layers_.any)
                                          : (kinematic ? layers_.fixedSensors : layers_.sensors);
            if (!(partners & Colliding(S.layer))) continue;
            query.layer = S.layer;
            for (b2Fixture* f : S.fixtures) {
                b2AABB box, prevBox;
                f->GetShape()->ComputeAABB(&box, xf, 0);
                if (h.swept) {
                    f->GetShape()->ComputeAABB(&prevBox, prevXf, 0);
                    box.Combine(prevBox);
                }
                query.sensor = f->IsSensor();
                query.found.clear();
                world_->QueryAABB(&query, box);
                for (b2Fixture* g : query.found) {
                    b2Body* other = g->GetBody();
                    if (!b2TestOverlap(box, g->GetAABB(0))) continue;  // the tree's boxes are fat
                    uint32_t gid = SlotOf(g);
                    const Slot& G = slots_[gid];
                    float lo = S.ymin, hi = S.ymax;
                    if (h.swept) {
                        lo = std::min(lo, h.prevY + S.yLo);
                        hi = std::max(hi, h.prevY + S.yHi);
                    }
                    if (lo > G.ymax || G.ymin > hi) continue;
                    bool touching = b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, xf,
                                                  other->GetTransform());
                    if (!touching && h.swept) {
                        Host& oh = *HostOf(other);
                        b2TOIInput in;
                        in.proxyA.Set(f->GetShape(), 0);
                        in.proxyB.Set(g->GetShape(), 0);
                        in.sweepA.localCenter = body->GetLocalCenter();
                        in.sweepA.c0 = b2Mul(prevXf, body->GetLocalCenter());
                        in.sweepA.c = body->GetWorldCenter();
                        in.sweepA.a0 = h.prev.angle;
                        in.sweepA.a = body->GetAngle();
                        in.sweepA.alpha0 = 0;
                        b2Transform oPrev({oh.prev.x, oh.prev.y}, b2Rot(oh.prev.angle));
                        in.sweepB.localCenter = other->GetLocalCenter();
                        in.sweepB.c0 = b2Mul(oPrev, other->GetLocalCenter());
                        in.sweepB.c = other->GetWorldCenter();
                        in.sweepB.a0 = oh.prev.angle;
                        in.sweepB.a = other->GetAngle();
                        in.sweepB.alpha0 = 0;
                        in.tMax = 1;
                        b2TOIOutput out;
                        b2TimeOfImpact(&out, &in);
                        touching = out.state == b2TOIOutput::e_touching ||
                                   out.state == b2TOIOutput::e_overlapped;
                    }
                    if (touching) Touch(id, gid, true, nullptr);
                }
            }
        }
    }
    triggerTesters_.clear();  // its hosts may be gone by the next step
}

void World::FlushDying(uint64_t destroyRequests) {
    if (destroyRequests != kAlwaysFlush && destroyRequests == flushedAt_) return;
    flushedAt_ = destroyRequests;  // callbacks below that destroy more move it on again
    // Exit callbacks may destroy more; a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        for (auto it = pairs_.begin(); it != pairs_.end();) {
            Component* a = it->second.a.get();
            Component* b = it->second.b.get();
            bool deadA = !a || a->isDestroying();
            bool deadB = !b || b->isDestroying();
            if (!deadA && !deadB) {
                ++it;
                continue;
            }
            uint32_t ia = static_cast<uint32_t>(it->first >> 32);
            uint32_t ib = static_cast<uint32_t>(it->first);
            if (!(deadA && deadB)) {
                Event e = MakeEvent(ia, ib, it->second.trigger, false);
                e.survivorsOnly = true;
                pendingExits_.push_back(std::move(e));
            }
            --slots_[ia].pairs;
            --slots_[ib].pairs;
            it = pairs_.erase(it);
        }
        if (pendingExits_.empty()) return;
        DeliverAll(pendingExits_);
    }
}

namespace {

// The callback an event calls, as a component's hook bit.
uint16_t HookOf(const Event& e, bool flat) {
    const uint16_t hook =
        e.trigger ? (e.enter ? Component::kHookTriggerEnter : Component::kHookTriggerExit)
                  : (e.enter ? Component::kHookCollisionEnter : Component::kHookCollisionExit);
    return flat ? uint16_t(hook << Component::kHook2DShift) : hook;
}

// Calls `fn` on every component of `e` that handles `hook`, while the entity stays active;
// components added meanwhile are called too, and none is freed before the end of the frame.
// The entity keeps its components' hooks, so those that do not handle it are not touched.
template <class Fn>
void ForEachHandler(Entity& e, uint16_t hook, Fn&& fn) {
    for (size_t i = 0; i < e.components().size(); ++i) {
        if (!e.activeInHierarchy()) return;
        if (e.contactHooks(i) & hook) fn(*e.components()[i]);
    }
}

// The chain an event's sides are read through, in order: each link is found through the
// one before, which must have arrived before the next is asked for.
enum class Link { Entries, Components, Entities, Lists, Handlers };

// Asks for one link of the event's sides. Nothing is called and nothing changes. Inlined by
// force, like the step's helpers above.
template <Link L>
[[gnu::always_inline]] inline void AskForSides(const Event& e, bool flat) {
    if constexpr (L == Link::Entries || L == Link::Components) {
        for (const Ref<Component>* r : {&e.a, &e.b, &e.rbA, &e.rbB}) {
            if constexpr (L == Link::Entries)
                r->AskFor();
            else if (const Component* c = r->get())
                __builtin_prefetch(c);
        }
    } else {
        const uint16_t hook = HookOf(e, flat);
        for (const Ref<Component>* r : {&e.a, &e.b}) {
            const Component* c = r->get();
            if (!c) continue;
            const Entity& x = c->entity();
            if constexpr (L == Link::Entities) {
                x.AskForContactState();
            } else if (x.contactHooks() & hook) {
                if constexpr (L == Link::Lists) {
                    __builtin_prefetch(x.components().data());
                } else {
                    for (size_t k = 0; k < x.components().size(); ++k)
                        if (x.contactHooks(k) & hook) __builtin_prefetch(x.components()[k].get());
                }
            }
        }
    }
}

}  // namespace

void World::Deliver(std::vector<Event>& events) {
    // One report of each kind for the whole batch, so its contact list is allocated once.
    Reports reports;
    // A side's records lie anywhere in memory: each link is asked for a few events ahead of
    // its delivery, the first ones furthest.
    const bool flat = mode_ != Mode::Plane;
    const size_t n = events.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n) AskForSides<Link::Entries>(events[i + 16], flat);
        if (i + 8 < n) AskForSides<Link::Components>(events[i + 8], flat);
        if (i + 4 < n) AskForSides<Link::Entities>(events[i + 4], flat);
        if (i + 2 < n) AskForSides<Link::Lists>(events[i + 2], flat);
        if (i + 1 < n) AskForSides<Link::Handlers>(events[i + 1], flat);
        DeliverSide(events[i], true, reports);
        DeliverSide(events[i], false, reports);
    }
}

void World::DeliverSide(const Event& e, bool sideA, Reports& reports) {
    Component* self = sideA ? e.a.get() : e.b.get();
    if (!self) return;
    if (e.survivorsOnly && self->isDestroying()) return;
    const bool plane = mode_ == Mode::Plane;
    const uint16_t hook = HookOf(e, !plane);
    auto hears = [hook](const Entity* r) {
        return r && r->activeInHierarchy() && (r->contactHooks() & hook);
    };
    // Most sides have nobody listening (walls, and every exit in a crowd that only counts
    // hits): they are let go before the other side and the report are looked at.
    Entity* receivers[2] = {&self->entity(), nullptr};
    Component* selfRb = sideA ? e.rbA.get() : e.rbB.get();
    if (selfRb && &selfRb->entity() != receivers[0]) receivers[1] = &selfRb->entity();
    if (!hears(receivers[0]) && !hears(receivers[1])) return;
    Component* other = sideA ? e.b.get() : e.a.get();
    if (!other) return;
    Component* otherRb = sideA ? e.rbB.get() : e.rbA.get();
    float sign = sideA ? -1.0f : 1.0f;  // normals point toward the receiver
    Vector3 relative = sideA ? e.velB - e.velA : e.velA - e.velB;

    if (plane) {
        auto& otherCollider = static_cast<Collider&>(*other);
        Collision& col = reports.plane;
        col.contacts.clear();
        if (!e.trigger) {
            col.collider = &otherCollider;
            col.rigidbody = otherRb ? static_cast<Rigidbody*>(otherRb) : nullptr;
            col.gameObject = &other->entity();
            col.relativeVelocity = relative;
            for (int i = 0; i < e.points; ++i)
                col.contacts.push_back(
                    {{e.px[i], e.height, e.py[i]}, {e.nx * sign, 0, e.ny * sign}});
        }
        for (Entity* r : receivers) {
            if (!hears(r)) continue;
            ForEachHandler(*r, hook, [&](Component& c) {
                if (!e.a.get() || !e.b.get()) return;  // an earlier callback destroyed one
                if (e.trigger) {
                    if (e.enter)
                        c.OnTriggerEnter(otherCollider);
                    else
                        c.OnTriggerExit(otherCollider);
                } else if (e.enter) {
                    c.OnCollisionEnter(col);
                } else {
                    c.OnCollisionExit(col);
                }
            });
        }
    } else {
        auto& otherCollider = static_cast<Collider2D&>(*other);
        Collision2D& col = reports.flat;
        col.contacts.clear();
        if (!e.trigger) {
            col.collider = &otherCollider;
            col.otherCollider = static_cast<Collider2D*>(self);
            col.rigidbody = otherRb ? static_cast<Rigidbody2D*>(otherRb) : nullptr;
            col.otherRigidbody = selfRb ? static_cast<Rigidbody2D*>(selfRb) : nullptr;
            col.gameObject = &other->entity();
            col.relativeVelocity = {relative.x, relative.y};
            for (int i = 0; i < e.points; ++i)
                col.contacts.push_back({{e.px[i], e.py[i]}, {e.nx * sign, e.ny * sign}});
        }
        for (Entity* r : receivers) {
            if (!hears(r)) continue;
            ForEachHandler(*r, hook, [&](Component& c) {
                if (!e.a.get() || !e.b.get()) return;
                if (e.trigger) {
                    if (e.enter)
                        c.OnTriggerEnter2D(otherCollider);
                    else
                        c.OnTriggerExit2D(otherCollider);
                } else if (e.enter) {
                    c.OnCollisionEnter2D(col);
                } else {
                    c.OnCollisionExit2D(col);
                }
            });
        }
    }
}

// ---- layers ---------------------------------------------------------------------------------

void World::IgnoreLayerCollision(int a, int b, bool ignore) {
    uint32_t before = ignore_[a];
    if (ignore) {
        ignore_[a] |= 1u << b;
        ignore_[b] |= 1u << a;
    } else {
        ignore_[a] &= ~(1u << b);
        ignore_[b] &= ~(1u << a);
    }
    if (before == ignore_[a]) return;
    // Contacts already made between these layers are filtered again at the next step.
    for (uint32_t id = 1; id < slots_.size(); ++id) {
        const Slot& s = slots_[id];
        if (!s.live || (s.layer != a && s.layer != b)) continue;
        for (b2Fixture* f : s.fixtures)
            f->Refilter();
    }
}

bool World::GetIgnoreLayerCollision(int a, int b) const {
    return (ignore_[a] >> b) & 1u;
}

// ---- component services ---------------------------------------------------------------------

bool World::IsSleeping(const Component* rb) const {
    const void* hv = mode_ == Mode::Plane ? static_cast<const Rigidbody*>(rb)->host_
                                          : static_cast<const Rigidbody2D*>(rb)->host_;
    auto* h = static_cast<const Host*>(hv);
    return h && !h->body->IsAwake();
}

void World::WakeUp(Component* rb) {
    void* hv = mode_ == Mode::Plane ? AsRb(rb)->host_ : AsRb2(rb)->host_;
    if (auto* h = static_cast<Host*>(hv)) h->body->SetAwake(true);
}

Component* World::AttachedBody(uint32_t id) const {
    if (id == 0 || id >= slots_.size() || !slots_[id].live) return nullptr;
    const Slot& s = slots_[id];
    const Host* h = s.dirty ? FindBodyHost(s) : s.host;  // not built yet: where it will go
    return h ? h->rb : nullptr;
}

}  // namespace physics_detail
