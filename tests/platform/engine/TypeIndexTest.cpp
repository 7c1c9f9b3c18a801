// FindObjectsOfType and FindObjectOfType go through the engine's per-type index; a scan of
// the whole world, entity by entity, is the reference they must agree with, in content and
// in order, however the world was built, torn down and switched off.

#include <gtest/gtest.h>

#include <random>

#include "platform/engine/Api.h"

namespace {

class Shape : public Component {};
class Round : public Shape {};
class Square : public Shape {};
class Dot : public Round {};
struct Tagged {
    virtual ~Tagged() = default;
};
class Marked : public Component, public Tagged {};
class Other : public Component {};

// Counts how often a destroyed component saw the lookups disagree while it died.
int g_disagreements = 0;
int g_checksWhileDying = 0;

template <class T>
std::vector<T*> Scan(const Engine& engine, bool includeInactive) {
    std::vector<T*> out;
    for (const auto& e : engine.entities()) {
        if (e->isDestroying() || (!includeInactive && !e->activeInHierarchy())) continue;
        for (auto* t : e->GetComponents<T>())
            out.push_back(t);
    }
    return out;
}

template <class T>
bool Agrees(const Engine& engine, bool includeInactive) {
    std::vector<T*> want = Scan<T>(engine, includeInactive);
    T* first = want.empty() ? nullptr : want.front();
    return engine.FindObjectsOfType<T>(includeInactive) == want &&
           engine.FindObjectOfType<T>(includeInactive) == first;
}

// Which lookups disagree with the scan, by type name.
std::vector<std::string> Disagreements(const Engine& engine) {
    std::vector<std::string> bad;
    for (bool inactive : {false, true}) {
        std::string how = inactive ? " (inactive too)" : "";
        if (!Agrees<Component>(engine, inactive)) bad.push_back("Component" + how);
        if (!Agrees<Shape>(engine, inactive)) bad.push_back("Shape" + how);
        if (!Agrees<Round>(engine, inactive)) bad.push_back("Round" + how);
        if (!Agrees<Square>(engine, inactive)) bad.push_back("Square" + how);
        if (!Agrees<Dot>(engine, inactive)) bad.push_back("Dot" + how);
        if (!Agrees<Tagged>(engine, inactive)) bad.push_back("Tagged" + how);
        if (!Agrees<Other>(engine, inactive)) bad.push_back("Other" + how);
    }
    return bad;
}

// Looks again while the world tears it down, when the index holds freed entries.
class Watcher : public Component {
public:
    void OnDestroy() override {
        ++g_checksWhileDying;
        if (!Disagreements(engine()).empty()) ++g_disagreements;
    }
};

Component* AddOne(Entity* e, int kind) {
    switch (kind) {
        case 0:
            return e->AddComponent<Round>();
        case 1:
            return e->AddComponent<Square>();
        case 2:
            return e->AddComponent<Dot>();
        case 3:
            return e->AddComponent<Marked>();
        case 4:
            return e->AddComponent<Other>();
        default:
            return e->AddComponent<Watcher>();
    }
}

TEST(TypeIndexTest, LookupsMatchAWorldScanThroughAMixOfChanges) {
    g_disagreements = 0;
    g_checksWhileDying = 0;
    for (unsigned seed : {1u, 2u, 3u}) {
        Engine engine;
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto anyEntity = [&]() -> Entity* {
            const auto& all = engine.entities();
            return all.empty() ? nullptr : all[static_cast<size_t>(pick(int(all.size())))].get();
        };
        for (int step = 0; step < 600; ++step) {
            Entity* e = anyEntity();
            switch (pick(10)) {
                case 0:
                case 1: {  // a new entity, at the root or under another, with a few components
                    Entity* made = engine.CreateEntity("e", e && pick(2) ? e : nullptr);
                    for (int k = pick(4); k > 0; --k)
                        AddOne(made, pick(6));
                    break;
                }
                case 2:  // a component added to an entity older than the newest of its type
                    if (e) AddOne(e, pick(6));
                    break;
                case 3:
                    if (e) engine.Destroy(e);
                    break;
                case 4:
                    if (e && !e->components().empty())
                        engine.Destroy(
                            e->components()[static_cast<size_t>(pick(int(e->components().size())))]
                                .get());
                    break;
                case 5:
                    if (e) e->SetActive(!e->activeSelf());
                    break;
                case 6:
                    if (Entity* parent = anyEntity(); e && parent && pick(2))
                        e->transform().SetParent(parent);
                    else if (e)
                        e->transform().SetParent(static_cast<Entity*>(nullptr));
                    break;
                default:
                    engine.RunFrames(1);
                    break;
            }
            ASSERT_EQ(Disagreements(engine), std::vector<std::string>{})
                << "seed " << seed << ", step " << step;
        }
    }
    EXPECT_GT(g_checksWhileDying, 0);
    EXPECT_EQ(g_disagreements, 0);
}

// A type all of whose instances died before it was first looked for is still found once a
// new one appears; and a derived type added later joins its base's lookups.
TEST(TypeIndexTest, ATypeLookedForWhileAbsentIsFoundWhenItReturns) {
    Engine engine;
    Entity* a = engine.CreateEntity("a");
    a->AddComponent<Square>();
    engine.Destroy(a);
    engine.RunFrames(1);
    EXPECT_EQ(engine.FindObjectOfType<Shape>(), nullptr);
    Entity* b = engine.CreateEntity("b");
    auto* square = b->AddComponent<Square>();
    EXPECT_EQ(engine.FindObjectOfType<Shape>(), square);
    auto* dot = engine.CreateEntity("c")->AddComponent<Dot>();
    EXPECT_EQ(engine.FindObjectsOfType<Shape>(), (std::vector<Shape*>{square, dot}));
    EXPECT_EQ(engine.FindObjectsOfType<Round>(), (std::vector<Round*>{dot}));
}

}  // namespace
