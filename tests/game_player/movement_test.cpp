#include "engine/physics/physics.hpp"
#include "game/core/GameManager.hpp"
#include "game/player/PlayerMovement.hpp"
#include "tests/game_player/player_fixture.hpp"

using namespace floe;
using namespace floe::playertest;

namespace {

class MovementTest : public PlayerWorldTest {
  protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        Load("Movement");
        Frames();
        body = player->GetComponent<Rigidbody>();
        movement = player->GetComponent<PlayerMovement>();
        camera = &Find("/Camera")->transform();
    }
    // Holds the stick and lets the joystick take the finger.
    void Stick(float h, float v) {
        std::string error;
        ASSERT_TRUE(HoldJoystick(*world, h, v, error)) << error;
        Frames(3);
    }
    float Yaw() const { return player->transform().eulerAngles().y; }

    Rigidbody* body = nullptr;
    PlayerMovement* movement = nullptr;
    Transform* camera = nullptr;
};

constexpr float kStep = 0.02f;

TEST(PlayerMovementMath, DirectionIsFlattenedButNotNormalised) {
    // Camera pitched down 30 degrees: its forward has a vertical part that is dropped.
    Vec3 f{0, -0.5f, 0.8660254f};
    Vec3 r{1, 0, 0};
    EXPECT_TRUE(ApproxEqual(PlayerMovement::MoveDirection(f, r, 0, 1), {0, 0, 0.8660254f}));
    EXPECT_TRUE(ApproxEqual(PlayerMovement::MoveDirection(f, r, 1, 0), {1, 0, 0}));
    EXPECT_TRUE(ApproxEqual(PlayerMovement::MoveDirection(f, r, -1, 1), {-1, 0, 0.8660254f}));
}

TEST_F(MovementTest, SpeedWithAndWithoutCarving) {
    struct Case {
        float activeBarrierSpeed;
        float factor;
    } cases[] = {{0, 6}, {2.5f, 3}, {0, 6}, {-2, 6}};
    Stick(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activeBarrierSpeed);
        GameManager::instance->activeBarrierSpeed = c.activeBarrierSpeed;
        Frames(3);
        // Forward of the pitched camera, flattened: 0.866 of full deflection; per physics step.
        EXPECT_NEAR(body->velocity.z, 0.8660254f * c.factor * kStep, 1e-4);
        EXPECT_FLOAT_EQ(body->velocity.x, 0);
        EXPECT_FLOAT_EQ(body->velocity.y, 0);
        EXPECT_TRUE(movement->moving);
    }
    // One second of travel at factor 6 covers velocity x 1 s.
    GameManager::instance->activeBarrierSpeed = 0;
    float z0 = player->transform().position().z;
    Seconds(1);
    EXPECT_NEAR(player->transform().position().z - z0, 0.8660254f * 6 * kStep, 0.01f);
}

TEST_F(MovementTest, SidewaysFollowsTheCameraRightAndFacingTheWorldAxes) {
    camera->SetEulerAngles({30, 90, 0});  // the camera looks along +X; its right is -Z
    Stick(0, 1);
    EXPECT_NEAR(body->velocity.x, 0.8660254f * 6 * kStep, 1e-4);
    EXPECT_NEAR(body->velocity.z, 0, 1e-5);
    Seconds(1);
    // The stick's up is the world's forward for turning: the player keeps facing +Z.
    EXPECT_NEAR(player->transform().forward().z, 1, 1e-4);
}

TEST_F(MovementTest, NoGroundAheadStopsButStillTurns) {
    player->transform().SetPosition({0, 0, 9.5f});  // the check point lies past the ground's edge
    Stick(0, 1);
    EXPECT_EQ(body->velocity, Vec3(0, 0, 0));
    EXPECT_FALSE(movement->moving);
    Vec3 stuck = player->transform().position();
    Seconds(0.5f);
    EXPECT_TRUE(ApproxEqual(player->transform().position(), stuck));

    // Turning to the right swings the check point back over the ground: the way opens.
    Stick(1, 0);
    EXPECT_EQ(body->velocity, Vec3(0, 0, 0));
    Seconds(1);
    EXPECT_NEAR(Yaw(), 90, 1);
    EXPECT_TRUE(movement->moving);
    EXPECT_NEAR(body->velocity.x, 6 * kStep, 1e-4);
}

TEST_F(MovementTest, TurningIsAnExponentialApproach) {
    Stick(1, 0);
    // Each physics step covers rotateSpeed x 0.02 = 0.2 of the remaining angle (nlerp, so
    // roughly): after one second of steps the player faces +X.
    Seconds(1);
    EXPECT_NEAR(Yaw(), 90, 0.5);
    movement->rotateSpeed = 100;  // rotateSpeed x t >= 1 snaps in one step
    Stick(-1, 0);
    EXPECT_NEAR(Yaw(), 270, 1e-3);
}

TEST_F(MovementTest, ReleasePinsTheFacing) {
    Stick(1, 0);
    Seconds(0.3f);
    Stick(0, 0);
    float pinned = Yaw();
    EXPECT_FALSE(movement->moving);
    EXPECT_EQ(body->velocity, Vec3(0, 0, 0));
    // Anything that turns the player while the stick is released is undone at the next step.
    player->transform().SetEulerAngles({0, pinned + 40, 0});
    Frames(3);
    EXPECT_NEAR(Yaw(), pinned, 1e-3);
}

TEST_F(MovementTest, AFacingSetWhileInactiveIsKeptOnReturn) {
    // Getting ashore activates the player and then sets its facing; the released stick must
    // hold that facing, not the one from before boarding.
    Stick(1, 0);
    Seconds(1);
    Stick(0, 0);
    player->gameObject().SetActive(false);
    Frames(2);
    player->gameObject().SetActive(true);
    player->transform().SetEulerAngles({0, 200, 0});
    Frames(3);
    EXPECT_NEAR(Yaw(), 200, 1e-3);
}

}  // namespace
