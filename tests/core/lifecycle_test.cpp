/*
 * Pins down when the engine calls each component hook, and when objects die, move between scenes
 * or become visible to searches. Probe components write their hooks into the shared log g_events,
 * and most tests compare that log with an expected sequence. Some hooks run inside the call that
 * triggers them, such as SetActive or ActivateConstructed, while others wait for world.Frame, so
 * where a test runs its frames is part of what it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/core.hpp"

using namespace floe;

namespace {

// One log is shared by all probes, which is what makes the order between objects visible. The
// fixture clears it before each test, as several tests compare the whole log or index into it.
std::vector<std::string> g_events;

// Records "Name:Hook" for every lifecycle step it sees.
class Probe : public Component {
  public:
    FLOE_COMPONENT(Probe)
    std::string label;
    void Awake() override { g_events.push_back(Name() + ":Awake"); }
    void OnEnable() override { g_events.push_back(Name() + ":OnEnable"); }
    void Start() override { g_events.push_back(Name() + ":Start"); }
    void Update() override { g_events.push_back(Name() + ":Update"); }
    void FixedUpdate() override { g_events.push_back(Name() + ":FixedUpdate"); }
    void OnDisable() override { g_events.push_back(Name() + ":OnDisable"); }
    void OnDestroy() override { g_events.push_back(Name() + ":OnDestroy"); }
    // An empty label falls back to the object's name, so probes can be told apart without any
    // setup.
    std::string Name() const { return label.empty() ? gameObject().name() : label; }
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { g_events.clear(); }
    World world;
};

TEST_F(LifecycleTest, FrameOrderMatchesTheWrittenSequence) {
    GameObject* a = world.CreateGameObject("A");
    a->AddComponent<Probe>();
    GameObject* b = world.CreateGameObject("B");
    b->AddComponent<Probe>();
    // One frame of exactly one physics step.
    world.Frame(0.02f);
    // Waking goes object by object: A gets both Awake and OnEnable before B gets either. Start,
    // FixedUpdate and Update go phase by phase, each reaching both objects before the next begins.
    std::vector<std::string> expected = {"A:Awake",  "A:OnEnable", "B:Awake",       "B:OnEnable",
                                         "A:Start",  "B:Start",    "A:FixedUpdate", "B:FixedUpdate",
                                         "A:Update", "B:Update"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(LifecycleTest, InactiveChildWakesOnlyWhenActivated) {
    GameObject* parent = world.CreateGameObject("P");
    GameObject* child = world.CreateUnderConstruction("C", &parent->transform(), false);
    child->AddComponent<Probe>();
    // Finishing construction does not switch the child on. Its own flag is false, so neither this
    // call nor the frame after it may wake it.
    world.ActivateConstructed(child);
    world.Frame(0.016f);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    child->SetActive(true);
    // No frame has run since SetActive, so both hooks must have been called inside it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"C:Awake", "C:OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(g_events.back(), "C:OnDisable");
    // Switching off the parent disables the child's components but leaves the child's own flag
    // alone. That flag is what lets the child come back along with its parent.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
}

TEST_F(LifecycleTest, RefGoesEmptyAfterDestroyAtEndOfFrame) {
    GameObject* a = world.CreateGameObject("A");
    Probe* p = a->AddComponent<Probe>();
    Ref<Probe> ref(p);
    Ref<GameObject> goRef(a);
    world.Destroy(a);
    EXPECT_TRUE(ref);  // still alive until the end of the frame
    world.Frame(0.016f);
    // Both kinds of reference empty themselves once the object is gone, so holders can test a Ref
    // instead of being told about the destruction.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(g_events.back(), "A:OnDestroy");
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
    GameObject* a = world.CreateGameObject("A");
    Ref<GameObject> r(a);
    world.Destroy(a, 0.5f);
    // Twenty frames of 0.02 s make 0.4 s, short of the 0.5 s delay. Ten more bring the total to
    // 0.6 s.
    for (int i = 0; i < 20; ++i) world.Frame(0.02f);
    EXPECT_TRUE(r);
    for (int i = 0; i < 10; ++i) world.Frame(0.02f);
    EXPECT_FALSE(r);
}

TEST_F(LifecycleTest, StartRunsOnceBeforeFirstUpdateEvenAfterReenable) {
    GameObject* a = world.CreateGameObject("A");
    a->AddComponent<Probe>();
    // Switched off before its first frame, the probe is awake but has not started, so Start has to
    // wait for the frame after it is switched on again. The later off and on must not earn it a
    // second one.
    a->SetActive(false);
    world.Frame(0.016f);
    a->SetActive(true);
    world.Frame(0.016f);
    a->SetActive(false);
    a->SetActive(true);
    world.Frame(0.016f);
    int starts = 0;
    for (auto& e : g_events) starts += e == "A:Start";
    EXPECT_EQ(starts, 1);
}

// A component that destroys its own object in Awake when a copy already exists.
class Singleton : public Component {
  public:
    FLOE_COMPONENT(Singleton)
    static inline Ref<Singleton> instance;
    // The first copy registers itself, survives scene loads and only then wakes its children. A
    // later copy removes its whole object and returns at once, so it neither replaces the
    // registered one nor wakes a child.
    void Awake() override {
        if (instance) {
            world().DestroyImmediate(&gameObject());
            return;
        }
        instance = Ref<Singleton>(this);
        world().DontDestroyOnLoad(&gameObject());
        // The loop runs over a copy of the child list, because waking a child runs its hooks, and
        // those may change the hierarchy.
        for (Transform* c : std::vector<Transform*>(transform().children()))
            c->gameObject().SetActive(true);
    }
};

TEST_F(LifecycleTest, SecondSingletonCopyDiesBeforeChildrenWake) {
    // The reference is static and outlives each test's world, so it is emptied at the start and
    // again at the end.
    Singleton::instance.Reset();
    auto makeCopy = [&](const char* childName) {
        // The root is built under construction so that its Awake waits until the child is
        // attached. The child is created inactive, which leaves waking it to the singleton.
        GameObject* root = world.CreateUnderConstruction("Root", nullptr, true);
        root->AddComponent<Singleton>();
        GameObject* child = world.CreateUnderConstruction(childName, &root->transform(), false);
        child->AddComponent<Probe>();
        world.ActivateConstructed(root);
        return root;
    };
    makeCopy("First");
    makeCopy("Second");
    // There is nothing at all from the second child, not even OnDisable or OnDestroy: a component
    // that never woke is destroyed without hooks.
    EXPECT_EQ(g_events, (std::vector<std::string>{"First:Awake", "First:OnEnable"}));
    EXPECT_EQ(Singleton::instance->gameObject().transform().GetChild(0)->gameObject().name(),
              "First");
    Singleton::instance.Reset();
}

TEST_F(LifecycleTest, SceneLoadReplacesSceneButKeepsPersistentObjects) {
    world.SetBuildList({{"One", ""}, {"Two", ""}});
    int loads = 0;
    // The loader fills the new scene with one object named after it, so the paths looked up below
    // show which scene was loaded.
    world.SetSceneLoader([&](World& w, const SceneInfo& info, Scene&) {
        ++loads;
        w.CreateGameObject(info.name + "Obj")->AddComponent<Probe>();
        return true;
    });
    ASSERT_TRUE(world.LoadScene("One"));
    world.Frame(0.016f);
    GameObject* keep = world.CreateGameObject("Keep");
    world.DontDestroyOnLoad(keep);
    Ref<GameObject> oneObj(world.FindByPath("/OneObj"));
    ASSERT_TRUE(oneObj);
    // Scenes can be chosen by position as well as by name; index 1 is "Two". The old scene is
    // replaced by the time the next frame has run.
    world.LoadScene(1);
    world.Frame(0.016f);
    EXPECT_FALSE(oneObj);
    EXPECT_NE(world.FindByPath("/TwoObj"), nullptr);
    EXPECT_NE(world.FindByPath("/Keep"), nullptr);
    EXPECT_EQ(world.activeScene().name(), "Two");
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    EXPECT_EQ(loads, 2);
    // A name that is not in the build list is refused by the return value.
    EXPECT_FALSE(world.LoadScene("Nope"));
}

TEST_F(LifecycleTest, DetachedChildOfPersistentObjectBelongsToActiveScene) {
    GameObject* keep = world.CreateGameObject("Keep");
    world.DontDestroyOnLoad(keep);
    GameObject* child = world.CreateGameObject("Child", &keep->transform());
    EXPECT_TRUE(child->scene()->isPersistent());
    // A child takes its scene from its root. Once detached it is a root itself, and it must not
    // stay persistent, or it would outlive every later scene load.
    child->transform().SetParent(nullptr);
    EXPECT_FALSE(child->scene()->isPersistent());
}

class Spawner : public Component {
  public:
    FLOE_COMPONENT(Spawner)
    bool done = false;
    void Update() override {
        // Update runs every frame, so without this flag each frame would add another object to the
        // log.
        if (done) return;
        done = true;
        world().CreateGameObject("Spawned")->AddComponent<Probe>();
    }
};

TEST_F(LifecycleTest, ComponentsAddedDuringUpdateStartNextPass) {
    world.CreateGameObject("S")->AddComponent<Spawner>();
    world.Frame(0.016f);
    // An object made during Update wakes on the spot, but gets neither Start nor Update in that
    // same frame. Start opens the next one.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Spawned:Awake", "Spawned:OnEnable"}));
    world.Frame(0.016f);
    EXPECT_EQ(g_events[2], "Spawned:Start");
}

TEST_F(LifecycleTest, FindObjectsOfTypeSkipsInactive) {
    world.CreateGameObject("A")->AddComponent<Probe>();
    GameObject* b = world.CreateGameObject("B");
    b->AddComponent<Probe>();
    b->SetActive(false);
    // The search leaves out objects that are switched off unless the caller passes true.
    EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(world.FindObjectsOfType<Probe>(true).size(), 2u);
}

}  // namespace
