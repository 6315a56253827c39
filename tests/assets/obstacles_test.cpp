// The sled glides on a flat plane with no gravity, and its ground check looks just ahead of it at
// ground height. A solid collider whose surface slopes where the sled touches it (a sphere lying
// on the ground) pushed the sled upwards as it slid along, until the ground check missed the
// ground and the stick could move it no more: the long stall next to Igloo_2 in bot runs.
// Here the sled drives into and along every solid obstacle of every scene, the base finished.
#include <cmath>

#include "game/travel/Port.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

class ObstaclesTest : public AssetsTest {
  protected:
    // Loads a scene and waits until the sled is ashore.
    void LoadAndLand(const std::string& scene) {
        world.LoadScene(scene);
        Seconds(6);
        ASSERT_EQ(world.activeScene().name(), scene);
        ASSERT_TRUE(PlayerController::instance->gameObject().activeInHierarchy()) << scene;
    }

    // Solid colliders of the loaded scene other than the ground.
    std::vector<Collider*> Obstacles(int groundLayer) {
        std::vector<Collider*> out;
        for (Collider* c : world.FindObjectsOfType<Collider>())
            if (!c->isTrigger && !c->attachedRigidbody() && c->gameObject().layer() != groundLayer)
                out.push_back(c);
        return out;
    }
};

TEST_F(ObstaclesTest, TheSledSlidesAlongEveryObstacleAndDrivesOn) {
    BootIntoBase();
    FinishTheWholeBase(6);
    ASSERT_TRUE(PlayerController::instance->gameObject().activeInHierarchy());
    const int groundLayer = world.NameToLayer("Ground");
    ASSERT_GE(groundLayer, 0);
    const LayerMask ground{1u << groundLayer};
    const LayerMask others{~ground.bits};
    ASSERT_GE(Obstacles(groundLayer).size(), 10u)
        << "the base's trading posts, workshop and igloos at least";

    std::string error;
    int approaches = 0, obstacleCount = 0;
    for (const SceneInfo& scene : CurrentBuildSettings().scenes) {
        if (scene.name == "S_Splash") continue;
        if (scene.name != "S_Base") LoadAndLand(scene.name);
        // The port's zone would take the sled aboard.
        for (Port* port : world.FindObjectsOfType<Port>())
            if (Collider* zone = port->GetComponent<Collider>()) zone->SetEnabled(false);
        Transform& player = PlayerController::instance->transform();
        const float groundY = player.position().y;
        for (Collider* obstacle : Obstacles(groundLayer)) {
            ++obstacleCount;
            physics::Aabb box = obstacle->bounds();
            Vec3 centre = (box.min + box.max) * 0.5f;
            float reach = std::max(box.max.x - box.min.x, box.max.z - box.min.z) * 0.5f + 2.5f;
            for (int i = 0; i < 8; ++i) {
                float angle = glm::radians(45.f * i);
                Vec2 out(std::sin(angle), std::cos(angle));
                Vec3 start(centre.x + out.x * reach, groundY, centre.z + out.y * reach);
                // Only from open ground: not from the sea or from inside another building.
                if (Physics::OverlapBox(start + Vec3(0, -0.5f, 0), {0.2f, 0.2f, 0.2f},
                                        Quat(1, 0, 0, 0), ground)
                        .empty())
                    continue;
                bool blocked = false;
                for (Collider* c : Physics::OverlapBox(start + Vec3(0, 1.1f, 0), {1.2f, 1, 1.2f},
                                                       Quat(1, 0, 0, 0), others))
                    blocked = blocked || (!c->isTrigger && !c->attachedRigidbody());
                if (blocked) continue;
                ++approaches;
                player.SetPosition(start);
                player.SetRotation(LookRotation({-out.x, 0, -out.y}, kUp));
                Frames(2);
                // Into the obstacle at a slant, so that the sled slides along it.
                ASSERT_TRUE(HoldStickTowards({-out.x - out.y * 0.3f, -out.y + out.x * 0.3f}));
                Seconds(2.5f);
                std::string where = scene.name + " " + obstacle->gameObject().Path() + " from " +
                                    std::to_string(45 * i) + " degrees";
                EXPECT_NEAR(player.position().y, groundY, 0.05f) << where;
                // And away again.
                Vec3 before = player.position();
                ASSERT_TRUE(HoldStickTowards(out));
                Seconds(1.0f);
                Vec3 after = player.position();
                EXPECT_GT(glm::length(Vec2(after.x - before.x, after.z - before.z)), 2.f)
                    << where << ": the sled no longer moves";
            }
        }
        HoldJoystick(world, 0, 0, error);
    }
    EXPECT_GE(approaches, obstacleCount * 3) << "most sides of every obstacle were tried";
}

}  // namespace
}  // namespace floe::assets_test
