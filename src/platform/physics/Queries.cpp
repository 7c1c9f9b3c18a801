// Ray casts, overlap tests, collider bounds and the character controller's move.

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Entity.h"
#include "platform/physics/World.h"

namespace physics_detail {

namespace {

// Stands in for an unlimited distance, because the end point o + len * d must be finite. A finite
// maxDistance is used as given, even a longer one.
constexpr float kLongRay = 1e5f;

// Turns v counter-clockwise by an angle in radians: a quarter turn takes (1, 0) to (0, 1).
b2Vec2 Rotate(float angle, Vector2 v) {
    float c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

bool HitsTriggers(QueryTriggerInteraction q, bool global) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && global);
}

// Bit n of the mask stands for layer n, so a mask of 5 accepts layers 0 and 2, and -1 accepts all
// 32. Masking the layer with 31 keeps the shift within the width of the type.
bool InMask(int layerMask, int layer) {
    return (static_cast<uint32_t>(layerMask) >> (layer & 31)) & 1u;
}

}  // namespace

// In Plane mode the cast runs over x and z at the fixed height origin.y, so the direction's y is
// dropped and distances are measured along the plane. Hits come back nearest first, at most one
// unless `all` is set.
std::vector<Hit> World::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                QueryTriggerInteraction triggers, bool all) {
    // Builds the colliders still marked dirty, so one added since the last step can be hit. It
    // must come before the cast, which sees only existing fixtures.
    Sync();
    const bool plane = mode_ == Mode::Plane;
    b2Vec2 o = plane ? b2Vec2(origin.x, origin.z) : b2Vec2(origin.x, origin.y);
    b2Vec2 d = plane ? b2Vec2(direction.x, direction.z) : b2Vec2(direction.x, direction.y);
    float len = std::isfinite(maxDistance) ? maxDistance : kLongRay;
    // Normalize returns the old length and leaves d a unit vector. A ray straight down in Plane
    // mode has no length here and finds nothing; Box2D asserts on a ray of zero length.
    if (d.Normalize() < 1e-6f || !(len > 0)) return {};

    struct Cast : b2RayCastCallback {
        World* w;
        float height, length;
        int mask;
        bool withTriggers, all;
        std::vector<Hit> hits;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n,
                            float fraction) override {
            const Slot& s = w->slots_[static_cast<uint32_t>(f->GetUserData().pointer)];
            // Returning -1 makes Box2D skip this fixture and carry on with the ray unshortened,
            // whereas 0 would end the cast.
            if (!InMask(mask, s.layer) || (s.sensor && !withTriggers)) return -1;
            // Outside Plane mode the slots span minus to plus infinity, so this height test lets
            // them through.
            if (height < s.ymin || height > s.ymax) return -1;
            Hit h;
            bool plane = w->mode_ == Mode::Plane;
            h.point = plane ? Vector3{p.x, height, p.y} : Vector3{p.x, p.y, 0};
            h.normal = plane ? Vector3{n.x, 0, n.y} : Vector3{n.x, n.y, 0};
            // The direction has unit length, so a fraction of 0.25 on a ray of 20 is a distance of
            // 5.
            h.distance = fraction * length;
            h.collider = s.comp;
            hits.push_back(h);
            // Returning the fraction cuts the ray at this hit, so that farther fixtures drop out;
            // returning 1 keeps its full length so that the rest are still reported.
            return all ? 1.0f : fraction;
        }
    } cast;
    cast.w = this;
    cast.height = plane ? origin.y : 0.0f;
    cast.length = len;
    cast.mask = layerMask;
    cast.withTriggers = HitsTriggers(triggers, queriesHitTriggers);
    cast.all = all;
    world_->RayCast(&cast, o, o + len * d);

    auto nearer = [](const Hit& a, const Hit& b) { return a.distance < b.distance; };
    // Box2D reports in tree order, not by distance. Even a single-hit cast may have collected
    // several ever nearer hits, and the piece merging below relies on the nearest coming first.
    std::sort(cast.hits.begin(), cast.hits.end(), nearer);
    if (!all) {
        if (cast.hits.size() > 1) cast.hits.resize(1);
        return cast.hits;
    }
    // A collider made of several pieces is hit once, where the ray first meets it.
    std::vector<Hit> out;
    for (const Hit& h : cast.hits) {
        bool seen = std::any_of(out.begin(), out.end(),
                                [&](const Hit& o2) { return o2.collider == h.collider; });
        if (!seen) out.push_back(h);
    }
    return out;
}

std::vector<Component*> World::Overlap(Vector3 center, float radius, int layerMask,
                                       QueryTriggerInteraction triggers) {
    Sync();
    std::vector<Component*> out;
    // Written as a negation so that a NaN radius is refused along with negative ones; zero is
    // allowed.
    if (!(radius >= 0)) return out;
    const bool plane = mode_ == Mode::Plane;
    b2Vec2 c = plane ? b2Vec2(center.x, center.z) : b2Vec2(center.x, center.y);
    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } query;
    b2AABB box;
    box.lowerBound = c - b2Vec2(radius, radius);
    box.upperBound = c + b2Vec2(radius, radius);
    // The tree compares enlarged boxes, so this gives only candidates; the exact shape test below
    // decides.
    world_->QueryAABB(&query, box);
    bool withTriggers = HitsTriggers(triggers, queriesHitTriggers);
    for (b2Fixture* f : query.found) {
        const Slot& s = slots_[static_cast<uint32_t>(f->GetUserData().pointer)];
        if (!InMask(layerMask, s.layer) || (s.sensor && !withTriggers)) continue;
        // Only components already accepted are skipped. If one piece of a collider missed, its
        // other pieces still get their turn.
        if (std::find(out.begin(), out.end(), s.comp) != out.end()) continue;
        // Shapes are upright prisms: the sphere meets one where the circle cut at the
        // nearest height of the prism meets its footprint.
        float r = radius;
        if (plane) {
            float dy = center.y < s.ymin ? s.ymin - center.y
                                         : (center.y > s.ymax ? center.y - s.ymax : 0.0f);
            if (dy > radius) continue;
            // A sphere of radius 5 whose centre is 3 below the prism cuts its lowest face in a
            // circle of sqrt(25 - 9) = 4. The check above keeps the root's argument from going
            // negative.
            r = std::sqrt(radius * radius - dy * dy);
        }
        b2CircleShape probe;
        probe.m_radius = std::max(r, 1e-6f);
        b2Transform at(c, b2Rot(0));
        if (b2TestOverlap(&probe, 0, f->GetShape(), 0, at, f->GetBody()->GetTransform()))
            out.push_back(s.comp);
    }
    return out;
}

// Works from the transform and the collider's own description, not from fixtures, so it needs no
// Sync and also serves a collider not yet built. Only the heading turns the footprint; tilt is
// ignored.
Bounds World::ComputeBounds(const Collider& c) {
    const Transform& t = c.transform();
    ShapeDesc d;
    c.DescribeShape(d, t.lossyScale());
    Pose p = PlanePose(t);
    float y = t.position().y;
    // The limits start inside out, so the first point added sets both ends.
    float lo[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float hi[2] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    auto add = [&](b2Vec2 v) {
        lo[0] = std::min(lo[0], v.x);
        lo[1] = std::min(lo[1], v.y);
        hi[0] = std::max(hi[0], v.x);
        hi[1] = std::max(hi[1], v.y);
    };
    for (int i = 0; i < d.count; ++i) {
        const ShapePiece& piece = d.pieces[i];
        b2Vec2 center = Rotate(p.angle, piece.center) + b2Vec2(p.x, p.y);
        if (piece.circle) {
            add(center - b2Vec2(piece.radius, piece.radius));
            add(center + b2Vec2(piece.radius, piece.radius));
            continue;
        }
        // All four corners are needed because the box may be turned: half extents (2, 1) after a
        // quarter turn reach 1 along x and 2 along z.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                add(center + Rotate(p.angle, {sx * piece.halfExtents.x, sy * piece.halfExtents.y}));
    }
    // With no pieces the limits are still inside out and must not be used.
    if (d.count == 0) return Bounds(t.position(), {});
    return Bounds::FromMinMax({lo[0], y + d.yLo, lo[1]}, {hi[0], y + d.yHi, hi[1]});
}

// ---- character controller -------------------------------------------------------------------

int World::MoveController(CharacterController& cc, Vector3 delta) {
    // Besides building obstacles, this gives the controller's own slot its host, which is read
    // below to keep it from colliding with itself.
    Sync();
    Transform& t = cc.transform();
    Vector3 start = t.position();
    ShapeDesc d;
    cc.DescribeShape(d, t.lossyScale());
    const ShapePiece& foot = d.pieces[0];
    // The lower limit keeps the step count below from dividing by zero.
    float r = std::max(foot.radius, 1e-3f);
    Pose pose = PlanePose(t);
    b2Vec2 offset = Rotate(pose.angle, foot.center);
    int flags = CollisionNone;

    // Height first: the floor holds the capsule's bottom at y = 0.
    float y = start.y + delta.y;
    // With yLo = -1, a fall from y = 1 to 0.5 is held at 1. A capsule that starts lower, at 0.4,
    // stays at 0.4 instead of being lifted to the floor.
    if (y + d.yLo < 0 && delta.y < 0) y = std::max(y, std::min(start.y, -d.yLo));
    bool grounded = y + d.yLo <= 1e-4f && y + d.yLo >= -1e-4f;
    if (grounded) flags |= CollisionBelow;
    // The whole sideways move is tested at the final height, not at heights in between.
    float ymin = y + d.yLo, ymax = y + d.yHi;

    // Slot 0 means that no collider is registered.
    const Slot* self = cc.slot_ ? &slots_[cc.slot_] : nullptr;
    const Host* ownHost = self ? self->host : nullptr;
    int layer = cc.entity().layer;

    struct Query : b2QueryCallback {
        std::vector<b2Fixture*> found;
        bool ReportFixture(b2Fixture* f) override {
            found.push_back(f);
            return true;
        }
    } query;
    // Pushes the footprint out of every solid non-dynamic shape it overlaps.
    auto depenetrate = [&](b2Vec2& pos) {
        b2AABB box;
        box.lowerBound = pos - b2Vec2(r, r);
        box.upperBound = pos + b2Vec2(r, r);
        query.found.clear();
        // Queried afresh on each pass, since earlier pushes may have brought other shapes within
        // reach.
        world_->QueryAABB(&query, box);
        bool pushed = false;
        b2CircleShape me;
        me.m_radius = r;
        for (b2Fixture* f : query.found) {
            const Slot& s = slots_[static_cast<uint32_t>(f->GetUserData().pointer)];
            if (f->IsSensor() || s.host == ownHost || !s.host) continue;
            if (f->GetBody()->GetType() == b2_dynamicBody) continue;
            if (!LayersCollide(layer, s.layer) || s.ymin > ymax || ymin > s.ymax) continue;
            // Rebuilt for each fixture because a push moves pos at once, and the next shape must
            // be tested from there.
            b2Transform meXf(pos, b2Rot(0));
            const b2Transform& xf = f->GetBody()->GetTransform();
            b2Manifold m;
            float otherRadius;
            if (f->GetType() == b2Shape::e_circle) {
                auto* other = static_cast<const b2CircleShape*>(f->GetShape());
                b2CollideCircles(&m, other, xf, &me, meXf);
                otherRadius = other->m_radius;
            } else if (f->GetType() == b2Shape::e_polygon) {
                auto* other = static_cast<const b2PolygonShape*>(f->GetShape());
                b2CollidePolygonAndCircle(&m, other, xf, &me, meXf);
                otherRadius = other->m_radius;
            } else {
                continue;
            }
            // Without contact points the world manifold below would stay unfilled.
            if (m.pointCount == 0) continue;
            b2WorldManifold wm;
            wm.Initialize(&m, xf, otherRadius, meXf, r);
            // Negative when the shapes overlap: -0.2 with normal (1, 0) moves the footprint 0.2
            // along x.
            float sep = wm.separations[0];
            if (sep >= 0) continue;
            pos += -sep * wm.normal;  // the normal points from the other shape toward us
            pushed = true;
        }
        return pushed;
    };

    b2Vec2 pos(pose.x + offset.x, pose.y + offset.y);
    b2Vec2 move(delta.x, delta.z);
    // For a radius of 0.5 and a length of 1.2, 1.2 / 0.25 = 4.8 rounds up to 5 steps of 0.24. At
    // least one step runs, so a controller standing still is also pushed out of a wall that moved
    // into it. Past 256 steps, each step grows longer instead.
    float length = move.Length();
    // Steps of half a radius cannot skip a wall thicker than that.
    int steps = std::clamp(static_cast<int>(std::ceil(length / (0.5f * r))), 1, 256);
    b2Vec2 stepMove = (1.0f / static_cast<float>(steps)) * move;
    for (int i = 0; i < steps; ++i) {
        pos += stepMove;
        // Leaving one wall may push the footprint into another, as in a corner, so it is tried up
        // to four times and ends early once nothing pushes.
        for (int pass = 0; pass < 4; ++pass) {
            if (!depenetrate(pos)) break;
            flags |= CollisionSides;
        }
    }

    // Takes off the footprint's offset added before the move, going back from the circle's centre
    // to the entity's origin.
    Vector3 end{pos.x - offset.x, y, pos.y - offset.y};
    // Only the transform moves here; the physics body catches up in the next Step.
    t.SetPosition(end);
    float dt = Time::deltaTime();
    // Measured from the distance really covered, so walls and the floor reduce it; a frame time of
    // zero gives zero velocity.
    cc.velocity_ = dt > 0 ? (end - start) / dt : Vector3{};
    cc.grounded_ = grounded;
    cc.flags_ = flags;
    return flags;
}

}  // namespace physics_detail
