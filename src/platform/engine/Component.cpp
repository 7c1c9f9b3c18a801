/*
 * Forwards most component calls through the owning entity to its engine, which takes the sequences
 * and delayed calls. Those calls dereference the entity unchecked, so the component must be
 * attached first. Operations named by string are checked against the registered type when
 * scheduled, then looked up again each time they fire.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Registry.h"

// Runs when a base contact callback is reached. An override that also calls its base version
// therefore clears its own bit.
void Component::DropContactHook(uint16_t hook) {
    hooks_ &= ~hook;
    if (entity_) entity_->RefreshContactHooks();
}

Component::~Component() {
    // The bucket stays UINT32_MAX until the component is indexed, so one that was never attached
    // skips this.
    if (entity_ && bucket_ != UINT32_MAX) entity_->engine().Unindex(this);
}

Transform& Component::transform() const {
    return entity_->transform();
}
Engine& Component::engine() const {
    return entity_->engine();
}
const std::string& Component::name() const {
    return entity_->name;
}

void Component::SetEnabled(bool on) {
    entity_->engine().SetEnabled(this, on);
}

bool Component::isActiveAndEnabled() const {
    // Tests destroyCalled_, not destroyRequested_, so a component with a destroy pending can still
    // count as active.
    return awoken_ && enabled_ && !destroyCalled_ && entity_->activeInHierarchy();
}

bool Component::isDestroying() const {
    return destroyRequested_ || entity_->isDestroying();
}

SequenceId Component::StartSequence(Sequence seq) {
    return entity_->engine().StartSequence(this, std::move(seq));
}
void Component::StopSequence(SequenceId id) {
    entity_->engine().StopSequence(this, id);
}
void Component::StopAllSequences() {
    entity_->engine().StopAllSequences(this);
}

void Component::Invoke(std::function<void()> fn, float delay, std::string label) {
    Engine::DelayedCall d;
    d.owner = this;
    // Due times are absolute: at time 12, a delay of 0.5 gives 12.5 and a delay of -1 gives 12.
    d.due = engine().time().time + std::max(0.0f, delay);
    d.fn = std::move(fn);
    d.label = std::move(label);
    engine().AddDelayedCall(std::move(d));
}

void Component::Invoke(const std::string& operation, float delay) {
    if (!info() || !info()->FindOp(operation)) {
        Log::Error("Invoke: '" + operation + "' is not an operation of " +
                   (info() ? info()->name : std::string("this component")));
        return;
    }
    // Captures the name by value because the call outlives the argument. The name doubles as the
    // label, so CancelInvoke and IsInvoking accept it.
    Invoke([this, operation] { CallOperation(operation); }, delay, operation);
}

void Component::InvokeRepeating(const std::string& operation, float delay, float rate) {
    if (!info() || !info()->FindOp(operation)) {
        Log::Error("InvokeRepeating: '" + operation + "' is not an operation of " +
                   (info() ? info()->name : std::string("this component")));
        return;
    }
    InvokeRepeating([this, operation] { CallOperation(operation); }, delay, rate, operation);
}

void Component::InvokeRepeating(std::function<void()> fn, float delay, float rate,
                                std::string label) {
    Engine::DelayedCall d;
    d.owner = this;
    d.due = engine().time().time + std::max(0.0f, delay);
    d.rate = std::max(rate, 0.0f);
    d.fn = std::move(fn);
    d.label = std::move(label);
    engine().AddDelayedCall(std::move(d));
}

void Component::CancelInvoke() {
    engine().CancelDelayedCalls(this, nullptr);
}
void Component::CancelInvoke(const std::string& label) {
    engine().CancelDelayedCalls(this, &label);
}
bool Component::IsInvoking(const std::string& label) const {
    return engine().HasDelayedCall(this, &label);
}
bool Component::IsInvoking() const {
    return engine().HasDelayedCall(this, nullptr);
}

const ComponentInfo* Component::info() const {
    // typeid on the dereferenced pointer yields the derived type, except during construction or
    // destruction.
    return ComponentRegistry::Get().Find(std::type_index(typeid(*this)));
}

bool Component::CallOperation(const std::string& operation) {
    const ComponentInfo* i = info();
    const OpEntry* op = i ? i->FindOp(operation) : nullptr;
    if (!op) return false;
    op->call(*this, {});
    return true;
}

void Destroy(Object* obj, float delay) {
    // Does nothing when no engine is current.
    if (Engine* e = Engine::Current()) e->Destroy(obj, delay);
}
