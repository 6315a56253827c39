/*
 * Checks how the camera rig follows the player or the ship, switches the live camera, and survives
 * scene changes. ChangeCamera selects a camera and gives the follow component its target, follower
 * and offset; following then runs in the physics step for the player and in the frame step for the
 * ship. The tests read the component's fields by name and count hooks through TravelProbe to see
 * which step did the work. Many measure a position, run a frame and compare the movement with
 * speed times step.
 */
#include "tests/game_travel/travel_fixture.hpp"

namespace floe::testing {
namespace {

class CameraRigTest : public TravelTest {
  protected:
    Transform& PlayerCams() const { return *Rig().playerCams; }
    Vec3 PlayerOffset() const { return ToVec3(Field(Follow(), "playerOffset")); }
    Vec3 FixedOffset() const { return ToVec3(Field(Follow(), "fixedOffset")); }
    // The probe has no entry for the rig until its first physics step, which counts as 0 here.
    int RigPhysicsSteps() const {
        auto it = TravelProbe::physicsSteps.find("rig");
        return it == TravelProbe::physicsSteps.end() ? 0 : it->second;
    }
    // One short frame (shorter than the physics step); true if a physics step ran in it.
    bool ShortFrame() {
        // With 0.005 s frames and a 0.02 s physics step, about one frame in four contains a step,
        // so both kinds turn up within a few calls.
        int before = RigPhysicsSteps();
        Frames(1, 0.005f);
        return RigPhysicsSteps() != before;
    }
};

TEST_F(CameraRigTest, TheRigMovesUnderThePersistentRootAtTheEndOfItsFirstFrame) {
    NewWorld();
    ASSERT_TRUE(world->LoadScene("Splash"));
    // The load is applied by hand so that the rig can be examined before any frame has run.
    world->ApplyPendingSceneLoad();
    GameObject* rig = Find("/CameraRig");
    ASSERT_NE(rig, nullptr);
    // A copy of the world position, to show that changing the parent does not shift the cameras.
    const Vec3 cams = Find("/CameraRig/PlayerCams")->transform().position();
    EXPECT_EQ(rig->transform().parent(), nullptr);
    Frames(1);
    EXPECT_EQ(rig->transform().parent(), &Find("/PersistentRoot")->transform());
    EXPECT_EQ(Find("/PersistentRoot/CameraRig/PlayerCams")->transform().position(), cams);
    // Long enough for the splash to load S_Base. The rig pointer taken in the splash is used again
    // below, so the rig has to outlive that scene.
    Seconds(1.1);
    ASSERT_EQ(SceneName(), "S_Base");
    EXPECT_EQ(VirtualCameraController::instance.Get(),
              rig->GetComponent<VirtualCameraController>());
}

TEST_F(CameraRigTest, ASecondRigArrivingWithAReloadedSceneRemovesItselfAndTheFirstKeepsWorking) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    VirtualCameraController* first = &Rig();
    ASSERT_EQ(first->playerCamsList.size(), 2u);
    // Counts probe events that begin with "rig:<hook>@". Searching backwards from position 0 can
    // match only at the start of the string. A second rig would log under the same prefix and
    // raise the count to 2.
    auto Hooks = [](const char* hook) {
        int n = 0;
        for (const std::string& e : TravelProbe::events)
            n += e.rfind(std::string("rig:") + hook + "@", 0) == 0;
        return n;
    };
    ASSERT_EQ(Hooks("OnEnable"), 1);
    ASSERT_EQ(Hooks("Start"), 1);

    ASSERT_NO_FATAL_FAILURE(LoadNow("Splash"));
    Seconds(1.2);  // the splash loads the base again
    ASSERT_EQ(SceneName(), "S_Base");
    std::string events;
    for (const std::string& e : TravelProbe::events) events += e + " ";
    EXPECT_EQ(Hooks("OnEnable"), 1) << events;  // the copy never reached its enable step...
    EXPECT_EQ(Hooks("Start"), 1) << events;     // ...nor its start step
    EXPECT_EQ(world->FindObjectsOfType<VirtualCameraController>(true).size(), 1u);
    EXPECT_EQ(world->FindObjectsOfType<CameraController>(true).size(), 1u);
    EXPECT_EQ(VirtualCameraController::instance.Get(), first);
    EXPECT_EQ(first->playerCamsList.size(), 2u);
    // A loaded rig begins at the scene's top level, so a copy left over would be found here; the
    // first one lives under the persistent root.
    EXPECT_EQ(world->FindByPath("/CameraRig"), nullptr);

    // The first rig still follows the player and still switches cameras.
    const Vec3 offset = PlayerOffset();
    player->transform().SetPosition(player->transform().position() + Vec3{4, 0, 0});
    // Closing 0.1 of the gap per physics step, 150 steps leave 4 * 0.9^150, less than a millionth
    // of a unit, well inside the tolerance.
    Seconds(3);
    EXPECT_TRUE(Near(PlayerCams().position(), LookPoint().position() + offset, 1e-3f));
    Rig().ChangeCamera(false, &ShipCam(), &T("/Port/Ship"));
    // The live camera is read after a frame, so that the switch has had a chance to take effect.
    Frames(1);
    EXPECT_EQ(LiveCamera(), &ShipCam().gameObject());
    Rig().ChangeCamera(true, nullptr, nullptr);
    Frames(1);
    EXPECT_EQ(LiveCamera(), &PlayerCam().gameObject());
}

TEST_F(CameraRigTest, ThePlayerIsFollowedInThePhysicsStepAndTheShipInTheFrameStep) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    const Vec3 offset = PlayerOffset();
    EXPECT_TRUE(Near(PlayerCams().position() - LookPoint().position(), offset, 1e-5f));
    player->transform().SetPosition(player->transform().position() + Vec3{2, 0, 0});
    int withStep = 0, withoutStep = 0;
    for (int i = 0; i < 12; ++i) {
        // Both values are taken before the frame. The look point stands still during the loop, so
        // the goal stays valid while the frame runs.
        const Vec3 p = PlayerCams().position();
        const Vec3 goal = LookPoint().position() + offset;
        if (ShortFrame()) {
            ++withStep;  // one step of 0.02 s at followSpeed 5
            EXPECT_TRUE(Near(PlayerCams().position(), p + (goal - p) * 0.1f, 1e-4f)) << i;
        } else {
            ++withoutStep;
            // Exact equality on purpose: a frame without a physics step must not move the player's
            // cameras at all.
            EXPECT_EQ(PlayerCams().position(), p) << i;
        }
    }
    EXPECT_GT(withStep, 0);
    EXPECT_GT(withoutStep, 0);

    Transform& ship = T("/Port/Ship");
    Transform& shipCam = ShipCam().transform();
    const Quat camRotation = shipCam.rotation();
    Rig().ChangeCamera(false, &ShipCam(), &ship);
    const Vec3 shipOffset = shipCam.position() - ship.position();  // measured at the switch
    EXPECT_TRUE(Near(FixedOffset(), shipOffset, 1e-5f));
    // Moved after the switch, so the recorded offset stays the old one and the camera has 3 units
    // to catch up, 0.075 of them in the first frame.
    ship.SetPosition(ship.position() + Vec3{0, 0, 3});
    const Vec3 playerCams = PlayerCams().position();
    // The player moves as well; otherwise cameras that stand still would prove nothing about
    // following being suspended.
    player->transform().SetPosition(player->transform().position() + Vec3{2, 0, 0});
    withStep = withoutStep = 0;
    for (int i = 0; i < 12; ++i) {
        const Vec3 p = shipCam.position();
        const Vec3 goal = ship.position() + shipOffset;
        (ShortFrame() ? withStep : withoutStep)++;
        // Every frame, once, by that frame's time: 0.005 s at followSpeed 5.
        EXPECT_TRUE(Near(shipCam.position(), p + (goal - p) * 0.025f, 1e-4f)) << i;
    }
    // Both kinds of frame must have occurred, or the loop could not tell frame-step following from
    // physics-step following.
    EXPECT_GT(withStep, 0);
    EXPECT_GT(withoutStep, 0);
    EXPECT_EQ(PlayerCams().position(), playerCams);  // the player is not followed meanwhile
    // Following changes the position only; the ship camera keeps the angle it had before the
    // switch.
    EXPECT_TRUE(SameRotation(shipCam.rotation(), camRotation));
}

TEST_F(CameraRigTest, OneFollowStepClosesTheFractionSpeedTimesStep) {
    struct Case {
        bool activateFollowing;
        float followSpeed;
        float fraction;  // of the remaining distance, per 0.02 s physics step
    } cases[] = {
        {true, 0, 0},   {true, 5, 0.1f},
        {true, 50, 1},   // 50 * 0.02 = 1: straight onto target + offset
        {true, 400, 1},  // clamped, never past it
        {false, 5, 0},   // following off
    };
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    const Vec3 offset = PlayerOffset();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.activateFollowing << " " << c.followSpeed);
        Follow().activateFollowing = c.activateFollowing;
        Follow().followSpeed = c.followSpeed;
        // Cases without a full step leave a gap behind, which adds to this move. That does no
        // harm, because the start point and the goal are measured anew for each case.
        player->transform().SetPosition(player->transform().position() + Vec3{3, 0, -1});
        // Refreshed before every short frame until one contains a physics step, so p ends as the
        // position just before a single step.
        Vec3 p = PlayerCams().position();
        while (!ShortFrame()) p = PlayerCams().position();
        const Vec3 goal = LookPoint().position() + offset;
        EXPECT_TRUE(Near(PlayerCams().position(), p + (goal - p) * c.fraction, 1e-4f));
        if (c.fraction == 1) {
            EXPECT_TRUE(ApproxEqual(PlayerCams().position(), goal));
        }
    }
}

TEST_F(CameraRigTest, WithFollowingOffASwitchStillChangesTheLiveCameraAndRecordsTheTarget) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    // Turning following off stops the movement but not the bookkeeping: priorities, target,
    // follower and offset must still change with the switch.
    Follow().activateFollowing = false;
    Transform& ship = T("/Port/Ship");
    Rig().ChangeCamera(false, &ShipCam(), &ship);
    EXPECT_EQ(ShipCam().priority, 1);
    EXPECT_EQ(PlayerCam().priority, 0);
    EXPECT_EQ(Follow().target.Get(), &ship);
    EXPECT_EQ(Follow().follower.Get(), &ShipCam().transform());
    EXPECT_TRUE(Near(FixedOffset(), ShipCam().transform().position() - ship.position(), 1e-5f));
    const Vec3 cam = ShipCam().transform().position();
    ship.SetPosition(ship.position() + Vec3{0, 0, 5});
    // Exact equality afterwards: with following on, half a second would have carried the camera
    // most of the way along the ship's 5 units.
    Seconds(0.5);
    EXPECT_EQ(ShipCam().transform().position(), cam);
    Frames(1);
    EXPECT_EQ(LiveCamera(), &ShipCam().gameObject());
}

TEST_F(CameraRigTest, ARoundTripRestoresTheStartOffsetExactly) {
    ASSERT_NO_FATAL_FAILURE(BootWithPortOpen());
    // Kept in the form the field is read in, so the comparisons after each leg are exact. A
    // re-measured offset would differ at least by rounding.
    const Json startOffset = Field(Follow(), "playerOffset");
    EXPECT_TRUE(Near(PlayerCams().position() - LookPoint().position(), ToVec3(startOffset), 1e-5f));

    ASSERT_TRUE(StepOntoPort());
    // Boarding is not immediate after stepping onto the port, so the test runs until the player is
    // on the ship, within a time limit.
    ASSERT_TRUE(RunUntil([&] { return player->onShip; }, 1.2));
    EXPECT_TRUE(Field(Follow(), "followWithUpdate").get<bool>());
    EXPECT_EQ(Follow().target.Get(), &T("/Port/Ship"));
    EXPECT_TRUE(
        Near(FixedOffset(), ShipCam().transform().position() - T("/Port/Ship").position(), 1e-5f));
    // While the player is away its cameras drift from the recorded offset.
    PlayerCams().SetPosition(PlayerCams().position() + Vec3{5, -2, 3});
    ASSERT_TRUE(RunUntil([&] { return SceneName() != "S_Base"; }, 3.0));
    Frames(1);
    // Together with the first push the cameras have been moved by (4, 2, 3). Measuring the offset
    // again on landing would take that drift in; restoring the recorded one removes it.
    PlayerCams().SetPosition(PlayerCams().position() + Vec3{-1, 4, 0});

    ASSERT_TRUE(RunUntil([&] { return !player->onShip; }, 2.0));
    // Back on the player, the offset in use is the recorded player offset again, and following
    // returns to the physics step.
    EXPECT_EQ(Field(Follow(), "fixedOffset"), startOffset);
    EXPECT_FALSE(Field(Follow(), "followWithUpdate").get<bool>());
    EXPECT_EQ(Follow().target.Get(), &LookPoint());
    EXPECT_EQ(Follow().follower.Get(), &PlayerCams());
    // The switch itself does not have to place the cameras; these seconds let following close the
    // gap that the drift left.
    Seconds(3);
    EXPECT_TRUE(Near(PlayerCams().position() - LookPoint().position(), ToVec3(startOffset), 1e-3f));

    // The second leg shows that the offset does not wear away over repeated trips.
    ASSERT_NO_FATAL_FAILURE(TravelToBase());
    ASSERT_TRUE(RunUntil([&] { return !player->onShip; }, 2.0));
    EXPECT_EQ(Field(Follow(), "fixedOffset"), startOffset);
    EXPECT_EQ(Field(Follow(), "playerOffset"), startOffset);
    Seconds(3);
    EXPECT_TRUE(Near(PlayerCams().position() - LookPoint().position(), ToVec3(startOffset), 1e-3f));
}

TEST_F(CameraRigTest, FollowingWaitsWhileTheTargetOrFollowerIsGone) {
    // The two cases remove one end of the link each: first the target, then the follower.
    for (const char* gone : {"/Port/Ship", "/Port/ShipCam"}) {
        SCOPED_TRACE(gone);
        ASSERT_NO_FATAL_FAILURE(Boot());
        Transform& ship = T("/Port/Ship");
        Transform& shipCam = ShipCam().transform();
        Rig().ChangeCamera(false, &ShipCam(), &ship);
        ship.SetPosition(ship.position() + Vec3{0, 0, 4});
        const Vec3 cam = shipCam.position();
        const Vec3 playerCams = PlayerCams().position();
        // Destroyed at once, so the next frame already finds the reference empty.
        world->DestroyImmediate(Find(gone));
        // The ship camera may be read only in this case; in the other one it is the destroyed
        // object and the reference to it dangles.
        if (std::string(gone) == "/Port/Ship") {
            // The player moves so that a fallback to following the player would show in the
            // position of its cameras.
            player->transform().SetPosition(player->transform().position() + Vec3{0, 0, 2});
            Seconds(0.5);
            EXPECT_EQ(shipCam.position(), cam);
        } else {
            Seconds(0.5);
        }
        EXPECT_EQ(PlayerCams().position(), playerCams);

        // Back on the player, with its first camera live again.
        Rig().ChangeCamera(true, nullptr, nullptr);
        EXPECT_EQ(PlayerCam().priority, 1);
        // A fresh gap to close, to show that following resumes after the switch and was not merely
        // left at its old place.
        player->transform().SetPosition(player->transform().position() + Vec3{2, 0, 0});
        Seconds(3);
        EXPECT_TRUE(Near(PlayerCams().position(), LookPoint().position() + PlayerOffset(), 1e-3f));
        Frames(1);
        EXPECT_EQ(LiveCamera(), &PlayerCam().gameObject());
    }
}

// The sign has to turn towards the player's camera, so the looker cannot simply take whichever
// camera is live.
TEST_F(CameraRigTest, ALookerFacesThePlayersFirstCameraEvenWhileTheShipCameraIsLive) {
    ASSERT_NO_FATAL_FAILURE(Boot());
    GameObject* sign = world->CreateGameObject("Sign");
    sign->transform().SetPosition({4, 0, 6});
    sign->AddComponent<CameraLooker>()->look = true;
    Rig().ChangeCamera(false, &ShipCam(), &T("/Port/Ship"));
    Frames(2);
    Vec3 toCam = glm::normalize(PlayerCam().transform().position() - sign->transform().position());
    EXPECT_TRUE(Near(sign->transform().forward(), toCam, 1e-4f));

    sign->GetComponent<CameraLooker>()->look = false;
    const Quat held = sign->transform().rotation();
    // Moving the sign 8 units across changes the direction to the camera, so a looker that was
    // still active would have to turn.
    sign->transform().SetPosition({-4, 0, 6});
    Frames(2);
    EXPECT_TRUE(SameRotation(sign->transform().rotation(), held));
}

}  // namespace
}  // namespace floe::testing
