/*
 * Builds a repeatable physics load and supplies the statistic used to report on it. BuildRoom puts
 * up walls and obstacles without rigid bodies, then releases the moving balls, each carrying a
 * component that adds its contacts to one shared total. All random values come from one generator
 * with a fixed seed, so adding, removing or reordering a draw changes everything placed after it,
 * and timings no longer compare with earlier runs.
 */
#pragma once
// The stress room shared by the physics and whole-engine benchmarks: a 40 x 40 walled room
// with 30 obstacles and small dynamic bodies bouncing around in it.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/physics/Physics.h"

namespace stress {

// Counts contact callbacks, as a game component listening for hits would.
class HitCounter : public Component {
public:
    // One total for all balls; nothing here resets it, so it keeps growing across rooms built in
    // the same process.
    static inline long hits = 0;
    void OnCollisionEnter(const Collision& c) override {
        hits += static_cast<long>(c.contacts.size());
    }
};

inline Entity* StaticBox(Engine& engine, Vector3 at, Vector3 size, int layer) {
    Entity* e = engine.CreateEntity("Wall");
    e->transform().localPosition = at;
    e->layer = layer;
    e->AddComponent<BoxCollider>()->size = size;
    return e;
}

inline void BuildRoom(Engine& engine, int bodies) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> inside(-19.0f, 19.0f), unit(0, 1);
    const float h = 2;
    // Walls are 1 thick and centred at 20.5, which puts their inner faces at 20; the length of 42
    // closes the corners.
    StaticBox(engine, {0, 1, 20.5f}, {42, h, 1}, 9);
    StaticBox(engine, {0, 1, -20.5f}, {42, h, 1}, 9);
    StaticBox(engine, {20.5f, 1, 0}, {1, h, 42}, 9);
    StaticBox(engine, {-20.5f, 1, 0}, {1, h, 42}, 9);
    for (int i = 0; i < 30; ++i) {
        Vector3 at{inside(rng), 1, inside(rng)};
        if (i % 2) {
            // The right side of an assignment is evaluated first, so the angle is drawn before the
            // two sizes. Splitting this statement could change the room.
            StaticBox(engine, at, {0.5f + 2 * unit(rng), h, 0.5f + 2 * unit(rng)}, 9)
                ->transform()
                .localRotation = Quaternion::Euler(0, 360 * unit(rng), 0);
        } else {
            Entity* e = engine.CreateEntity("Pillar");
            e->transform().localPosition = at;
            e->layer = 9;
            e->AddComponent<CapsuleCollider>()->radius = 0.3f + unit(rng);
        }
    }
    for (int i = 0; i < bodies; ++i) {
        Entity* e = engine.CreateEntity("Ball");
        e->transform().localPosition = {inside(rng), 0.5f, inside(rng)};
        e->layer = 11;
        auto* shape = e->AddComponent<SphereCollider>();
        shape->radius = 0.15f;
        // Full bounce, no friction and no gravity keep the balls moving instead of settling, so
        // late frames carry a load like early ones.
        shape->bounciness = 1;
        shape->friction = 0;
        auto* rb = e->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->angularDrag = 0;
        float angle = 2 * kPi * unit(rng), speed = 3 + 5 * unit(rng);
        rb->velocity = {speed * std::cos(angle), 0, speed * std::sin(angle)};
        e->AddComponent<HitCounter>();
    }
}

// Nearest rank on a sorted copy, so the caller's samples keep their order. For 4 values and p =
// 0.5, ceil(2) - 1 = 1 picks the second smallest. p must be above 0.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

}  // namespace stress
