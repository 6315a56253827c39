/*
 * Drives the follower and the ragdoll controller frame by frame in worlds assembled in code, and
 * checks the transforms that result. The follower fixture builds its follower as a child of the
 * target and runs one frame in SetUp, so a test body begins after the creation step and the first
 * follow step. The tests then change the public rates or move the target, run 0.02 s frames and
 * compare positions. The first test needs no world because it calls the static step function
 * directly.
 */
#include "game/player/PlayerFollowerObject.hpp"
#include "game/player/RagdollController.hpp"
#include "tests/game_player/player_fixture.hpp"

using namespace floe;
using namespace floe::playertest;

namespace {

// Objects built in code; components are added while their object is inactive so that their
// fields are set before the creation step.
class FollowerTest : public PlayerWorldTest {
  protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        NewWorld();
        GameObject* root = world->CreateGameObject("Persistent");
        // The player sits one level below Persistent, so the follower has a parent of the player
        // to end up under.
        GameObject* playerObject = world->CreateGameObject("Player", &root->transform());
        playerObject->AddComponent<PlayerController>();
        target = world->CreateGameObject("Target");
        GameObject* f = world->CreateGameObject("Follower", &target->transform());
        f->SetActive(false);
        // The target is still at the origin, so this position is also the offset that later
        // expectations add to the target's position.
        f->transform().SetPosition({2, 0, 1});
        follower = f->AddComponent<PlayerFollowerObject>();
        follower->target = Ref<Transform>(&target->transform());
        follower->followSpeed = 100;  // x 0.02 s >= 1: sits at target + offset every step
        follower->rotSpeed = 0;
        f->SetActive(true);
        world->Frame(0.02f);
    }
    Transform& F() { return follower->transform(); }

    GameObject* target = nullptr;
    PlayerFollowerObject* follower = nullptr;
};

TEST(FollowerStep, ExactAtBothEndsOfTheFraction) {
    // Components such as 1.1 and -0.3 have no exact binary form, so from + (to - from) * 1 could
    // miss `to` by a rounding error. The exact comparisons require the end points themselves, also
    // for fractions outside 0 to 1.
    Vec3 from{1.1f, -3.3f, 7.7f}, to{-0.3f, 2.9f, 1e-3f};
    EXPECT_EQ(PlayerFollowerObject::StepTowards(from, to, 1), to);
    EXPECT_EQ(PlayerFollowerObject::StepTowards(from, to, 7), to);
    EXPECT_EQ(PlayerFollowerObject::StepTowards(from, to, 0), from);
    EXPECT_EQ(PlayerFollowerObject::StepTowards(from, to, -2), from);
    EXPECT_TRUE(
        ApproxEqual(PlayerFollowerObject::StepTowards({0, 0, 0}, {4, 0, 0}, 0.25f), {1, 0, 0}));
}

TEST_F(FollowerTest, MovesUnderThePlayersParentKeepingItsPlace) {
    EXPECT_EQ(F().parent(), &world->FindByPath("/Persistent")->transform());
    EXPECT_TRUE(ApproxEqual(F().position(), {2, 0, 1}));
}

TEST_F(FollowerTest, KeepsItsWorldSideWhenTheTargetTurns) {
    // An offset that turned with the target would put the follower at (3, 0, 4) instead of (7, 0,
    // 6).
    target->transform().SetPosition({5, 0, 5});
    target->transform().SetEulerAngles({0, 180, 0});
    world->Frame(0.02f);
    // Same world-axis offset, not mirrored behind the turned target.
    EXPECT_TRUE(ApproxEqual(F().position(), {7, 0, 6}));
}

TEST_F(FollowerTest, RatesOfZeroNeverMoveOrTurn) {
    // A zero rate gives a fraction of 0 whatever the frame time. Staying put also shows that the
    // follower no longer inherits the target's motion as its child.
    follower->followSpeed = 0;
    target->transform().SetPosition({5, 0, 5});
    target->transform().SetEulerAngles({0, 90, 0});
    for (int i = 0; i < 10; ++i) world->Frame(0.02f);
    EXPECT_TRUE(ApproxEqual(F().position(), {2, 0, 1}));
    EXPECT_TRUE(ApproxEqual(F().eulerAngles(), {0, 0, 0}));
}

TEST_F(FollowerTest, PartialRatesCloseAFractionPerStep) {
    follower->followSpeed = 25;  // 0.5 of the gap per 0.02 s step
    follower->rotSpeed = 1000;   // snaps in one frame
    target->transform().SetPosition({4, 0, 0});
    target->transform().SetEulerAngles({0, 90, 0});
    world->Frame(0.02f);
    EXPECT_TRUE(ApproxEqual(F().position(), {4, 0, 1}));  // half way from (2,0,1) to (6,0,1)
    EXPECT_NEAR(F().eulerAngles().y, 90, 1e-3);
}

using RagdollTest = PlayerWorldTest;

TEST_F(RagdollTest, HandsArePinnedToTheirHoldersAfterEveryFrame) {
    NewWorld();
    GameObject* rig = world->CreateGameObject("Rig");
    rig->SetActive(false);
    auto make = [&](const char* name, Vec3 p) {
        GameObject* go = world->CreateGameObject(name);
        go->transform().SetPosition(p);
        return Ref<Transform>(&go->transform());
    };
    RagdollController* ragdoll = rig->AddComponent<RagdollController>();
    ragdoll->leftHandHolder = make("LeftHolder", {-1, 1, 0});
    ragdoll->rightHandHolder = make("RightHolder", {1, 1, 0});
    ragdoll->leftHand = make("LeftHand", {-1.5f, 0.5f, 0.25f});
    ragdoll->rightHand = make("RightHand", {1.5f, 0.5f, 0.25f});
    rig->SetActive(true);
    // This frame runs with the hands in their starting places, which fixes the world offsets
    // expected below: (-0.5, -0.5, 0.25) for the left hand and (0.5, -0.5, 0.25) for the right.
    world->Frame(1 / 60.f);

    // Left hand: (3, 2, 1) plus its offset is (2.5, 1.5, 1.25), so the jump to 100 leaves no
    // trace.
    ragdoll->leftHandHolder->SetPosition({3, 2, 1});
    ragdoll->rightHandHolder->SetPosition({-4, 0, 2});
    ragdoll->leftHand->SetPosition({100, 100, 100});  // wherever a hand was moved...
    ragdoll->rightHand->SetEulerAngles({0, 45, 0});
    world->Frame(1 / 60.f);
    EXPECT_TRUE(ApproxEqual(ragdoll->leftHand->position(), {2.5f, 1.5f, 1.25f}));
    EXPECT_TRUE(ApproxEqual(ragdoll->rightHand->position(), {-3.5f, -0.5f, 2.25f}));
    EXPECT_NEAR(ragdoll->rightHand->eulerAngles().y, 45, 1e-3);  // rotations are not touched
}

}  // namespace
