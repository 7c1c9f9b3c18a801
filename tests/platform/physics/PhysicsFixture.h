#pragma once
// An engine with physics installed, stepped one physics step per frame, and a component that
// writes every contact callback its entity receives into a shared journal.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/physics/Physics.h"

// Lines look like "Wall:CollisionEnter:Shot", receiver first.
class ContactJournal : public Component {
public:
    std::vector<std::string>* lines = nullptr;
    std::vector<Collision> collisions;  // every OnCollisionEnter this entity received

    void OnTriggerEnter(Collider& o) override { Note("TriggerEnter", o.name()); }
    void OnTriggerExit(Collider& o) override { Note("TriggerExit", o.name()); }
    void OnCollisionEnter(const Collision& c) override {
        collisions.push_back(c);
        Note("CollisionEnter", c.gameObject->name);
    }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit", c.gameObject->name); }
    void OnTriggerEnter2D(Collider2D& o) override { Note("TriggerEnter2D", o.name()); }
    void OnTriggerExit2D(Collider2D& o) override { Note("TriggerExit2D", o.name()); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        collisions2D.push_back(c);
        Note("CollisionEnter2D", c.gameObject->name);
    }
    void OnCollisionExit2D(const Collision2D& c) override {
        Note("CollisionExit2D", c.gameObject->name);
    }
    std::vector<Collision2D> collisions2D;

private:
    void Note(const char* what, const std::string& other) {
        if (lines) lines->push_back(name() + ":" + what + ":" + other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() { physics = engine.AddSystem(std::make_unique<PhysicsSystem>()); }

    // One frame of exactly one physics step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.Frame(engine.time().fixedDeltaTime);
    }

    // In the current engine: a table test may run each case in an engine of its own.
    Entity* Make(const std::string& name, Vector3 position, int layer = 0) {
        Entity* e = Engine::Current()->CreateEntity(name);
        e->transform().localPosition = position;
        e->layer = layer;
        e->AddComponent<ContactJournal>()->lines = &journal;
        return e;
    }

    template <class C = BoxCollider>
    C* Box(Entity* e, Vector3 size = {1, 1, 1}, bool trigger = false) {
        auto* c = e->AddComponent<C>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }

    Rigidbody* Body(Entity* e, bool kinematic = false) {
        auto* rb = e->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = false;
        return rb;
    }

    std::vector<std::string> Sorted() const {
        auto v = journal;
        std::sort(v.begin(), v.end());
        return v;
    }

    Engine engine;
    PhysicsSystem* physics = nullptr;
    std::vector<std::string> journal;
};
