#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/core.hpp"

using namespace floe;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Transform, AxesFollowTheEngineConvention) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}},    {{0, 90, 0}, {1, 0, 0}},   // positive yaw turns +Z towards +X
        {{0, -90, 0}, {-1, 0, 0}}, {{90, 0, 0}, {0, -1, 0}},  // positive pitch looks down
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (auto& c : cases) ExpectNear(EulerToQuat(c.euler) * kForward, c.forward);
}

TEST(Transform, EulerRoundTrips) {
    Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {30, 200, 0}};
    for (Vec3 e : cases) {
        // Several Euler triples can describe one rotation, so the angles themselves are not
        // compared. Two axes that are not parallel fix a rotation completely, hence forward and
        // up.
        Vec3 back = QuatToEuler(EulerToQuat(e));
        ExpectNear(EulerToQuat(back) * kForward, EulerToQuat(e) * kForward);
        ExpectNear(EulerToQuat(back) * kUp, EulerToQuat(e) * kUp);
    }
}

TEST(Transform, SetParentKeepsWorldPlacementOrLocal) {
    World world;
    GameObject* parent = world.CreateGameObject("P");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    GameObject* child = world.CreateGameObject("C");
    child->transform().SetPosition({10, 0, 5});
    child->transform().SetParent(&parent->transform(), true);
    ExpectNear(child->transform().position(), {10, 0, 5});
    // The world offset from the parent is (0, 0, 5). The parent's yaw of 90 turns local +Z to
    // world +X and local +X to world -Z, so world +Z is local -X, which gives (-5, 0, 0).
    ExpectNear(child->transform().localPosition(), {-5, 0, 0});
    GameObject* other = world.CreateGameObject("O");
    other->transform().SetLocalPosition({1, 0, 0});
    other->transform().SetParent(&parent->transform(), false);
    // With false the local (1, 0, 0) is kept and the world position moves: local +X points along
    // world -Z, so the object lands one unit below the parent's z of 0.
    ExpectNear(other->transform().position(), {10, 0, -1});
}

// A transform's placement lives partly outside the object (so bulk writers can stream through
// it); every hierarchy change must keep world positions and change detection true.
TEST(Transform, WorldPlacementAndVersionFollowEveryHierarchyChange) {
    World world;
    Transform& p = world.CreateGameObject("P")->transform();
    Transform& c = world.CreateGameObject("C", &p)->transform();
    c.SetLocalPosition({1, 0, 0});
    p.SetLocalPosition({5, 0, 0});
    ExpectNear(c.position(), {6, 0, 0});

    // The version is only compared for inequality, so the test does not depend on how far one
    // change advances it.
    uint64_t before = c.version();
    p.SetLocalPosition({7, 0, 0});  // a parent's move reaches its child
    EXPECT_NE(c.version(), before);
    ExpectNear(c.position(), {8, 0, 0});

    c.SetParent(nullptr, true);  // p is a leaf again: its writes stay right
    p.SetPosition({0, 0, 3});
    ExpectNear(p.position(), {0, 0, 3});
    ExpectNear(c.position(), {8, 0, 0});

    // Without a parent the local position equals the world one, (8, 0, 0). Keeping it under p at
    // (0, 0, 4) gives (8, 0, 4).
    c.SetParent(&p, false);  // and a parent once more
    p.SetPosition({0, 0, 4});
    ExpectNear(c.position(), {8, 0, 4});

    // The reference c dangles from here on and must not be used again.
    world.DestroyImmediate(&c.gameObject());
    p.SetPosition({2, 0, 0});
    ExpectNear(p.position(), {2, 0, 0});

    // A new object never starts with an old one's placement.
    for (int i = 0; i < 3; ++i) {
        Transform& t = world.CreateGameObject("T")->transform();
        EXPECT_EQ(t.localPosition(), Vec3(0));
        EXPECT_EQ(t.childCount(), 0);
        // Leaves a value behind that the next round's zero check would expose if placement were
        // carried over to a new object.
        t.SetPosition({9, 9, 9});
        world.DestroyImmediate(&t.gameObject());
        world.Frame(0.01f);
    }
}

TEST(Transform, SiblingOrderAndFind) {
    World world;
    GameObject* p = world.CreateGameObject("P");
    GameObject* a = world.CreateGameObject("A", &p->transform());
    GameObject* b = world.CreateGameObject("B", &p->transform());
    world.CreateGameObject("Leaf", &b->transform());
    EXPECT_EQ(a->transform().GetSiblingIndex(), 0);
    b->transform().SetSiblingIndex(0);
    EXPECT_EQ(p->transform().GetChild(0), &b->transform());
    EXPECT_EQ(world.FindByPath("/P/B/Leaf")->Path(), "/P/B/Leaf");
    EXPECT_EQ(world.FindByPath("/P/Nope"), nullptr);
}

// Roots keep the order in which they became roots through many removals (destroyed, moved
// under a parent) and returns; lookups by path find the first root of a name.
TEST(Transform, RootOrderSurvivesManyRemovals) {
    World world;
    std::vector<GameObject*> model;  // the expected root order
    for (int i = 0; i < 120; ++i)
        model.push_back(world.CreateGameObject(i == 70 ? "Twin" : "R" + std::to_string(i)));
    GameObject* holder = model[0];
    GameObject* firstTwin = model[70];
    for (int i = 1; i < 120; ++i) {
        GameObject*& go = model[size_t(i)];
        if (i % 3 == 0) {
            world.DestroyImmediate(go);
            go = nullptr;
        } else if (i % 3 == 1 && go != firstTwin) {
            go->transform().SetParent(&holder->transform());
            go = nullptr;
        }
    }
    std::erase(model, nullptr);
    // Back to the top level: they come after the others, in the order they return.
    for (const char* path : {"/R0/R100", "/R0/R4"}) {
        GameObject* go = world.FindByPath(path);
        ASSERT_NE(go, nullptr);
        go->transform().SetParent(nullptr);
        model.push_back(go);
    }
    model.push_back(world.CreateGameObject("Twin"));
    EXPECT_EQ(world.activeScene().roots(), model);
    for (size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(model[i]->transform().GetSiblingIndex(), int(i));
    EXPECT_EQ(world.FindByPath("/Twin"), firstTwin);
    world.Frame(0.01f);
    EXPECT_EQ(world.activeScene().roots(), model);
}

TEST(Transform, LookRotationFacesTheTarget) {
    World world;
    GameObject* g = world.CreateGameObject("G");
    g->transform().SetPosition({1, 0, 1});
    g->transform().LookAt({1, 0, 5});
    ExpectNear(g->transform().forward(), {0, 0, 1});
    g->transform().LookAt({5, 0, 1});
    ExpectNear(g->transform().forward(), {1, 0, 0});
}

TEST(Transform, NlerpTakesTheShortWay) {
    // The two yaws are 20 degrees apart through 0 and 340 the other way. Halfway along the short
    // arc is yaw 0, facing +Z; the long arc would end facing -Z.
    Quat a = EulerToQuat({0, 10, 0}), b = EulerToQuat({0, 350, 0});
    Vec3 f = Nlerp(a, b, 0.5f) * kForward;
    ExpectNear(f, {0, 0, 1});
}

}  // namespace
