/*
 * Builds small scenes from physics components, runs them in whole world frames and checks what
 * game code would notice: trigger calls, positions and velocities, overlap queries and fields
 * loaded from scene files. Objects come mostly from the fixture's helpers, and frames last 0.02 s,
 * which is one physics step. Recorder components write the trigger calls they get into the shared
 * g_log, which tests compare line by line, so a test that builds several scenes clears it before
 * each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"

using namespace floe;

namespace {

std::vector<std::string> g_log;

// Writes "Object:enter:Other" / "Object:exit:Other" for each trigger call it receives.
class Recorder : public Component {
  public:
    FLOE_COMPONENT(Recorder)
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerExit(Collider& other) override { Note("exit", other); }

  private:
    // The receiver's name comes first, so one contact heard on both sides gives two different
    // lines, such as Walker:enter:Zone and Zone:enter:Walker.
    void Note(const char* what, Collider& other) {
        g_log.push_back(gameObject().name() + ":" + what + ":" + other.gameObject().name());
    }
};

// Sets its rigid body's velocity every physics step, as the player's movement does.
class Driver : public Component {
  public:
    FLOE_COMPONENT(Driver)
    Vec3 velocity{0, 0, 0};
    // Needs a Rigidbody on the same object. Writing the velocity again each step overrides what
    // the last collision left of it, so a body that was stopped by a wall keeps pushing.
    void FixedUpdate() override { GetComponent<Rigidbody>()->velocity = velocity; }
};

// Takes itself out of the simulation when touched, as pickups do.
class Pickup : public Component {
  public:
    FLOE_COMPONENT(Pickup)
    int taken = 0;
    bool destroyObjectAtOnce = false;
    void OnTriggerEnter(Collider&) override {
        ++taken;
        if (destroyObjectAtOnce) {
            // This destroys the component that is running too, so the method returns without
            // touching a member again.
            world().DestroyImmediate(&gameObject());
            return;
        }
        // Only the collider and the body go; the object and its count stay, so the test can read
        // taken afterwards.
        world().Destroy(GetComponent<Collider>());
        world().Destroy(GetComponent<Rigidbody>());
    }
};

class PhysicsComponents : public ::testing::Test {
  protected:
    void SetUp() override {
        g_log.clear();
        // Runs before each test on the one global registry, so registering the same types again
        // has to be harmless.
        RegisterPhysicsComponents(TypeRegistry::Global());
        world.SetLayerNames({"Default", "TransparentFX", "Ignore Raycast", "Ground", "Water"});
        Log::StartCapture(true);
    }
    void TearDown() override { Log::StopCapture(); }

    // The position is in world space even for a child: a hull at x = -3 under a walker at -4 sits
    // one unit ahead of it, not at -7.
    GameObject* Object(const char* name, Vec3 at, Transform* parent = nullptr) {
        GameObject* go = world.CreateGameObject(name, parent);
        go->transform().SetPosition(at);
        return go;
    }
    // Takes full edge lengths, not half extents: {2, 2, 2} at the origin spans -1 to 1 on each
    // axis.
    BoxCollider* Box(GameObject* go, Vec3 size, bool trigger = false) {
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    // A body that moves itself at `velocity` with gravity off.
    Rigidbody* Walker(GameObject* go, Vec3 velocity) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        go->AddComponent<Driver>()->velocity = velocity;
        return rb;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(0.02f);
    }

    World world;
};

// The walker covers 80 * 0.1 = 8 units, from -3 to 5, whichever way it is moved. It overlaps the
// zone while its centre is within 1 + 0.5 = 1.5 of the origin, so an enter is due around frame 15
// and an exit around frame 45.
TEST_F(PhysicsComponents, BodyWalkingThroughATriggerEntersAndExitsOnBothObjects) {
    enum class Mover { Velocity, KinematicByTransform, NoBodyByTransform };
    const struct {
        const char* name;
        Mover mover;
        bool expectCalls;
    } cases[] = {
        {"dynamic body moved by velocity", Mover::Velocity, true},
        {"kinematic body moved by its transform", Mover::KinematicByTransform, true},
        {"no rigid body on either side", Mover::NoBodyByTransform, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        GameObject* zone = Object("Zone", {0, 0, 0});
        Box(zone, {2, 2, 2}, true);
        zone->AddComponent<Recorder>();
        GameObject* walker = Object("Walker", {-3, 0, 0});
        walker->AddComponent<SphereCollider>()->radius = 0.5f;
        walker->AddComponent<Recorder>();
        if (c.mover == Mover::Velocity) Walker(walker, {5, 0, 0});
        if (c.mover == Mover::KinematicByTransform)
            walker->AddComponent<Rigidbody>()->isKinematic = true;

        std::vector<std::string> afterEnter;
        for (int i = 0; i < 80; ++i) {
            if (c.mover != Mover::Velocity)
                walker->transform().SetPosition(walker->transform().position() + Vec3(0.1f, 0, 0));
            world.Frame(0.02f);
            // After 41 moves the walker is at x = 1.1, still inside, so the snapshot must hold
            // both enters and no exit.
            if (i == 40) afterEnter = g_log;
        }
        EXPECT_NEAR(walker->transform().position().x, 5.0f, 1e-3f);
        if (c.expectCalls) {
            // Which object hears first follows the colliders' order; both hear each call.
            ASSERT_EQ(g_log.size(), 4u);
            EXPECT_EQ(afterEnter.size(), 2u);
            // Each pair is sorted on its own, so the order inside a pair is free while both enters
            // still have to come before both exits. The ASSERT above guarantees the entries the
            // iterators need.
            std::sort(g_log.begin(), g_log.begin() + 2);
            std::sort(g_log.begin() + 2, g_log.end());
            EXPECT_EQ(g_log, (std::vector<std::string>{"Walker:enter:Zone", "Zone:enter:Walker",
                                                       "Walker:exit:Zone", "Zone:exit:Walker"}));
        } else {
            EXPECT_TRUE(g_log.empty());
        }
        world.DestroyImmediate(zone);
        world.DestroyImmediate(walker);
    }
}

// Writes its own frame-loop steps into the same log as the trigger calls.
class StepProbe : public Recorder {
  public:
    FLOE_COMPONENT(StepProbe)
    void FixedUpdate() override { g_log.push_back("FixedUpdate"); }
    void Update() override { g_log.push_back("Update"); }
};

TEST_F(PhysicsComponents, TriggerCallsComeAfterFixedUpdateAndTheSimulationBeforeUpdate) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    Box(zone, {2, 2, 2}, true);
    // With the default radius of 0.5 the front is at -1.05 and the zone's face at -1, so the first
    // step already brings contact.
    GameObject* walker = Object("Walker", {-1.55f, 0, 0});  // 0.05 short of the zone
    walker->AddComponent<SphereCollider>();
    walker->AddComponent<StepProbe>();
    Walker(walker, {5, 0, 0});
    // The step's move (0.1) makes the contact, so it is reported in the same step.
    world.Frame(0.02f);
    // The zone has no Recorder, so one enter line is expected; a single FixedUpdate shows that the
    // frame ran one step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"FixedUpdate", "Walker:enter:Zone", "Update"}));
}

TEST_F(PhysicsComponents, ColliderOnAChildMovesWithTheBodyAndCallsReachItsObject) {
    GameObject* zone = Object("Zone", {0, 0, 0});
    Box(zone, {2, 2, 2}, true);
    GameObject* walker = Object("Walker", {-4, 0, 0});
    Walker(walker, {5, 0, 0});
    walker->AddComponent<Recorder>();
    GameObject* hull = Object("Hull", {-3, 0, 0}, &walker->transform());
    hull->AddComponent<SphereCollider>()->radius = 0.25f;
    hull->AddComponent<Recorder>();
    Frames(20);  // the hull reaches the zone after 1.75 units
    // The collider's own object hears the call before the object of the body it belongs to.
    EXPECT_EQ(g_log, (std::vector<std::string>{"Hull:enter:Zone", "Walker:enter:Zone"}));
    EXPECT_EQ(hull->GetComponent<Collider>()->attachedRigidbody(),
              walker->GetComponent<Rigidbody>());
}

TEST_F(PhysicsComponents, LeavingInsideATriggerSendsNoExit) {
    enum class Leave {
        DeactivateZone,
        DeactivateWalker,
        DestroyWalker,
        DestroyZoneCollider,
        DisableZoneCollider
    };
    // Each case takes one side out of the simulation while the two overlap. canComeBack marks the
    // ones that only switch something off; after a destroy there is nothing to switch on again.
    const struct {
        const char* name;
        Leave leave;
        bool canComeBack;
    } cases[] = {
        {"zone object deactivated", Leave::DeactivateZone, true},
        {"walker object deactivated", Leave::DeactivateWalker, true},
        {"walker destroyed", Leave::DestroyWalker, false},
        {"zone collider destroyed", Leave::DestroyZoneCollider, false},
        {"zone collider disabled", Leave::DisableZoneCollider, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        GameObject* zone = Object("Zone", {0, 0, 0});
        BoxCollider* zoneCollider = Box(zone, {4, 4, 4}, true);
        zone->AddComponent<Recorder>();
        GameObject* walker = Object("Walker", {-1, 0, 0});
        walker->AddComponent<SphereCollider>();
        walker->AddComponent<Recorder>();
        Walker(walker, {1, 0, 0});
        // The walker starts inside the zone, which spans -2 to 2, so the first step already gives
        // one enter on each side.
        Frames(2);
        ASSERT_EQ(g_log.size(), 2u);
        switch (c.leave) {
            case Leave::DeactivateZone:
                zone->SetActive(false);
                break;
            case Leave::DeactivateWalker:
                walker->SetActive(false);
                break;
            case Leave::DestroyWalker:
                world.Destroy(walker);
                break;
            case Leave::DestroyZoneCollider:
                world.Destroy(zoneCollider);
                break;
            case Leave::DisableZoneCollider:
                zoneCollider->SetEnabled(false);
                break;
        }
        Frames(150);  // the walker, if still going, has long left the zone
        EXPECT_EQ(g_log.size(), 2u);
        if (c.canComeBack) {
            // Back while overlapping: a fresh enter.
            zone->SetActive(true);
            walker->SetActive(true);
            zoneCollider->SetEnabled(true);
            walker->transform().SetPosition({0, 0, 0});
            walker->GetComponent<Driver>()->velocity = Vec3(0);
            Frames(1);
            EXPECT_EQ(g_log.size(), 4u);
        }
        world.DestroyImmediate(zone);
        // A walker destroyed by its case is gone by now, so its pointer must not be used again.
        if (c.leave != Leave::DestroyWalker) world.DestroyImmediate(walker);
    }
}

TEST_F(PhysicsComponents, DestroyingCollidersAndBodiesMidContact) {
    // playerEnters counts the lines the player logs for three items. When an item's collider comes
    // first, Pickup destroys the item before the player's turn, which leaves 0.
    const struct {
        const char* name;
        bool destroyObjectAtOnce;
        bool playerFirst;  // the player's collider comes first, so it hears each contact first
        int playerEnters;
    } cases[] = {
        {"pickup removes its collider and body", false, true, 3},
        {"pickup destroys its object at once, after the player heard", true, true, 3},
        // The contact's other side is gone before its turn: its call is skipped, never made
        // with a destroyed collider.
        {"pickup destroys its object at once, before the player heard", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        World local;  // fresh, so that creation order decides the colliders' order
        auto makePlayer = [&] {
            GameObject* player = local.CreateGameObject("Player");
            player->transform().SetPosition({0, 0.5f, 0});
            player->AddComponent<BoxCollider>();
            player->AddComponent<Recorder>();
            player->AddComponent<Rigidbody>()->useGravity = false;
            player->AddComponent<Driver>()->velocity = {5, 0, 0};
            return player;
        };
        // Created before or after the items as the case asks, which gives its collider a place
        // before or after theirs.
        GameObject* player = c.playerFirst ? makePlayer() : nullptr;
        // A Ref turns false once its object is destroyed, which a plain pointer could not show.
        std::vector<Ref<GameObject>> items;
        for (int i = 0; i < 3; ++i) {
            GameObject* item = local.CreateGameObject("Item");
            item->transform().SetPosition({2.0f + 2.0f * float(i), 0.5f, 0});
            auto* sphere = item->AddComponent<SphereCollider>();
            sphere->radius = 0.4f;
            sphere->isTrigger = true;
            item->AddComponent<Rigidbody>()->isKinematic = true;
            item->AddComponent<Pickup>()->destroyObjectAtOnce = c.destroyObjectAtOnce;
            items.emplace_back(item);
        }
        if (!player) player = makePlayer();
        for (int i = 0; i < 100; ++i) local.Frame(0.02f);
        for (const Ref<GameObject>& item : items) {
            if (c.destroyObjectAtOnce) {
                EXPECT_FALSE(item);
                continue;
            }
            ASSERT_TRUE(item);
            EXPECT_EQ(item->GetComponent<Pickup>()->taken, 1);
            EXPECT_EQ(item->GetComponent<Collider>(), nullptr);
            EXPECT_EQ(item->GetComponent<Rigidbody>(), nullptr);
        }
        // Expects the same line playerEnters times, or an empty log for 0. No exit may appear,
        // since each item leaves the simulation in the middle of its contact.
        EXPECT_EQ(g_log,
                  std::vector<std::string>(std::size_t(c.playerEnters), "Player:enter:Item"));
        EXPECT_NEAR(player->transform().position().x, 10.0f, 1e-3f);
    }
}

TEST_F(PhysicsComponents, BodySlidesAlongAWallAndKeepsTheSlidVelocity) {
    // Faces at x = 1.5 and 2.5. It is 40 long, so 5 units of sliding along z never reach its end.
    GameObject* wall = Object("Wall", {2, 0, 0});
    Box(wall, {1, 4, 40});
    GameObject* player = Object("Player", {0, 0, 0});
    player->AddComponent<CapsuleCollider>()->radius = 0.5f;
    Rigidbody* rb = Walker(player, {5, 0, 5});
    Frames(50);
    Vec3 p = player->transform().position();
    EXPECT_NEAR(p.x, 1.0f, 0.011f);  // against the wall face at x = 1.5
    EXPECT_LE(p.x, 1.0f);
    EXPECT_NEAR(p.z, 5.0f, 1e-3f);  // the full speed along the wall
    // The driver asks for 5 along x before each step; reading 0 after the frame shows that the
    // body takes over the slid velocity.
    EXPECT_NEAR(rb->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity.z, 5.0f, 1e-4f);

    // Scaling the wall's object scales its collider: twice as thick pushes the player back out.
    wall->transform().SetLocalScale({2, 1, 1});
    // The near face moves from 1.5 to 1.0, so the player is 0.5 deep and has to end at 1.0 - 0.5 =
    // 0.5. The push out is spread over steps, hence more than one frame.
    Frames(5);
    EXPECT_NEAR(player->transform().position().x, 0.5f, 0.011f);
}

TEST_F(PhysicsComponents, OverlapBoxHitsByLayerAndSeesTheLatestTransforms) {
    const int ground = world.NameToLayer("Ground"), water = world.NameToLayer("Water");
    GameObject* floor = Object("Floor", {0, -0.5f, 0});
    floor->SetLayer(ground);
    Box(floor, {10, 1, 10});
    GameObject* sea = Object("Sea", {20, -0.5f, 0});
    sea->SetLayer(water);
    Box(sea, {10, 1, 10});
    GameObject* zone = Object("Zone", {0, 0.5f, 0});
    zone->SetLayer(ground);
    Box(zone, {1, 1, 1}, true);
    // One step with the old places and layers, so that the later query can only find the sea by
    // picking up the change itself.
    Frames(1);

    auto names = [](const std::vector<Collider*>& hits) {
        std::vector<std::string> out;
        for (Collider* c : hits) out.push_back(c->gameObject().name());
        return out;
    };
    const Vec3 half(0.3f, 0.3f, 0.3f);
    LayerMask groundMask{1u << ground}, waterMask{1u << water};
    // Set before the queries, so that their results don't depend on the default or on an earlier
    // test.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(names(Physics::OverlapBox({0, 0.1f, 0}, half, Quat(1, 0, 0, 0), groundMask)),
              std::vector<std::string>{"Floor"});
    EXPECT_TRUE(Physics::OverlapBox({0, 0.1f, 0}, half, Quat(1, 0, 0, 0), waterMask).empty());
    EXPECT_EQ(names(Physics::OverlapBox({20, 0.1f, 0}, half, Quat(1, 0, 0, 0), waterMask)),
              std::vector<std::string>{"Sea"});
    Physics::SetQueriesHitTriggers(true);
    EXPECT_EQ(names(Physics::OverlapBox({0, 0.1f, 0}, half, Quat(1, 0, 0, 0), groundMask)),
              (std::vector<std::string>{"Floor", "Zone"}));
    // Moved and re-layered in this frame, before any physics step: the query sees it.
    sea->transform().SetPosition({0, -0.5f, 0});
    sea->SetLayer(ground);
    // At z = 4 the box is clear of the zone, which ends at z = 0.5, but still over the floor and
    // the moved sea, whose tops are at y = 0.
    EXPECT_EQ(names(Physics::OverlapBox({0, 0.1f, 4}, half, Quat(1, 0, 0, 0), groundMask)),
              (std::vector<std::string>{"Floor", "Sea"}));
    EXPECT_EQ(Physics::OverlapBox({0, 0.1f, 4}, half, Quat(1, 0, 0, 0), waterMask).size(), 0u);

    Physics::IgnoreLayerCollision(ground, water);
    // Read with the layers swapped, as the setting holds for the pair in either order.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(water, ground));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(ground, ground));
}

TEST_F(PhysicsComponents, SceneDataSetsFieldsAndBadValuesGetClearErrors) {
    SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/physics/fixtures");
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneFile(world, "scenes/pickup.json", errors))
        << (errors.empty() ? "" : errors[0]);
    GameObject* coin = world.FindByPath("/Coin");
    ASSERT_NE(coin, nullptr);
    auto* rb = coin->GetComponent<Rigidbody>();
    auto* capsule = coin->GetComponent<CapsuleCollider>();
    auto* box = coin->GetComponent<BoxCollider>();
    ASSERT_TRUE(rb && capsule && box);
    EXPECT_TRUE(rb->isKinematic);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_EQ(capsule->direction, 2);
    EXPECT_FLOAT_EQ(capsule->height, 3.0f);
    EXPECT_TRUE(capsule->isTrigger);
    EXPECT_EQ(box->center, Vec3(0, 0.5f, 0));
    EXPECT_FALSE(box->enabled());

    errors.clear();
    EXPECT_FALSE(LoadSceneFile(world, "scenes/bad_colliders.json", errors));
    // Both bad fields are reported, so loading goes on after the first error. ASSERT stops the
    // test before it indexes a shorter list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("/Crate: BoxCollider: size: expected three sizes of 0 or more"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(
        errors[1].find(
            "/Crate/Handle: CapsuleCollider: direction: expected 0 (X), 1 (Y) or 2 (Z), got 5"),
        std::string::npos)
        << errors[1];
    // A failed load leaves nothing of the crate in the world.
    EXPECT_EQ(world.FindByPath("/Crate"), nullptr);
}

}  // namespace
