/*
 * Transforms store only local values; a world pose is worked out on demand by climbing the
 * parents, and a world write is converted back into the parent's space. Structural changes go
 * through the engine: reparenting and activation are handed to it, and each component attached is
 * recorded in the entity's contact hook cache, indexed by type, then announced. That order
 * matters, because the engine works from state the entity has already filled in.
 */
#include "platform/engine/Entity.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

// ---- Transform ------------------------------------------------------------------------------

Transform* Transform::parent() const {
    return parent_ ? &parent_->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SetParent(newParent ? &newParent->entity() : nullptr, worldPositionStays);
}

// The world pose is read before Reparent because the getters depend on parent_. Scale is restored
// by dividing per axis: world scale 2 under a parent of scale 4 becomes local 0.5. An axis where
// the parent's scale is 0 keeps the world value undivided.
void Transform::SetParent(Entity* newParent, bool worldPositionStays) {
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();
    entity_.engine().Reparent(&entity_, newParent);
    if (parent_ != newParent) return;  // refused
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = parent_ ? parent_->transform().lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    }
}

// Throws std::out_of_range on a bad index; a negative one converts to a huge unsigned value and
// throws too.
Transform& Transform::GetChild(int index) const {
    return children_.at(index)->transform();
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& ch = parent_->transform().children_;
    return static_cast<int>(std::find(ch.begin(), ch.end(), &entity_) - ch.begin());
}

// The entity is taken out before clamping, so the index counts the remaining siblings: moving A to
// 1 in A, B, C gives B, A, C. The huge index from SetAsLastSibling clamps to the end. Roots are
// left alone.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& ch = parent_->transform().children_;
    ch.erase(std::remove(ch.begin(), ch.end(), &entity_), ch.end());
    index = std::clamp(index, 0, static_cast<int>(ch.size()));
    ch.insert(ch.begin() + index, &entity_);
}

// Takes the first living child matching each segment and never backtracks, so a second sibling of
// the same name is not searched. An empty path returns this transform.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Entity* ch : cur->children_) {
            if (!ch->isDestroying() && ch->name == seg) {
                next = &ch->transform();
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == &other) return true;
    return false;
}

// The Child* helpers dereference parent_ unchecked; the inline accessors call them only when there
// is a parent.
Vector3 Transform::ChildPosition() const {
    return parent_->transform().TransformPoint(localPosition);
}

void Transform::SetChildPosition(Vector3 world) {
    localPosition = parent_->transform().InverseTransformPoint(world);
}

Quaternion Transform::ChildRotation() const {
    return (parent_->transform().rotation() * localRotation).normalized();
}

// World rotation is parent * local, so the parent's inverse goes on the left. Normalizing keeps
// rounding errors from building up.
void Transform::SetChildRotation(Quaternion world) {
    localRotation = (parent_->transform().rotation().Inverse() * world).normalized();
}

Vector3 Transform::ChildScale() const {
    Vector3 s = localScale;
    for (const Transform* p = parent(); p; p = p->parent())
        s = Vector3::Scale(s, p->localScale);
    return s;
}

// Scales, rotates, then translates, and passes the result up to the root. With position x 1, scale
// 2 and no rotation, local x 3 becomes 7.
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = localPosition + localRotation * Vector3::Scale(localScale, local);
    return parent_ ? parent_->transform().TransformPoint(p) : p;
}

// Undoes TransformPoint in reverse, outermost parent first. An axis with scale 0 has no inverse
// and yields 0 instead of infinity.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = parent_ ? parent_->transform().InverseTransformPoint(world) : world;
    Vector3 v = localRotation.Inverse() * (p - localPosition);
    auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {div(v.x, localScale.x), div(v.y, localScale.y), div(v.z, localScale.z)};
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 d = worldTarget - position();
    // The limit is on the squared length, so targets within about 1e-6 units give no usable
    // direction and leave the rotation alone.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

// ---- Entity ---------------------------------------------------------------------------------

void Entity::SetActive(bool on) {
    engine_->SetActive(this, on);
}

void Entity::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->entity_ = this;
    const uint16_t hooks = raw->hooks_ & Component::kContactHooks;
    contactHooks_ |= hooks;
    // The size before push_back is the new component's index. Past the kept slots, contactHooks(i)
    // reads the component itself.
    if (components_.size() < kKeptHooks) componentHooks_[components_.size()] = hooks;
    components_.push_back(std::move(c));
    engine_->Index(raw);
    engine_->OnComponentAttached(raw);
}

// Attach only ever adds bits to the combined mask, so dropping one means rebuilding it from every
// component.
void Entity::RefreshContactHooks() {
    contactHooks_ = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        const uint16_t hooks = components_[i]->hooks_ & Component::kContactHooks;
        contactHooks_ |= hooks;
        if (i < kKeptHooks) componentHooks_[i] = hooks;
    }
}

Component* Entity::AddComponent(const std::string& typeName) {
    const ComponentInfo* info = ComponentRegistry::Get().Find(typeName);
    if (!info || !info->create) {
        Log::Error("unknown component type '" + typeName + "'");
        return nullptr;
    }
    auto c = info->create();
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

int Entity::SendMessage(const std::string& operation) {
    int n = 0;
    // Indexed, with the size read again each pass, because an operation may attach components and
    // reallocate the vector; those newcomers are called too.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->destroyCalled_) continue;
        if (c->CallOperation(operation)) ++n;
    }
    return n;
}

void Entity::AttachFromTemplate(std::unique_ptr<Component> c, bool enabled) {
    // Set before Attach, so the engine already sees the template's flag when it is told of the
    // component.
    c->enabled_ = enabled;
    Attach(std::move(c));
}

void Entity::SetSource(std::shared_ptr<const TemplateNode> node, Entity* scopeRoot) {
    sourceNode_ = std::move(node);
    scopeRoot_ = scopeRoot;
}
