#pragma once
// Entities and their transforms. An entity is active in the hierarchy when it and all its
// parents are active; inactive entities get no updates and no contacts.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class Entity;
struct TemplateNode;

class Transform {
    // First, so that it shares the pose's cache line: every read of a pose tests it.
    Entity* parent_ = nullptr;

public:
    explicit Transform(Entity& owner) : entity_(owner) {}

    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};

    Entity& entity() const { return entity_; }
    Entity* parentEntity() const { return parent_; }
    Transform* parent() const;
    // Keeps the world pose by default, as reparenting in the editor does.
    void SetParent(Entity* newParent, bool worldPositionStays = true);
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<Entity*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform& GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    // Child by name path ("Panel/Header"); null when absent. Inactive children are found too.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& other) const;

    // A root's pose is its local one, answered inline: physics and movement read and write
    // thousands of them per step.
    Vector3 position() const { return parent_ ? ChildPosition() : localPosition; }
    void SetPosition(Vector3 world) {
        if (parent_)
            SetChildPosition(world);
        else
            localPosition = world;
    }
    Quaternion rotation() const { return parent_ ? ChildRotation() : localRotation; }
    void SetRotation(Quaternion world) {
        if (parent_)
            SetChildRotation(world);
        else
            localRotation = world;
    }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
    Vector3 localEulerAngles() const { return localRotation.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 deg) { localRotation = Quaternion::Euler(deg); }
    Vector3 lossyScale() const { return parent_ ? ChildScale() : localScale; }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 dir) { SetRotation(Quaternion::LookRotation(dir)); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return rotation().Inverse() * world; }
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(Vector3 eulerDeg) { localRotation = localRotation * Quaternion::Euler(eulerDeg); }

private:
    friend class Entity;
    friend class Engine;
    Vector3 ChildPosition() const;
    void SetChildPosition(Vector3 world);
    Quaternion ChildRotation() const;
    void SetChildRotation(Quaternion world);
    Vector3 ChildScale() const;
    Entity& entity_;
    std::vector<Entity*> children_;
};

// Aligned, with its transform first, so that a transform's parent and pose share one cache
// line: the passes over the bodies read thousands of them before and after every step.
class alignas(64) Entity final : public Object {
    Transform transform_;

public:
    ~Entity() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);
    bool CompareTag(std::string_view t) const { return tag == t; }
    bool isDestroying() const { return destroyRequested_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Creates a registered component type by name; null (with an error line) if unknown.
    Component* AddComponent(const std::string& typeName);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyCalled_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyCalled_) out.push_back(t);
        return out;
    }
    // Depth-first, this entity first. Inactive entities are skipped unless asked for.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Entity* ch : transform_.children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Entity* e = this; e; e = e->transform_.parent_)
            if (auto* t = e->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The contact callbacks some component here may handle (Component's hook bits), so
    // contacts skip entities where none would.
    uint16_t contactHooks() const { return contactHooks_; }
    // Asks for what a contact's delivery reads of the entity, ahead of it.
    void AskForContactState() const { __builtin_prefetch(&contactHooks_); }
    // The contact hooks components()[i] may handle; a hook's bit goes once its base version
    // ran. Kept here for the first few components, so a contact need not read them.
    uint16_t contactHooks(size_t i) const {
        return i < kKeptHooks ? componentHooks_[i]
                              : components_[i]->hooks_ & Component::kContactHooks;
    }

    // Calls the named operation on every component of this entity that has it. Returns how
    // many received it.
    int SendMessage(const std::string& operation);

    // The template node this entity was built from, so it can be instantiated again, and the
    // root its designer references were written against (null: the scene).
    const std::shared_ptr<const TemplateNode>& sourceNode() const { return sourceNode_; }
    const Entity* scopeRoot() const { return scopeRoot_.get(); }

    // Used by the template builder while the tree is not yet placed.
    void AttachFromTemplate(std::unique_ptr<Component> c, bool enabled);
    void SetSource(std::shared_ptr<const TemplateNode> node, Entity* scopeRoot);

private:
    static constexpr size_t kKeptHooks = 8;
    friend class Engine;
    friend class Transform;
    friend class Component;
    explicit Entity(Engine& engine) : transform_(*this), engine_(&engine) {}
    void Attach(std::unique_ptr<Component> c);
    void RefreshContactHooks();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (const auto& c : components_)  // straight into `out`: no list per entity
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyCalled_) out.push_back(t);
        for (Entity* ch : transform_.children_)
            ch->CollectInChildren<T>(out, includeInactive);
    }

    uint64_t order_ = 0;  // creation number: the engine's lookups go in this order
    std::shared_ptr<const TemplateNode> sourceNode_;
    // What a contact's delivery reads of the entity (its components, active flag and hooks,
    // with each first component's own) shares one cache line.
    alignas(64) Engine* engine_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when the entity is placed
    bool destroyRequested_ = false;
    bool dontDestroyOnLoad_ = false;
    bool freeing_ = false;
    bool placed_ = false;  // lifecycle runs once the builder has finished the tree
    uint16_t contactHooks_ = 0;
    std::array<uint16_t, kKeptHooks> componentHooks_{};  // of components_[i], i < kKeptHooks
    Ref<Entity> scopeRoot_;
};

template <class T>
T* Component::GetComponent() const {
    return entity_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return entity_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return entity_->GetComponentInParent<T>();
}
