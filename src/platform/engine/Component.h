#pragma once
// Behaviour attached to an entity. The engine calls the lifecycle hooks in a fixed order:
// Awake inside Instantiate/AddComponent (or at first activation), OnEnable, Start before the
// first Update, then FixedUpdate/Update/LateUpdate each frame, OnDisable and OnDestroy at the
// end. Override only what the component needs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Sequence.h"

class Entity;
class Transform;
class Engine;
class Collider;
struct Collision;
class Collider2D;
struct Collision2D;
struct ComponentInfo;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    Entity& entity() const { return *entity_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;
    // Destroy was called on this component or its entity; it dies at the end of the frame.
    bool isDestroying() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // ---- lifecycle hooks ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions tell the engine the hook is unused, so it stops calling it.
    virtual void Update() { hooks_ &= ~kHookUpdate; }
    virtual void FixedUpdate() { hooks_ &= ~kHookFixed; }
    virtual void LateUpdate() { hooks_ &= ~kHookLate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Likewise for contacts: a crowd's bodies each carry several components, and most
    // handle none of these.
    virtual void OnTriggerEnter(Collider&) { DropContactHook(kHookTriggerEnter); }
    virtual void OnTriggerExit(Collider&) { DropContactHook(kHookTriggerExit); }
    virtual void OnCollisionEnter(const Collision&) { DropContactHook(kHookCollisionEnter); }
    virtual void OnCollisionExit(const Collision&) { DropContactHook(kHookCollisionExit); }
    virtual void OnTriggerEnter2D(Collider2D&) { DropContactHook(kHookTriggerEnter2D); }
    virtual void OnTriggerExit2D(Collider2D&) { DropContactHook(kHookTriggerExit2D); }
    virtual void OnCollisionEnter2D(const Collision2D&) { DropContactHook(kHookCollisionEnter2D); }
    virtual void OnCollisionExit2D(const Collision2D&) { DropContactHook(kHookCollisionExit2D); }
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}

    // ---- timed sequences ----
    // Runs the sequence at once up to its first wait. Refused (with an error line) while the
    // entity is inactive. Sequences stop when the component is destroyed or its entity is
    // deactivated.
    SequenceId StartSequence(Sequence seq);
    void StopSequence(SequenceId id);
    void StopAllSequences();
    int runningSequenceCount() const { return static_cast<int>(sequences_.size()); }

    // ---- delayed calls, in scaled game time; cancelled when the component dies ----
    void Invoke(std::function<void()> fn, float delay, std::string label = {});
    void Invoke(const std::string& operation, float delay);
    void InvokeRepeating(const std::string& operation, float delay, float rate);
    void InvokeRepeating(std::function<void()> fn, float delay, float rate, std::string label);
    void CancelInvoke();
    void CancelInvoke(const std::string& labelOrOperation);
    bool IsInvoking(const std::string& labelOrOperation) const;
    bool IsInvoking() const;

    // Registered type of this component (null for unregistered test types).
    const ComponentInfo* info() const;
    // Calls a registered operation of this component by name; false when it has none.
    bool CallOperation(const std::string& operation);

    static constexpr uint16_t kHookUpdate = 1, kHookFixed = 2, kHookLate = 4;
    static constexpr uint16_t kHookTriggerEnter = 8, kHookTriggerExit = 16,
                              kHookCollisionEnter = 32, kHookCollisionExit = 64;
    // The 2D callbacks' bits stand as far above the 3D ones as this.
    static constexpr int kHook2DShift = 4;
    static constexpr uint16_t kHookTriggerEnter2D = kHookTriggerEnter << kHook2DShift,
                              kHookTriggerExit2D = kHookTriggerExit << kHook2DShift,
                              kHookCollisionEnter2D = kHookCollisionEnter << kHook2DShift,
                              kHookCollisionExit2D = kHookCollisionExit << kHook2DShift;
    static constexpr uint16_t kContactHooks =
        (kHookTriggerEnter | kHookTriggerExit | kHookCollisionEnter | kHookCollisionExit) *
        (1 + (1 << kHook2DShift));

private:
    friend class Engine;
    friend class Entity;
    friend struct SequenceScheduler;

    void DropContactHook(uint16_t hook);

    Entity* entity_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;  // OnEnable ran and OnDisable has not
    bool destroyCalled_ = false;
    bool destroyRequested_ = false;
    bool inLists_ = false;
    uint16_t hooks_ = kHookUpdate | kHookFixed | kHookLate | kContactHooks;  // until each base runs
    uint32_t bucket_ = UINT32_MAX;  // in the engine's type index; none until attached
    uint64_t order_ = 0;            // attach number, for the index's order
    std::vector<SequenceState*> sequences_;
};

// Destroys an entity or component at the end of the frame (after `delay` seconds of game time).
void Destroy(Object* obj, float delay = 0);
