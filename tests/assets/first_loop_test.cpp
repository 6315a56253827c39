// The first loop played with the player's own inputs (the on-screen stick and a finger held on
// the screen) on the real scenes: the coins, the trading post, the port, a carved island.
#include "game/core/GameController.hpp"
#include "game/economy/Construction.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/travel/BaseController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

class FirstLoopTest : public AssetsTest {
  protected:
    int Step() const {
        return TutorialController::instance ? TutorialController::instance->activeTutorialIndex
                                            : -1;
    }
    int Money() const { return PlayerController::instance->moneyCount; }
};

TEST_F(FirstLoopTest, CoinsPayForTheTradingPostWhichOpensThePort) {
    BootIntoBase();
    ASSERT_EQ(Step(), 0);
    // The coins lie in a trail from the first marker on to the trading post's plot.
    ASSERT_TRUE(DriveTo(-3.6f, -3.7f, 0.5f));
    EXPECT_GE(Money(), 1);
    Seconds(0.6f);
    EXPECT_EQ(Step(), 1) << "taking one-time money completes step 0";

    // Down the trail to just short of the plot: the coins cover its price.
    Construction* site = nullptr;
    for (Construction* c : world.FindObjectsOfType<Construction>())
        if (c->isExchangeBuilding) site = c;
    ASSERT_TRUE(site);
    DriveTo(-8.3f, 1.8f, 0.5f);
    EXPECT_GE(Money(), site->constructionPrice);
    Vec3 plot = site->transform().position();
    ASSERT_TRUE(DriveTo(plot.x, plot.z, 0.6f));
    Seconds(3);
    EXPECT_TRUE(site->builtObject->activeSelf());
    EXPECT_EQ(Step(), 2);
    Collider* portTrigger = BaseController::instance->port->GetComponent<Collider>();
    EXPECT_TRUE(portTrigger->enabled());

    // Up the pier to the port: the ship leaves for the first level.
    Vec3 port = BaseController::instance->port->transform().position();
    DriveTo(port.x, port.z - 10, 1.0f, 30, false);
    ASSERT_TRUE(DriveTo(port.x, port.z, 0.5f));
    Seconds(7);
    EXPECT_EQ(world.activeScene().name(), "Level_0");
    EXPECT_EQ(Step(), 3);
}

TEST_F(FirstLoopTest, HoldingAFingerWhileDrivingAcrossTheFirstIslandCarvesItAndFinishesItsHouse) {
    BootIntoBase();
    TutorialController::instance->activeTutorialIndex = 3;
    PlayerController::instance->onShip = true;
    world.LoadScene("Level_0");
    Seconds(4.5f);  // the ship sails in and sets the player ashore
    ASSERT_TRUE(PlayerController::instance->gameObject().activeSelf());

    SnowLand* island = nullptr;
    for (SnowLand* land : world.FindObjectsOfType<SnowLand>())
        if (!island || glm::length(land->transform().position() - PlayerPosition()) <
                           glm::length(island->transform().position() - PlayerPosition()))
            island = land;
    ASSERT_TRUE(island);
    Vec3 c = island->transform().position();
    float r = island->voxelSaveSystem->footprintRadius * island->voxelGen->voxelSize;

    HoldPointer(world, true);
    int row = 0;
    for (float z = c.z - r; z <= c.z + r + 1 && !island->completed; z += 2, ++row) {
        float from = row % 2 ? c.x + r + 2 : c.x - r - 2, to = row % 2 ? c.x - r - 2 : c.x + r + 2;
        DriveTo(from, z, 0.8f, 20, false);
        DriveTo(to, z, 0.8f, 20, false);
        if (row == 1) {
            EXPECT_GT(island->meshDestroyPercent, 0.f) << "the cutter reaches the island's snow";
        }
    }
    HoldPointer(world, false);
    std::string error;
    HoldJoystick(world, 0, 0, error);
    EXPECT_TRUE(island->completed);
    Seconds(2);
    EXPECT_TRUE(island->levelBuilding->buildingCompleted);
    EXPECT_TRUE(island->levelBuilding->rewardMaterialsParentObj->activeSelf());
    EXPECT_GE(Step(), 4)
        << "a finished house completes step 3 (its crates may already be taken on the way)";
}

}  // namespace
}  // namespace floe::assets_test
