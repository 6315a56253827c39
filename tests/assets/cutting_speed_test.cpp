// The boat steered straight through the first level's nearest island with a finger held: while
// the cutter keeps taking snow it keeps the island's cutting speed, at 30 and at 60 frames per
// second. A carve that only shaves the surface used to count as a miss, so the boat switched
// between the cutting speed and full speed every few frames.
#include <cstdint>
#include <vector>

#include "game/core/GameManager.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/VoxelModifierShipPart.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

class CuttingSpeedTest : public AssetsTest, public ::testing::WithParamInterface<int> {
  protected:
    void Frame() {
        Input::BeginFrame(world);
        world.Frame(1.f / static_cast<float>(GetParam()));
    }
    static long long SnowSum(const VoxelVolume& volume) {
        long long sum = 0;
        for (std::int8_t v : volume.grid().Samples()) sum += v;
        return sum;
    }
};

TEST_P(CuttingSpeedTest, HoldsWhileTheCutterIsInSnow) {
    BootIntoBase();
    PlayerController::instance->onShip = true;
    world.LoadScene("Level_0");
    Seconds(4.5f);  // the ship sails in and sets the player ashore
    PlayerController* player = PlayerController::instance.Get();
    ASSERT_TRUE(player->gameObject().activeSelf());

    SnowLand* island = nullptr;
    for (SnowLand* land : world.FindObjectsOfType<SnowLand>())
        if (!island || glm::length(land->transform().position() - PlayerPosition()) <
                           glm::length(island->transform().position() - PlayerPosition()))
            island = land;
    ASSERT_TRUE(island && island->voxelGen);
    VoxelModifierShipPart* cutter = world.FindObjectsOfType<VoxelModifierShipPart>().front();
    GameManager* gm = GameManager::instance.Get();
    const float cuttingSpeed = gm->barrierSpeeds.at(static_cast<size_t>(island->snowType) - 1);
    const Vec3 centre = island->transform().position();
    const float radius = island->voxelSaveSystem->footprintRadius * island->voxelGen->voxelSize;

    // Facing along +z, placed so that the cutter starts short of the island on its centre line.
    player->transform().SetEulerAngles({0, 0, 0});
    Frame();
    const Vec3 reach = cutter->targetPoint->position() - PlayerPosition();
    player->transform().SetPosition(
        {centre.x - reach.x, PlayerPosition().y, centre.z - radius - 2 - reach.z});

    Camera* camera = Camera::main();
    ASSERT_TRUE(camera);
    // The stick that drives along +z on the ground, solved from the camera's axes.
    const Vec3 f = camera->forward(), r = camera->right();
    const float det = f.x * r.z - r.x * f.z;
    ASSERT_GT(std::abs(det), 1e-5f);
    const float v = -r.x / det, h = f.x / det;
    const float m = std::max(std::abs(h), std::abs(v));
    std::string error;
    ASSERT_TRUE(HoldJoystick(world, h / m, v / m, error)) << error;
    HoldPointer(world, true);

    // Per frame: did this frame's carve take snow, and did the boat then run at the cutting speed.
    std::vector<bool> tookSnow, cutting;
    const float endZ = centre.z + radius + 3;
    for (int frame = 0; frame < 40 * GetParam() && cutter->targetPoint->position().z < endZ;
         ++frame) {
        const long long before = SnowSum(*island->voxelGen);
        Frame();
        tookSnow.push_back(SnowSum(*island->voxelGen) != before);
        cutting.push_back(gm->activeBarrierSpeed == cuttingSpeed);
    }
    HoldPointer(world, false);
    ASSERT_GE(cutter->targetPoint->position().z, endZ) << "the boat crossed the island";

    // From the first carve that took snow to the last, every frame whose carving steps on both
    // sides took snow runs at the cutting speed (the cutter carves every second frame).
    int first = -1, last = -1;
    for (int i = 0; i < static_cast<int>(tookSnow.size()); ++i)
        if (tookSnow[static_cast<size_t>(i)]) {
            if (first < 0) first = i;
            last = i;
        }
    ASSERT_GE(first, 0) << "the cutter reached the island";
    int inSnow = 0, atCuttingSpeed = 0;
    std::string pattern;
    for (int i = first, previousTake = first; i <= last; ++i) {
        if (tookSnow[static_cast<size_t>(i)]) previousTake = i;
        int nextTake = i;
        while (!tookSnow[static_cast<size_t>(nextTake)]) ++nextTake;
        const bool held = nextTake - previousTake <= 2;
        inSnow += held;
        atCuttingSpeed += held && cutting[static_cast<size_t>(i)];
        pattern += cutting[static_cast<size_t>(i)] ? 'C' : '.';
    }
    EXPECT_GT(inSnow, GetParam()) << "the cutter stayed in snow for over a second";
    EXPECT_EQ(atCuttingSpeed, inSnow) << "frames at the cutting speed: " << pattern;
    EXPECT_FALSE(cutting.back()) << "full speed again once the island is behind";
}

INSTANTIATE_TEST_SUITE_P(FrameRates, CuttingSpeedTest, ::testing::Values(30, 60),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "fps";
                         });

}  // namespace
}  // namespace floe::assets_test
