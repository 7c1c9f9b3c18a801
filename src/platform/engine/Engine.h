#pragma once
// The engine: owns the entities, runs the frame in fixed phases and keeps the clock.
//
// Frame order: fixed steps (FixedUpdate, systems' physics step and contacts, sequences
// waiting for the physics step); Starts due; Update; sequences waiting a frame, seconds or a
// condition; delayed calls; LateUpdate; render; sequences waiting for the end of the frame;
// deferred destruction; a requested scene load.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Entity.h"
#include "platform/engine/Sequence.h"

struct TimeState {
    double time = 0;  // scaled game time
    double unscaledTime = 0;
    double fixedTime = 0;
    double realtimeSinceStartup = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    float maximumDeltaTime = 1.0f / 3.0f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
};

// Platform services that take part in the frame (physics, audio, rendering...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}   // first in a frame, before physics: input queued since the last
    virtual void FixedStep() {}    // after FixedUpdate; deliver contacts here
    virtual void AfterUpdate() {}  // after Update, before sequences
    virtual void LateFrame() {}    // after LateUpdate
    virtual void Render() {}
    virtual void BeforeDestroy() {}  // before deferred destruction runs
    virtual void OnSceneUnloading() {}
};

struct EngineOptions {
    bool headless = true;
    float headlessFrameTime = 1.0f / 60.0f;
    uint64_t seed = 1;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();  // the engine running the game; null outside one
    const EngineOptions& options() const { return options_; }

    // ---- entities ----
    // A bare active entity (no components) at the root or under `parent`.
    Entity* CreateEntity(const std::string& name, Entity* parent = nullptr);
    void Destroy(Object* obj, float delay = 0);
    // Moves on whenever an entity or component is marked for destruction: what checks for
    // the dying each frame may skip the check while it stands still.
    uint64_t destroyRequests() const { return destroyRequests_; }
    void DontDestroyOnLoad(Entity* e);
    Entity* FindWithTag(std::string_view tag) const;  // first active one, in creation order
    std::vector<Entity*> FindGameObjectsWithTag(std::string_view tag) const;
    Entity* Find(std::string_view nameOrPath) const;  // active root-level path "A/B/C" or name
    // Both walk only the components of matching types (derived types match), in the order a
    // scan of the world would meet them: entities in creation order, each one's components in
    // attach order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        const std::vector<uint32_t>& buckets = BucketsFor<T>();
        const IndexEntry* best = nullptr;
        for (uint32_t b : buckets) {
            for (const IndexEntry& x : buckets_[b].items) {
                if (best && !x.Before(*best)) break;  // the rest of this type come later
                if (!Found(x, includeInactive)) continue;
                best = &x;
                break;
            }
        }
        return best ? dynamic_cast<T*>(best->c) : nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        const std::vector<uint32_t>& buckets = BucketsFor<T>();
        std::vector<T*> out;
        if (buckets.size() == 1) {
            for (const IndexEntry& x : buckets_[buckets[0]].items)
                if (Found(x, includeInactive)) out.push_back(dynamic_cast<T*>(x.c));
            return out;
        }
        std::vector<const IndexEntry*> found;
        for (uint32_t b : buckets)
            for (const IndexEntry& x : buckets_[b].items)
                if (Found(x, includeInactive)) found.push_back(&x);
        std::sort(found.begin(), found.end(),
                  [](const IndexEntry* a, const IndexEntry* b) { return a->Before(*b); });
        out.reserve(found.size());
        for (const IndexEntry* x : found)
            out.push_back(dynamic_cast<T*>(x->c));
        return out;
    }
    const std::vector<std::unique_ptr<Entity>>& entities() const { return entities_; }
    size_t entityCount() const { return entities_.size(); }

    // ---- frames ----
    void Frame(float realDeltaSeconds);
    void RunFrames(int frames);  // at the headless frame time
    // Runs headless frames until the predicate holds or `maxSeconds` of game time pass.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds);
    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    int targetFrameRate = -1;
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Runs `fn` on the main thread after `delaySeconds` of unscaled time (SDK and web
    // replies); it is not tied to any entity.
    void Post(std::function<void()> fn, float delaySeconds = 0);

    void SendApplicationFocus(bool focus);
    void SendApplicationPause(bool pause);

    // ---- scenes ----
    struct SceneSource {
        std::string name;
        std::function<void(Engine&)> build;  // creates the scene's entities
    };
    void SetBuildList(std::vector<SceneSource> scenes);
    int SceneIndex(const std::string& name) const;
    const std::string* SceneName(int buildIndex) const;  // null past the list
    // Loads at the end of the current frame; unknown names log an error and do nothing.
    void LoadScene(const std::string& name);
    void LoadScene(int buildIndex);
    // Loads at once (boot and tests): use only between frames.
    void LoadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return activeScene_; }
    int activeSceneIndex() const { return SceneIndex(activeScene_); }
    int AddSceneLoadedListener(std::function<void(const std::string&, int)> fn);
    void RemoveSceneLoadedListener(int id);

    // ---- systems ----
    template <class T>
    T* GetSystem() const {
        auto it = systemIndex_.find(std::type_index(typeid(T)));
        return it == systemIndex_.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T>
    T* AddSystem(std::unique_ptr<T> s) {
        T* raw = s.get();
        systemIndex_[std::type_index(typeid(T))] = raw;
        systems_.push_back(std::move(s));
        return raw;
    }

    // ---- used by the entity builder and components ----
    Entity* NewEntity(const std::string& name, Entity* parent);  // not yet placed
    void Place(Entity* root);  // runs Awake/OnEnable for a finished tree
    void OnComponentAttached(Component* c);
    void SetEnabled(Component* c, bool on);
    void SetActive(Entity* e, bool on);
    void Reparent(Entity* e, Entity* newParent);

    SequenceId StartSequence(Component* owner, Sequence seq);
    void StopSequence(Component* owner, SequenceId id);
    void StopAllSequences(Component* owner);
    size_t waitingSequenceCount() const;

    struct DelayedCall {
        Ref<Component> owner;
        Component* rawOwner = nullptr;
        double due = 0;
        double rate = -1;  // < 0: once
        std::function<void()> fn;
        std::string label;
        bool cancelled = false;
    };
    void AddDelayedCall(DelayedCall call);
    void CancelDelayedCalls(Component* owner, const std::string* label);
    bool HasDelayedCall(const Component* owner, const std::string* label) const;

private:
    friend class Component;
    friend class Entity;

    // ---- the per-type index of components ----
    // One bucket per concrete component type, its entries in world order: by the entity's
    // creation number, then by the component's attach number. Freed components leave a
    // hole (c null) until the end of the frame's destruction, so removal stays cheap.
    struct IndexEntry {
        uint64_t entityOrder = 0, order = 0;
        Component* c = nullptr;
        bool Before(const IndexEntry& o) const {
            return entityOrder != o.entityOrder ? entityOrder < o.entityOrder : order < o.order;
        }
    };
    struct Bucket {
        std::vector<IndexEntry> items;
        size_t holes = 0;
    };
    // Which buckets hold a T, decided from a live instance of each bucket's type.
    struct TypeQuery {
        uint32_t checked = 0;             // buckets [0, checked) were looked at
        std::vector<uint32_t> matches;    // buckets whose type is a T
        std::vector<uint32_t> undecided;  // were empty when looked at
    };
    static uint32_t NextQueryId();
    template <class T>
    static uint32_t QueryId() {
        static const uint32_t id = NextQueryId();
        return id;
    }
    template <class T>
    const std::vector<uint32_t>& BucketsFor() const {
        uint32_t id = QueryId<T>();
        if (id >= queries_.size()) queries_.resize(id + 1);
        TypeQuery& q = queries_[id];
        if (q.checked == buckets_.size() && q.undecided.empty()) return q.matches;
        auto decide = [&](uint32_t b) {
            const auto& items = buckets_[b].items;
            for (const IndexEntry& x : items) {
                if (!x.c) continue;
                if (dynamic_cast<T*>(x.c)) q.matches.push_back(b);
                return true;
            }
            return false;
        };
        std::erase_if(q.undecided, decide);
        for (; q.checked < buckets_.size(); ++q.checked)
            if (!decide(q.checked)) q.undecided.push_back(q.checked);
        return q.matches;
    }
    static bool Found(const IndexEntry& x, bool includeInactive) {
        if (!x.c || x.c->destroyCalled_) return false;
        const Entity* e = x.c->entity_;
        return !e->destroyRequested_ && (includeInactive || e->activeInHierarchy_);
    }
    void Index(Component* c);
    void Unindex(Component* c);
    void CompactIndex();

    void FixedStep();
    std::vector<Ref<Component>> ActiveComponents() const;
    void RunStarts();
    void RunUpdates(uint16_t hook);
    void RunSequences(WaitKind phase);
    void RunDelayedCalls();
    void RunDestruction();
    void DoSceneLoad(const std::string& name);
    void ActivateTree(Entity* e, bool parentActive);
    void DeactivateTree(Entity* e);
    void Awaken(Component* c);
    void CallOnEnable(Component* c);
    void CallOnDisable(Component* c);
    void DestroyNow(Entity* e);
    void DestroyComponentNow(Component* c);
    void ResumeState(SequenceState* st);
    void QueueState(SequenceState* st);
    void KillState(SequenceState* st);
    bool StateReady(const SequenceState* st) const;

    EngineOptions options_;
    Engine* previous_ = nullptr;
    TimeState time_;
    double fixedAccumulator_ = 0;
    bool quitRequested_ = false;

    std::vector<std::unique_ptr<Entity>> entities_;
    uint64_t nextEntityOrder_ = 1, nextComponentOrder_ = 1;
    std::vector<Bucket> buckets_;
    std::unordered_map<std::type_index, uint32_t> bucketOf_;
    mutable std::vector<TypeQuery> queries_;
    bool indexHoles_ = false;
    std::vector<Component*> updateList_, fixedList_, lateList_, startList_;
    std::vector<Object*> destroyQueue_;
    uint64_t destroyRequests_ = 0;
    struct TimedDestroy {
        Ref<Entity> entity;
        Ref<Component> component;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys_;

    std::vector<SequenceState*> frameWaiters_, fixedWaiters_, endWaiters_;
    uint64_t nextSequenceId_ = 1;
    std::vector<DelayedCall> delayed_;
    struct Posted {
        double due;
        std::function<void()> fn;
    };
    std::vector<Posted> posted_;

    std::vector<SceneSource> buildList_;
    std::string activeScene_;
    std::string pendingScene_;
    std::vector<std::pair<int, std::function<void(const std::string&, int)>>> sceneListeners_;
    int nextListenerId_ = 1;

    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::unordered_map<std::type_index, EngineSystem*> systemIndex_;
};

// The game clock, read the way game code expects.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static uint64_t frameCount();
};
