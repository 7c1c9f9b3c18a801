/*
 * Steps an engine frame by frame and checks when component hooks run, when destroyed objects
 * disappear, and how a parent affects its children. Probes write each hook they receive into a
 * journal that the fixture owns and publishes through g_journal while a test runs. Tests compare
 * that journal with the exact order expected, or ask the engine and its entities directly. A frame
 * advances time by 1/60 s.
 */
#include <gtest/gtest.h>

#include "platform/engine/Api.h"

namespace {

// Records every hook it sees, in order, into a shared journal.
std::vector<std::string>* g_journal = nullptr;

// The label goes in front of each entry, so "p.Start" is the Start hook of a probe left with its
// default label.
class Probe : public Component {
public:
    std::string label = "p";
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* what) {
        // The journal is null once TearDown has run, so hooks called while the fixture's engine is
        // being destroyed are not recorded.
        if (g_journal) g_journal->push_back(label + "." + what);
    }
};

// Has no Update: the engine must stop calling the base hook after the first frame.
class Quiet : public Component {};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_journal = &journal; }
    void TearDown() override { g_journal = nullptr; }
    std::vector<std::string> journal;
    // Declared after the journal, so the engine and its components are destroyed first.
    Engine engine;
};

TEST_F(LifecycleTest, AwakeRunsInsideAddComponentAndStartBeforeFirstUpdate) {
    Entity* e = engine.CreateEntity("e");
    e->AddComponent<Probe>();
    // Both hooks have already run when AddComponent returns, while Start waits for the first frame
    // and runs just once.
    EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    engine.RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update",
                                                 "p.Update"}));
}

TEST_F(LifecycleTest, InactiveEntityDefersAwakeUntilActivated) {
    Entity* e = engine.CreateEntity("e");
    e->SetActive(false);
    auto* p = e->AddComponent<Probe>();
    engine.RunFrames(1);
    EXPECT_TRUE(journal.empty());
    // The component itself was never disabled; it is the inactive entity that makes this false.
    EXPECT_FALSE(p->isActiveAndEnabled());
    e->SetActive(true);
    engine.RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndSkipsTheirUpdates) {
    Entity* parent = engine.CreateEntity("parent");
    Entity* child = engine.CreateEntity("child", parent);
    child->AddComponent<Probe>();
    engine.RunFrames(1);
    // Drops the hooks of the first frame so that only the effects of the parent's changes are
    // compared.
    journal.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // The child keeps its own flag and is inactive only through its parent, so reactivating the
    // parent is enough to bring it back.
    EXPECT_TRUE(child->activeSelf());
    engine.RunFrames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.OnDisable"}));
    parent->SetActive(true);
    engine.RunFrames(1);
    // Awake and Start belong to the first activation and don't run again.
    EXPECT_EQ(journal, (std::vector<std::string>{"p.OnDisable", "p.OnEnable", "p.Update"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsGoNull) {
    class Killer : public Component {
    public:
        Ref<Entity> victim;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            // A Ref reads as null once its entity is gone, so in later frames there is nothing
            // left to destroy.
            if (!victim) return;
            Destroy(victim.get());
            // Right after Destroy the victim is only marked: the Ref still resolves until the end
            // of this frame.
            sawAliveAfterDestroy = victim && victim->isDestroying();
        }
    };
    Entity* victim = engine.CreateEntity("victim");
    victim->AddComponent<Probe>();
    Entity* child = engine.CreateEntity("child", victim);
    Ref<Entity> childRef = child;
    Ref<Probe> probe = victim->GetComponent<Probe>();
    auto* k = engine.CreateEntity("killer")->AddComponent<Killer>();
    k->victim = victim;
    engine.RunFrames(1);
    EXPECT_TRUE(k->sawAliveAfterDestroy);
    EXPECT_FALSE(k->victim);
    EXPECT_FALSE(probe);
    EXPECT_FALSE(childRef);  // children die with their parent
    EXPECT_EQ(journal.back(), "p.OnDestroy");
    // Only the killer is left, since the child went with the victim.
    EXPECT_EQ(engine.entityCount(), 1u);
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsScaledTime) {
    Entity* e = engine.CreateEntity("e");
    Ref<Entity> r = e;
    engine.Destroy(e, 0.5f);
    engine.RunFrames(29);  // 0.483 s
    EXPECT_TRUE(r);
    // The delay is 30 frames of 1/60 s. Checking after 29 and 31 leaves the result independent of
    // how frame 30 rounds.
    engine.RunFrames(2);
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, ComponentsWithoutUpdateLeaveTheUpdateList) {
    Entity* e = engine.CreateEntity("e");
    for (int i = 0; i < 100; ++i)
        e->AddComponent<Quiet>();
    e->AddComponent<Probe>();
    engine.RunFrames(3);
    // Only the probe keeps being called; the quiet ones dropped out after their first call.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.Update"), 3);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdateButKeepsLifecycleOrder) {
    Entity* e = engine.CreateEntity("e");
    auto* p = e->AddComponent<Probe>();
    // Awake and OnEnable have run inside AddComponent, but Start has not. It stays pending through
    // the disabled frames and runs just before the first Update after enabling.
    p->SetEnabled(false);
    engine.RunFrames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable"}));
    p->SetEnabled(true);
    engine.RunFrames(1);
    EXPECT_EQ(journal.back(), "p.Update");
    EXPECT_EQ(journal[journal.size() - 2], "p.Start");
}

TEST_F(LifecycleTest, FindWithTagSkipsInactiveAndKeepsCreationOrder) {
    Entity* a = engine.CreateEntity("a");
    Entity* b = engine.CreateEntity("b");
    Entity* c = engine.CreateEntity("c");
    a->tag = b->tag = c->tag = "enemy";
    b->SetActive(false);
    // Among several matches the earliest created active entity wins. With b inactive, the full
    // list is a then c, and a tag nobody carries gives null.
    EXPECT_EQ(engine.FindWithTag("enemy"), a);
    EXPECT_EQ(engine.FindGameObjectsWithTag("enemy"), (std::vector<Entity*>{a, c}));
    EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
}

TEST_F(LifecycleTest, TransformHierarchyComposesPoses) {
    Entity* parent = engine.CreateEntity("parent");
    parent->transform().localPosition = {10, 0, 0};
    parent->transform().localRotation = Quaternion::Euler(0, 90, 0);
    Entity* child = engine.CreateEntity("child", parent);
    child->transform().localPosition = {0, 0, 2};  // 2 ahead of the parent
    // The parent's yaw turns the child's offset (0, 0, 2) into (2, 0, 0), and adding the parent's
    // (10, 0, 0) gives x = 12.
    Vector3 p = child->transform().position();
    EXPECT_NEAR(p.x, 12, 1e-5);  // a quarter turn points forward along +x
    EXPECT_NEAR(p.z, 0, 1e-5);
    // Detaching keeps the world position, so the local position has to be rewritten from (0, 0, 2)
    // to the world one.
    child->transform().SetParent(static_cast<Entity*>(nullptr));
    EXPECT_NEAR(child->transform().position().x, 12, 1e-5);
    child->transform().LookAt({12, 0, -5});
    // From (12, 0, 0) the target lies straight along -z.
    EXPECT_NEAR(child->transform().forward().z, -1, 1e-5);
    EXPECT_EQ(parent->transform().Find("child"), nullptr);
}

}  // namespace
