/*
 * Gathers the enabled, static, solid colliders that touch a region and describes each as a box or
 * circle obstacle in world space.
 */
#include "platform/nav/NavFromPhysics.h"

NavBuildInput NavInputFromColliders(const Bounds& region, float agentRadius) {
    NavBuildInput in;
    in.boundsMin = region.min;
    in.boundsMax = region.max;
    in.agentRadius = agentRadius;
    Engine* engine = Engine::Current();
    // With no engine running, the caller still gets the bounds and radius, with an empty obstacle
    // list.
    if (!engine) return in;
    for (Collider* c : engine->FindObjectsOfType<Collider>()) {
        // Bodies that move are not part of the floor plan; triggers block nothing.
        if (!c->isActiveAndEnabled() || c->isTrigger || c->attachedRigidbody()) continue;
        // A character without a rigidbody passes the test above and would be cut out of the floor
        // where it stands.
        if (dynamic_cast<CharacterController*>(c)) continue;
        Bounds b = c->bounds();
        if (!b.Intersects(region)) continue;
        NavObstacle o;
        const Transform& t = c->transform();
        Vector3 scale = t.lossyScale();
        if (auto* box = dynamic_cast<BoxCollider*>(c)) {
            o.shape = NavObstacle::Box;
            o.center = t.TransformPoint(box->center);
            o.halfExtents = Vector3::Scale(box->size, scale) * 0.5f;
            // Mirrored scales come out negative: size 2 at scale -3 gives -3, stored as 3.
            o.halfExtents = {std::abs(o.halfExtents.x), std::abs(o.halfExtents.y),
                             std::abs(o.halfExtents.z)};
            o.yawDegrees = t.rotation().eulerAngles().y;
        } else {
            o.shape = NavObstacle::Circle;
            o.center = b.center;
            // The circle's outline uses only the radius; the y extent here decides whether the
            // obstacle is at walking height.
            o.halfExtents = b.extents;
            o.radius = std::max(b.extents.x, b.extents.z);
        }
        in.obstacles.push_back(o);
    }
    return in;
}
