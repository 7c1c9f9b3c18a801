/*
 * Drives the game frame by frame: component lifecycle, timed sequences, delayed calls,
 * destruction, scene changes and the clocks. Frame fixes the order of these phases, and systems_
 * are called between them. Destroy only marks and queues objects, and RunDestruction later runs
 * their last hooks, clears the raw pointers from the work lists and then frees the memory. A
 * sequence runs until it waits, parks its SequenceState in one of three waiter lists, and is
 * resumed from there by RunSequences. Two file-level pointers tie this together: the current
 * engine and the sequence being resumed.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Registry.h"

namespace {
// The engine that Time and Engine::Current answer for. Frame, LoadSceneNow and the destructor
// point it at their own engine while they work.
Engine* g_engine = nullptr;
// Non-null only while ResumeState is inside a resume; waits read it to learn which sequence they
// belong to.
SequenceState* g_runningState = nullptr;
}  // namespace

// ---- sequences ------------------------------------------------------------------------------

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    // A nested sequence hands control straight back to the one awaiting it. Only the outermost
    // one, which has no continuation, sets done; ResumeState then sees that flag and KillState
    // frees the coroutine.
    auto& p = h.promise();
    if (p.continuation) return p.continuation;
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    Log::Error("a timed sequence threw an exception; stopping");
    std::abort();
}

std::coroutine_handle<> Sequence::await_suspend(std::coroutine_handle<> outer) noexcept {
    // The nested sequence shares the outer one's SequenceState, so a wait at any depth parks the
    // whole chain. Returning its handle starts it at once.
    h_.promise().continuation = outer;
    h_.promise().state = g_runningState;
    return h_;
}

void sequence_detail::Suspend(std::coroutine_handle<> h, WaitKind kind, double param,
                              std::function<bool()> pred) {
    SequenceState* st = g_runningState;
    Engine* e = Engine::Current();
    if (!st || !e) {
        Log::Error("a sequence waited outside the engine's scheduler");
        std::abort();
    }
    const TimeState& t = e->time();
    // The innermost waiting coroutine is stored, not the root, so ResumeState continues exactly
    // where the wait happened.
    st->leaf = h;
    st->kind = kind;
    // StateReady compares this with the current frame, so even a wait of 0 seconds lasts until a
    // later frame.
    st->waitFrame = t.frameCount;
    st->pred = std::move(pred);
    // Scaled deadline: at time 2.0 a wait of 0.5 gives 2.5. Inside a fixed step the count starts
    // from fixedTime instead. Realtime waits use a clock that timeScale does not touch, so they
    // also end while the game is paused.
    if (kind == WaitKind::Seconds) st->until = (t.inFixedStep ? t.fixedTime : t.time) + param;
    if (kind == WaitKind::Realtime) st->until = t.realtimeSinceStartup + param;
}

// ---- engine ---------------------------------------------------------------------------------

Engine::Engine(EngineOptions options) : options_(options) {
    // Engines nest: each remembers the one before it and the destructor puts that one back, so
    // they have to be destroyed newest first.
    previous_ = g_engine;
    g_engine = this;
    Random::InitState(options_.seed);
}

Engine::~Engine() {
    // The hooks run below may ask for the current engine, and it must be this one.
    g_engine = this;
    for (auto& s : systems_)
        s->OnSceneUnloading();
    // Roots are enough, since Destroy marks the whole tree under each. It only fills the queue and
    // leaves entities_ unchanged, so this loop may call it.
    for (const auto& e : entities_)
        if (!e->transform_.parent_ && !e->destroyRequested_) Destroy(e.get());
    RunDestruction();
    // Killing a queued sequence leaves its state in a waiter list, so the leftovers are deleted
    // here. A dead state has already given up its coroutine.
    for (auto* list : {&frameWaiters_, &fixedWaiters_, &endWaiters_}) {
        for (auto* st : *list) {
            if (!st->dead && st->root) st->root.destroy();
            delete st;
        }
        list->clear();
    }
    // Entities go before systems_, so the systems still exist while component destructors run.
    entities_.clear();
    systems_.clear();
    g_engine = previous_;
}

Engine* Engine::Current() {
    return g_engine;
}

// Makes an entity that is not yet placed: components attached to it stay asleep until Place.
// Because order_ only grows and entities are appended, entities_ stays in creation order.
Entity* Engine::NewEntity(const std::string& name, Entity* parent) {
    auto e = std::unique_ptr<Entity>(new Entity(*this));
    e->name = name;
    e->order_ = nextEntityOrder_++;
    Entity* raw = e.get();
    entities_.push_back(std::move(e));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->transform_.children_.push_back(raw);
    }
    return raw;
}

Entity* Engine::CreateEntity(const std::string& name, Entity* parent) {
    // The entity is placed while it has no components, so whatever is attached later wakes
    // immediately through OnComponentAttached.
    Entity* e = NewEntity(name, parent);
    Place(e);
    return e;
}

void Engine::Place(Entity* root) {
    // Mark the whole tree first so components attached during Awake run their own lifecycle.
    std::vector<Entity*> stack{root};
    // Depth first, parents before children. Children are pushed in reverse so they pop in their
    // own order: for A and B, B is pushed first and A is visited first.
    std::vector<Entity*> order;
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        e->placed_ = true;
        order.push_back(e);
        for (auto it = e->transform_.children_.rbegin(); it != e->transform_.children_.rend(); ++it)
            stack.push_back(*it);
    }
    Entity* parent = root->transform_.parent_;
    bool parentActive = !parent || parent->activeInHierarchy_;
    // Each entity reads its parent's flag, which the parent-first order has already settled.
    for (Entity* e : order) {
        Entity* p = e->transform_.parent_;
        bool pa = (e == root) ? parentActive : p->activeInHierarchy_;
        e->activeInHierarchy_ = pa && e->activeSelf_;
    }
    for (Entity* e : order) {
        // Tested at each entity's turn, because an Awake earlier in the tree may have deactivated
        // or destroyed it.
        if (!e->activeInHierarchy_ || e->destroyRequested_) continue;
        // Loops by index because Awake may attach components and reallocate the vector. Those wake
        // themselves, and awoken_ keeps this loop from waking them twice.
        for (size_t i = 0; i < e->components_.size(); ++i)
            Awaken(e->components_[i].get());
    }
}

void Engine::OnComponentAttached(Component* c) {
    Entity* e = c->entity_;
    if (e->placed_ && e->activeInHierarchy_) Awaken(c);
}

void Engine::Awaken(Component* c) {
    if (c->awoken_ || c->destroyCalled_) return;
    // Set before the hook, so activation triggered from inside Awake cannot wake the component
    // again.
    c->awoken_ = true;
    // Joining the update lists this early is harmless: RunUpdates skips a component until
    // RunStarts has set started_.
    if (!c->inLists_) {
        c->inLists_ = true;
        updateList_.push_back(c);
        fixedList_.push_back(c);
        lateList_.push_back(c);
    }
    startList_.push_back(c);
    c->Awake();
    // Awake may have disabled, deactivated or destroyed its own component, so all three are
    // checked again.
    if (c->enabled_ && c->entity_->activeInHierarchy_ && !c->destroyCalled_) CallOnEnable(c);
}

void Engine::CallOnEnable(Component* c) {
    if (c->enableCalled_) return;
    // The flag flips before the hook, here and in CallOnDisable. This keeps OnEnable and OnDisable
    // strictly paired, even when a hook toggles the component again.
    c->enableCalled_ = true;
    c->OnEnable();
}

void Engine::CallOnDisable(Component* c) {
    if (!c->enableCalled_) return;
    c->enableCalled_ = false;
    c->OnDisable();
}

void Engine::SetEnabled(Component* c, bool on) {
    if (c->enabled_ == on) return;
    c->enabled_ = on;
    // A component that is not live only records the flag; Awaken or ActivateTree reads it later
    // and calls OnEnable then.
    if (!c->awoken_ || !c->entity_->activeInHierarchy_ || c->destroyCalled_) return;
    if (on)
        CallOnEnable(c);
    else
        CallOnDisable(c);
}

// activeSelf_ is the entity's own switch, while activeInHierarchy_ also needs all its ancestors
// on. Under an inactive parent, or before Place, only the switch is stored and the hooks follow
// once the tree becomes active.
void Engine::SetActive(Entity* e, bool on) {
    if (e->activeSelf_ == on) return;
    e->activeSelf_ = on;
    if (!e->placed_) return;
    Entity* p = e->transform_.parent_;
    bool parentActive = !p || p->activeInHierarchy_;
    if (on && parentActive && !e->activeInHierarchy_) ActivateTree(e, true);
    if (!on && e->activeInHierarchy_) DeactivateTree(e);
}

void Engine::ActivateTree(Entity* e, bool parentActive) {
    if (!parentActive || !e->activeSelf_ || e->activeInHierarchy_) return;
    e->activeInHierarchy_ = true;
    for (size_t i = 0; i < e->components_.size(); ++i) {
        Component* c = e->components_[i].get();
        if (!e->activeInHierarchy_) return;  // a hook deactivated us again
        if (!c->awoken_)
            Awaken(c);
        else if (c->enabled_ && !c->destroyCalled_)
            CallOnEnable(c);
    }
    // Copied because hooks may reparent or add children. The parent's flag is read afresh for each
    // child, so if a hook switches this entity off, the remaining children stay inactive.
    auto children = e->transform_.children_;
    for (Entity* ch : children)
        ActivateTree(ch, e->activeInHierarchy_);
}

void Engine::DeactivateTree(Entity* e) {
    if (!e->activeInHierarchy_) return;
    e->activeInHierarchy_ = false;
    for (size_t i = 0; i < e->components_.size(); ++i) {
        Component* c = e->components_[i].get();
        // Sequences end here for good and do not resume on reactivation, whereas delayed calls are
        // left in place. The active flag is already false, so an OnDisable hook cannot start a new
        // sequence on this entity.
        StopAllSequences(c);
        CallOnDisable(c);
    }
    auto children = e->transform_.children_;
    for (Entity* ch : children)
        DeactivateTree(ch);
}

void Engine::Reparent(Entity* e, Entity* newParent) {
    Entity* old = e->transform_.parent_;
    if (old == newParent) return;
    // Walks up from the new parent to refuse cycles. With A over B over C, moving A under C visits
    // C, B, then A and stops. Moving an entity under itself is caught on the first step.
    for (Entity* p = newParent; p; p = p->transform_.parent_) {
        if (p == e) {
            Log::Error("cannot parent '" + e->name + "' under its own child");
            return;
        }
    }
    if (old) {
        auto& ch = old->transform_.children_;
        ch.erase(std::remove(ch.begin(), ch.end(), e), ch.end());
    }
    e->transform_.parent_ = newParent;
    if (newParent) newParent->transform_.children_.push_back(e);
    if (!e->placed_) return;
    // The new parent decides the active state, so a move can fire enable or disable hooks for the
    // whole subtree. A null parent makes the entity a root and counts as active.
    bool nowActive = (!newParent || newParent->activeInHierarchy_) && e->activeSelf_;
    if (nowActive && !e->activeInHierarchy_) ActivateTree(e, true);
    if (!nowActive && e->activeInHierarchy_) DeactivateTree(e);
}

void Engine::DontDestroyOnLoad(Entity* e) {
    if (!e) return;
    Entity* root = e;
    while (root->transform_.parent_)
        root = root->transform_.parent_;
    // The mark goes on the topmost ancestor because DoSceneLoad only looks at roots; the whole
    // tree therefore survives.
    root->dontDestroyOnLoad_ = true;
}

Entity* Engine::FindWithTag(std::string_view tag) const {
    // Creation order decides between several matches: the oldest active entity wins.
    for (const auto& e : entities_)
        if (e->activeInHierarchy_ && !e->destroyRequested_ && e->tag == tag) return e.get();
    return nullptr;
}

std::vector<Entity*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    for (const auto& e : entities_)
        if (e->activeInHierarchy_ && !e->destroyRequested_ && e->tag == tag) out.push_back(e.get());
    return out;
}

// Splits at the first slash: "Room/Door" gives "Room" and "Door". A path with a remainder must
// start at a root, while a plain name matches an entity at any depth. "Room/" leaves nothing after
// the slash and acts like "Room".
Entity* Engine::Find(std::string_view path) const {
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : "";
    bool rooted = !rest.empty();
    for (const auto& e : entities_) {
        if (!e->activeInHierarchy_ || e->destroyRequested_ || e->name != first) continue;
        if (rooted && e->transform_.parent_) continue;
        if (!rooted) return e.get();
        // If the rest of the path is absent or inactive here, the search moves on to the next root
        // with the same name.
        Transform* t = e->transform_.Find(rest);
        if (t && t->entity().activeInHierarchy()) return &t->entity();
    }
    return nullptr;
}

// ---- the type index ------------------------------------------------------------------------

uint32_t Engine::NextQueryId() {
    // One counter for the whole process, so ids stay distinct across engines too.
    static uint32_t next = 0;
    return next++;
}

void Engine::Index(Component* c) {
    // The typeid of the object gives its concrete class, so a derived component gets its own
    // bucket rather than its base's. A new type takes the next free position: with 3 buckets it is
    // stored as 3, which emplace_back then creates.
    auto [it, added] =
        bucketOf_.try_emplace(std::type_index(typeid(*c)), static_cast<uint32_t>(buckets_.size()));
    if (added) buckets_.emplace_back();
    c->bucket_ = it->second;
    c->order_ = nextComponentOrder_++;
    IndexEntry x{c->entity_->order_, c->order_, c};
    auto& items = buckets_[c->bucket_].items;
    // Items stay sorted by entity and component order, which Unindex needs for its binary search.
    // Appending covers the usual case of a component on the newest entity.
    if (items.empty() || items.back().Before(x))
        items.push_back(x);
    else  // added to an entity older than the newest of its type
        items.insert(
            std::upper_bound(items.begin(), items.end(), x,
                             [](const IndexEntry& a, const IndexEntry& b) { return a.Before(b); }),
            x);
}

void Engine::Unindex(Component* c) {
    Bucket& b = buckets_[c->bucket_];
    // Searches by the order numbers given in Index, so the component's entity must still be
    // reachable here.
    IndexEntry key{c->entity_->order_, c->order_, nullptr};
    auto it =
        std::lower_bound(b.items.begin(), b.items.end(), key,
                         [](const IndexEntry& a, const IndexEntry& k) { return a.Before(k); });
    if (it != b.items.end() && it->c == c) {
        // Leaves a hole instead of erasing, so the positions of other entries do not shift. The
        // hole keeps its order numbers and the bucket stays sorted until CompactIndex removes it.
        it->c = nullptr;
        ++b.holes;
        indexHoles_ = true;
    }
    c->bucket_ = UINT32_MAX;
}

void Engine::CompactIndex() {
    indexHoles_ = false;
    for (Bucket& b : buckets_) {
        if (b.holes == 0) continue;
        std::erase_if(b.items, [](const IndexEntry& x) { return x.c == nullptr; });
        b.holes = 0;
    }
}

// ---- destruction ----------------------------------------------------------------------------

void Engine::Destroy(Object* obj, float delay) {
    if (!obj) return;
    if (delay > 0) {
        // The delay runs on scaled time, so it stops while timeScale is 0. Until it is due the
        // object is not marked and still counts as alive.
        TimedDestroy td{nullptr, nullptr, time_.time + delay};
        if (auto* e = dynamic_cast<Entity*>(obj))
            td.entity = e;
        else if (auto* c = dynamic_cast<Component*>(obj))
            td.component = c;
        timedDestroys_.push_back(td);
        return;
    }
    if (auto* e = dynamic_cast<Entity*>(obj)) {
        if (e->destroyRequested_) return;
        ++destroyRequests_;
        // The whole tree is marked at once so that lookups skip it from now on, but only the top
        // entity is queued, because DestroyNow walks the children itself.
        std::vector<Entity*> stack{e};
        while (!stack.empty()) {
            Entity* x = stack.back();
            stack.pop_back();
            x->destroyRequested_ = true;
            for (auto& c : x->components_)
                c->destroyRequested_ = true;
            for (Entity* ch : x->transform_.children_)
                stack.push_back(ch);
        }
    } else if (auto* c = dynamic_cast<Component*>(obj)) {
        if (c->destroyRequested_) return;
        ++destroyRequests_;
        c->destroyRequested_ = true;
    }
    destroyQueue_.push_back(obj);
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->destroyCalled_) return;
    // Sequences and delayed calls go first, so none of them can run on a component that is being
    // torn down.
    StopAllSequences(c);
    CancelDelayedCalls(c, nullptr);
    // A component that never woke gets neither OnDisable nor OnDestroy. The flag is set before
    // OnDestroy to stop re-entry, and again below for the components that skipped this branch.
    if (c->awoken_) {
        CallOnDisable(c);
        c->destroyCalled_ = true;
        c->OnDestroy();
    }
    c->destroyCalled_ = true;
}

void Engine::DestroyNow(Entity* e) {
    ++destroyRequests_;
    // The tree is listed before the hooks run, so changes they make to child lists cannot disturb
    // the walk.
    std::vector<Entity*> order;
    std::vector<Entity*> stack{e};
    while (!stack.empty()) {
        Entity* x = stack.back();
        stack.pop_back();
        order.push_back(x);
        for (Entity* ch : x->transform_.children_)
            stack.push_back(ch);
    }
    for (Entity* x : order) {
        x->destroyRequested_ = true;
        // Marks the entity for the sweep at the end of RunDestruction; its memory stays valid
        // until then.
        x->freeing_ = true;
        for (size_t i = 0; i < x->components_.size(); ++i)
            DestroyComponentNow(x->components_[i].get());
        x->activeInHierarchy_ = false;
    }
    // Only the top entity is unhooked from its parent, which may live on. Links inside the tree
    // can stay, as both ends are freed together.
    if (Entity* p = e->transform_.parent_) {
        auto& ch = p->transform_.children_;
        ch.erase(std::remove(ch.begin(), ch.end(), e), ch.end());
        e->transform_.parent_ = nullptr;
    }
}

void Engine::RunDestruction() {
    bool any = false;
    while (!destroyQueue_.empty()) {
        // OnDestroy may queue more; keep going until the queue settles.
        std::vector<std::pair<uint32_t, uint32_t>> batch;
        // Kept as slot and generation rather than pointers, so an object that is gone by its turn
        // resolves to null and is skipped.
        for (Object* o : destroyQueue_)
            batch.push_back({o->slot(), o->generation()});
        destroyQueue_.clear();
        for (auto [slot, gen] : batch) {
            Object* o = Object::Resolve(slot, gen);
            if (!o) continue;
            any = true;
            if (auto* e = dynamic_cast<Entity*>(o))
                DestroyNow(e);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    if (!any) return;
    auto dead = [](Component* c) { return c->destroyCalled_; };
    // The work lists hold raw pointers, so they are purged before the owning containers below
    // release the components.
    std::erase_if(updateList_, dead);
    std::erase_if(fixedList_, dead);
    std::erase_if(lateList_, dead);
    std::erase_if(startList_, dead);
    for (auto& e : entities_)
        if (!e->freeing_ &&
            std::erase_if(e->components_, [](const auto& c) { return c->destroyCalled_; }))
            e->RefreshContactHooks();  // the kept hooks follow the components' places
    std::erase_if(entities_, [](const auto& e) { return e->freeing_; });
    if (indexHoles_) CompactIndex();
}

Entity::~Entity() = default;

// ---- frames ---------------------------------------------------------------------------------

void Engine::Frame(float realDeltaSeconds) {
    Engine* saved = g_engine;
    g_engine = this;
    TimeState& t = time_;
    t.frameCount += 1;
    // Clamps to between 0 and maximumDeltaTime. With a maximum of 0.1, a 2 second hitch moves game
    // time by 0.1, while realtimeSinceStartup gains the full 2.
    float udt = std::min(std::max(realDeltaSeconds, 0.0f), t.maximumDeltaTime);
    t.unscaledDeltaTime = udt;
    t.deltaTime = udt * t.timeScale;
    t.realtimeSinceStartup += realDeltaSeconds;
    t.unscaledTime += udt;
    t.time += t.deltaTime;
    for (auto& s : systems_)
        s->BeginFrame();

    // Catches up in whole steps and carries the rest over: with a step of 0.02 and time going from
    // 0 to 0.05, it runs at 0.02 and 0.04 and keeps 0.01 for later. The 1e-9 absorbs rounding. The
    // step must be above zero or the loop would not end.
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
        t.fixedTime += t.fixedDeltaTime;
        FixedStep();
    }

    // Runs before the updates, so components woken since the last pass get Start ahead of their
    // first Update.
    RunStarts();
    RunUpdates(Component::kHookUpdate);
    for (auto& s : systems_)
        s->AfterUpdate();
    // Despite the name of the phase, this also checks the Seconds, Realtime and Until waits, which
    // share the same list.
    RunSequences(WaitKind::NextFrame);
    RunDelayedCalls();
    RunUpdates(Component::kHookLate);
    for (auto& s : systems_)
        s->LateFrame();
    for (auto& s : systems_)
        s->Render();
    RunSequences(WaitKind::EndOfFrame);

    for (size_t i = 0; i < timedDestroys_.size();) {
        auto& td = timedDestroys_[i];
        if (t.time + 1e-9 >= td.due) {
            // The reference is empty if the object has died in the meantime; the entry is then
            // simply dropped. After an erase the next entry slides into position i, hence no
            // increment.
            Object* o = td.entity ? static_cast<Object*>(td.entity.get())
                                  : static_cast<Object*>(td.component.get());
            timedDestroys_.erase(timedDestroys_.begin() + static_cast<long>(i));
            if (o) Destroy(o);
        } else {
            ++i;
        }
    }
    for (auto& s : systems_)
        s->BeforeDestroy();
    RunDestruction();
    // Scene changes come last, so a LoadScene call from a hook lets the frame finish first. The
    // name is taken out beforehand, so a request made while the new scene builds is kept for the
    // next frame.
    if (!pendingScene_.empty()) {
        std::string name = std::move(pendingScene_);
        pendingScene_.clear();
        DoSceneLoad(name);
    }
    // Gives control back to an outer engine; if there was none, this engine stays current between
    // frames.
    g_engine = saved ? saved : this;
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i)
        Frame(options_.headlessFrameTime);
}

bool Engine::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
    // Measured in unscaled time, so the limit also works while the game is paused: from 10 with a
    // limit of 2 it gives up at 12. The predicate is tested first, so no frame runs if it already
    // holds.
    double start = time_.unscaledTime;
    while (!pred()) {
        if (time_.unscaledTime - start >= maxSeconds || quitRequested_) return false;
        Frame(options_.headlessFrameTime);
    }
    return true;
}

void Engine::FixedStep() {
    // While set, Time::time and Time::deltaTime report the fixed clock, and Seconds waits start
    // from it.
    time_.inFixedStep = true;
    RunStarts();
    RunUpdates(Component::kHookFixed);
    for (auto& s : systems_)
        s->FixedStep();
    RunSequences(WaitKind::FixedUpdate);
    time_.inFixedStep = false;
}

void Engine::RunStarts() {
    bool any = false;
    // The size is read again on each pass, so a component woken by another's Start is started in
    // the same call. Inactive ones stay in the list for later.
    for (size_t i = 0; i < startList_.size(); ++i) {
        Component* c = startList_[i];
        if (c->destroyCalled_ || c->started_) continue;
        if (!c->isActiveAndEnabled()) continue;
        c->started_ = true;
        any = true;
        c->Start();
    }
    // Sweeps after a Start, or once more than 64 entries wait; otherwise a short list of inactive
    // components is left alone.
    if (any || startList_.size() > 64)
        std::erase_if(startList_, [](Component* c) { return c->started_ || c->destroyCalled_; });
}

void Engine::RunUpdates(uint16_t hook) {
    auto& list = hook == Component::kHookUpdate  ? updateList_
                 : hook == Component::kHookFixed ? fixedList_
                                                 : lateList_;
    // The count is fixed up front, so components added during the pass wait for the next one.
    size_t n = list.size();
    bool dropped = false;
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        // A component whose hook bit is off is dropped from this list for good, since Awaken adds
        // it only once. Removal waits until after the loop to keep the indices valid.
        if (!(c->hooks_ & hook)) {
            dropped = true;
            continue;
        }
        if (!c->started_ || c->destroyCalled_ || !c->enabled_ || !c->entity_->activeInHierarchy_)
            continue;
        if (hook == Component::kHookUpdate)
            c->Update();
        else if (hook == Component::kHookFixed)
            c->FixedUpdate();
        else
            c->LateUpdate();
        // The call itself may have cleared the bit, so it is tested again.
        if (!(c->hooks_ & hook)) dropped = true;
    }
    if (dropped) std::erase_if(list, [hook](Component* c) { return !(c->hooks_ & hook); });
}

// ---- sequence scheduling --------------------------------------------------------------------

SequenceId Engine::StartSequence(Component* owner, Sequence seq) {
    if (!seq.valid()) return {};
    if (!owner->entity_->activeInHierarchy_ || owner->destroyCalled_) {
        Log::Error("sequence not started: entity '" + owner->entity_->name + "' is inactive");
        return {};
    }
    auto* st = new SequenceState();
    st->root = seq.Release();
    st->root.promise().state = st;
    st->leaf = st->root;
    st->owner = owner;
    st->id = nextSequenceId_++;
    owner->sequences_.push_back(st);
    // Copied out first: the sequence runs up to its first wait right here, and if it finishes,
    // ResumeState deletes the state.
    SequenceId id{st->id};
    ResumeState(st);
    return id;
}

void Engine::ResumeState(SequenceState* st) {
    // Saved because a running sequence may start another, which resumes inside this call.
    SequenceState* saved = g_runningState;
    g_runningState = st;
    st->running = true;
    // Reset so that the wait can set it. If it is still None afterwards, nothing was scheduled to
    // wake the sequence and it is ended.
    st->kind = WaitKind::None;
    st->leaf.resume();
    st->running = false;
    g_runningState = saved;
    if (st->done || st->stopRequested || st->kind == WaitKind::None)
        KillState(st);
    else
        QueueState(st);
}

void Engine::QueueState(SequenceState* st) {
    // While this is set a waiter list still points at the state, so KillState leaves the deletion
    // to whoever empties the list.
    st->queued = true;
    switch (st->kind) {
        case WaitKind::FixedUpdate:
            fixedWaiters_.push_back(st);
            break;
        case WaitKind::EndOfFrame:
            endWaiters_.push_back(st);
            break;
        default:
            frameWaiters_.push_back(st);
            break;
    }
}

void Engine::KillState(SequenceState* st) {
    if (st->dead) return;
    // A coroutine cannot be destroyed while it executes. The request is noted, and ResumeState
    // completes it once control comes back.
    if (st->running) {
        st->stopRequested = true;
        return;
    }
    st->dead = true;
    if (st->root) {
        // The handle is cleared before destroy, because destructors of the coroutine's locals may
        // call back in; the dead flag makes such a call return at once.
        auto root = st->root;
        st->root = {};
        root.destroy();
    }
    st->pred = nullptr;
    if (st->owner) {
        auto& v = st->owner->sequences_;
        v.erase(std::remove(v.begin(), v.end(), st), v.end());
        st->owner = nullptr;
    }
    if (!st->queued) delete st;
}

bool Engine::StateReady(const SequenceState* st) const {
    const TimeState& t = time_;
    switch (st->kind) {
        case WaitKind::NextFrame:
            return t.frameCount > st->waitFrame;
        case WaitKind::Seconds:
            return t.frameCount > st->waitFrame && t.time + 1e-9 >= st->until;
        case WaitKind::Realtime:
            return t.frameCount > st->waitFrame && t.realtimeSinceStartup + 1e-9 >= st->until;
        case WaitKind::Until:
            return t.frameCount > st->waitFrame && (!st->pred || st->pred());
        // FixedUpdate and EndOfFrame waits have no further condition: reaching their phase is
        // enough.
        default:
            return true;
    }
}

void Engine::RunSequences(WaitKind phase) {
    auto& list = phase == WaitKind::FixedUpdate  ? fixedWaiters_
                 : phase == WaitKind::EndOfFrame ? endWaiters_
                                                 : frameWaiters_;
    if (list.empty()) return;
    std::vector<SequenceState*> current;
    // Swapped out so that sequences which wait again join a fresh list and run once per pass at
    // most.
    current.swap(list);
    list.reserve(current.size());
    for (SequenceState* st : current) {
        // Cleared only at each state's own turn. One killed earlier in this pass therefore still
        // counts as queued and is deleted here, not under the loop.
        st->queued = false;
        if (st->dead) {
            delete st;
            continue;
        }
        if (!StateReady(st)) {
            QueueState(st);
            continue;
        }
        ResumeState(st);
    }
}

void Engine::StopSequence(Component* owner, SequenceId id) {
    for (SequenceState* st : owner->sequences_) {
        if (st->id == id.value) {
            KillState(st);
            // Has to leave at once, since KillState may have erased an entry from the vector being
            // walked.
            return;
        }
    }
}

void Engine::StopAllSequences(Component* owner) {
    // Copied because KillState removes entries from the owner's list.
    auto copy = owner->sequences_;
    for (SequenceState* st : copy)
        KillState(st);
}

size_t Engine::waitingSequenceCount() const {
    size_t n = 0;
    for (auto* list : {&frameWaiters_, &fixedWaiters_, &endWaiters_})
        for (auto* st : *list)
            n += st->dead ? 0 : 1;
    return n;
}

// ---- delayed calls --------------------------------------------------------------------------

void Engine::AddDelayedCall(DelayedCall call) {
    // The raw pointer serves only for comparison, so a call can still be matched to its owner
    // after the reference has gone empty.
    call.rawOwner = call.owner.get();
    delayed_.push_back(std::move(call));
}

void Engine::CancelDelayedCalls(Component* owner, const std::string* label) {
    // Only marks the calls, as this may run from inside a delayed call while RunDelayedCalls walks
    // the list. A null label matches all of the owner's calls.
    for (auto& d : delayed_)
        if (d.rawOwner == owner && (!label || d.label == *label)) d.cancelled = true;
}

bool Engine::HasDelayedCall(const Component* owner, const std::string* label) const {
    for (const auto& d : delayed_)
        if (!d.cancelled && d.rawOwner == owner && d.owner && (!label || d.label == *label))
            return true;
    return false;
}

void Engine::Post(std::function<void()> fn, float delaySeconds) {
    // Due in unscaled time, so posted work also runs while the game is paused. Negative delays
    // count as 0.
    posted_.push_back({time_.unscaledTime + std::max(0.0f, delaySeconds), std::move(fn)});
}

void Engine::RunDelayedCalls() {
    if (!posted_.empty()) {
        // Due entries are moved out before any runs, because they may post again; such new work
        // waits for the next frame.
        std::vector<Posted> due;
        for (auto it = posted_.begin(); it != posted_.end();) {
            if (time_.unscaledTime + 1e-9 >= it->due) {
                due.push_back(std::move(*it));
                it = posted_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& p : due)
            p.fn();
    }
    size_t n = delayed_.size();
    bool anyDone = false;
    for (size_t i = 0; i < n; ++i) {
        DelayedCall& d = delayed_[i];
        if (d.cancelled) {
            anyDone = true;
            continue;
        }
        if (!d.owner) {
            d.cancelled = true;
            anyDone = true;
            continue;
        }
        if (time_.time + 1e-9 < d.due) continue;
        // Copied because the call may add others and reallocate the list, which would destroy the
        // function while it runs.
        auto fn = d.fn;
        // A negative rate means a single call. Repeats advance from the old due time, not from
        // now, so they do not drift: due 1.0 at rate 0.5, run at 1.02, is next due at 1.5. The
        // 1e-4 floor keeps the due time moving at rate 0.
        if (d.rate < 0) {
            d.cancelled = true;
            anyDone = true;
        } else {
            d.due += std::max(d.rate, 1e-4);
        }
        fn();  // may add calls: `d` is not used after this
    }
    if (anyDone) std::erase_if(delayed_, [](const DelayedCall& d) { return d.cancelled; });
}

// ---- scenes ---------------------------------------------------------------------------------

void Engine::SetBuildList(std::vector<SceneSource> scenes) {
    buildList_ = std::move(scenes);
}

int Engine::SceneIndex(const std::string& name) const {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string* Engine::SceneName(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) return nullptr;
    return &buildList_[buildIndex].name;
}

void Engine::LoadScene(const std::string& name) {
    if (SceneIndex(name) < 0) {
        Log::Error("scene '" + name + "' is not in the build list");
        return;
    }
    // Only remembered here; Frame switches at its end. If several loads are requested in one
    // frame, the last one wins.
    pendingScene_ = name;
}

void Engine::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
        Log::Error("no scene with build index " + std::to_string(buildIndex));
        return;
    }
    pendingScene_ = buildList_[buildIndex].name;
}

void Engine::LoadSceneNow(const std::string& name) {
    if (SceneIndex(name) < 0) {
        Log::Error("scene '" + name + "' is not in the build list");
        return;
    }
    Engine* saved = g_engine;
    g_engine = this;
    // Frees the old scene's entities on the spot, so call this between frames and not from a hook
    // of an entity that would be unloaded.
    DoSceneLoad(name);
    g_engine = saved ? saved : this;
}

void Engine::DoSceneLoad(const std::string& name) {
    for (auto& s : systems_)
        s->OnSceneUnloading();
    std::vector<Entity*> roots;
    for (const auto& e : entities_)
        if (!e->transform_.parent_ && !e->dontDestroyOnLoad_ && !e->destroyRequested_)
            roots.push_back(e.get());
    for (Entity* r : roots)
        Destroy(r);
    // The old scene is completely gone before the new one is built, so lookups made during the
    // build cannot find its entities.
    RunDestruction();
    activeScene_ = name;
    int index = SceneIndex(name);
    buildList_[index].build(*this);
    // Copied because a listener may add or remove listeners. One removed during this round is
    // still called this time.
    auto listeners = sceneListeners_;
    for (auto& [id, fn] : listeners)
        fn(name, index);
}

int Engine::AddSceneLoadedListener(std::function<void(const std::string&, int)> fn) {
    int id = nextListenerId_++;
    sceneListeners_.push_back({id, std::move(fn)});
    return id;
}

void Engine::RemoveSceneLoadedListener(int id) {
    std::erase_if(sceneListeners_, [id](const auto& p) { return p.first == id; });
}

// ---- application events ---------------------------------------------------------------------

std::vector<Ref<Component>> Engine::ActiveComponents() const {
    // References rather than raw pointers, so callers can test each one again after earlier
    // handlers have run.
    std::vector<Ref<Component>> out;
    for (const auto& e : entities_)
        if (e->activeInHierarchy_)
            for (auto& c : e->components_)
                if (c->isActiveAndEnabled()) out.push_back(c.get());
    return out;
}

void Engine::SendApplicationFocus(bool focus) {
    // Collected first: a handler may create or destroy entities.
    for (auto& r : ActiveComponents())
        if (r) r->OnApplicationFocus(focus);
}

void Engine::SendApplicationPause(bool pause) {
    for (auto& r : ActiveComponents())
        if (r) r->OnApplicationPause(pause);
}

// ---- Time -----------------------------------------------------------------------------------

namespace {
const TimeState& T() {
    // Without an engine the time functions answer from a default state instead of failing.
    static const TimeState none{};
    return g_engine ? g_engine->time() : none;
}
}  // namespace

float Time::deltaTime() {
    // In a fixed step this is the full fixed step, not scaled by timeScale, or 0 when timeScale is
    // 0. With a step of 0.02 and a scale of 0.5 it returns 0.02.
    return T().inFixedStep ? T().fixedDeltaTime * (T().timeScale > 0 ? 1.0f : 0.0f) : T().deltaTime;
}
float Time::unscaledDeltaTime() {
    return T().unscaledDeltaTime;
}
float Time::fixedDeltaTime() {
    return T().fixedDeltaTime;
}
float Time::timeScale() {
    return T().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Negative scales become 0, so scaled time cannot run backwards. Without an engine the call
    // does nothing.
    if (g_engine) g_engine->time().timeScale = std::max(0.0f, scale);
}
float Time::time() {
    return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time);
}
float Time::unscaledTime() {
    return static_cast<float>(T().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(T().realtimeSinceStartup);
}
uint64_t Time::frameCount() {
    return T().frameCount;
}
