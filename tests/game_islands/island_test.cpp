// Snow islands on the fixture level: the measure, completion, sinking and the level's end.
#include "tests/game_islands/fixture_level.hpp"

namespace floe::islands_test {
namespace {

using IslandTest = FixtureLevelTest;

IslandRecipe Slab(float radius) {
    IslandRecipe r;
    r.footprintRadius = radius;
    r.height = 1.5f;
    r.noiseAmplitude = 0;
    return r;
}

TEST_F(IslandTest, SetUpFindsItsPartsAndSitsAtHeightZero) {
    Frame();
    EXPECT_EQ(island->voxelGen.Get(), volume);
    EXPECT_TRUE(island->voxelSaveSystem);
    EXPECT_TRUE(island->borderVoxelRemoval);
    EXPECT_EQ(island->levelBuilding.Get(), building);
    EXPECT_EQ(island->transform().localPosition(), Vec3(0, 0, 0));  // the scene put it at 3
    EXPECT_EQ(volume->GetComponent<SnowLandHelper>()->ownerIsland.Get(), island);
}

TEST_F(IslandTest, ReferenceSizeIsTheLargestSurfaceSeen) {
    volume->SetGrid(VoxelGrid{});  // still being built: no pieces yet
    Frames(3);
    EXPECT_EQ(island->originalTrianglesCount, 0);
    EXPECT_EQ(island->meshDestroyPercent, 0.f);

    volume->SetGrid(BuildIsland(Slab(4)));
    Frame();
    const int small = island->originalTrianglesCount;
    ASSERT_GT(small, 0);
    EXPECT_EQ(island->currentTrianglesCount, small);
    EXPECT_EQ(island->meshDestroyPercent, 0.f);

    // The surface grows: one frame below 0, then the reference follows.
    volume->SetGrid(BuildIsland(Slab(7)));
    Frame();
    const int large = island->currentTrianglesCount;
    ASSERT_GT(large, small);
    EXPECT_EQ(island->originalTrianglesCount, small);
    EXPECT_FLOAT_EQ(island->meshDestroyPercent, 100.f - float(large) / float(small) * 100.f);
    Frame();
    EXPECT_EQ(island->originalTrianglesCount, large);
    EXPECT_EQ(island->meshDestroyPercent, 0.f);
    EXPECT_FALSE(island->completed);
}

TEST_F(IslandTest, PassingTheThresholdCompletesOnceSinksFillsTheBuildingAndEndsTheLevel) {
    Touch(true);
    int frame = 0;
    while (island->meshDestroyPercent <= gm->percentOfIslandDrown && frame < 600) {
        SteerTo(SweepPoint(frame++));
        Frame();
    }
    ASSERT_GT(island->meshDestroyPercent, gm->percentOfIslandDrown);
    EXPECT_FALSE(island->completed) << "completes in the frame after the pass";
    const int reservedByCutter = building->nextBlockIndex;
    ASSERT_LT(reservedByCutter, 10);
    Frame();
    ASSERT_TRUE(island->completed);

    // Every slot the cutter had not reserved appears at once, and the building finishes.
    for (int i = reservedByCutter; i < 10; ++i) EXPECT_TRUE(SlotShown(i)) << "slot " << i;
    EXPECT_TRUE(building->buildingCompleted);
    EXPECT_EQ(building->nextBlockIndex, 10);
    const float measureAtCompletion = island->meshDestroyPercent;

    // The boat keeps cutting over the sinking island, but no slot is left to reserve.
    for (int f = 0; f < 30; ++f) {
        SteerTo(SweepPoint(frame++));
        Frame();
    }
    EXPECT_EQ(building->nextBlockIndex, 10);

    // The volume sinks to local height -5 over 2 s and is then deactivated; the island stays.
    Seconds(1.6f);
    EXPECT_NEAR(volume->transform().localPosition().y, -5.f, 1e-4f);
    EXPECT_FALSE(volume->gameObject().activeSelf());
    EXPECT_TRUE(island->gameObject().activeSelf());
    EXPECT_EQ(island->meshDestroyPercent, measureAtCompletion);

    // The only island is complete: the bar fills and the level index rises once, saved.
    EXPECT_TRUE(level->levelCompleted);
    EXPECT_FLOAT_EQ(bar->localScale().x, 1.f);
    EXPECT_EQ(gc->levelIndex, 1);
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex").value_or(-1), 1);

    // Carving where the island was reaches nothing now; completing again changes nothing.
    SteerTo(IslandCentre());
    Frames(4);
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
    EXPECT_EQ(gm->activeBarrierSpeed, 0.f);
    island->CompleteIsland();
    Seconds(3.f);
    EXPECT_FALSE(volume->gameObject().activeSelf());
    EXPECT_EQ(gc->levelIndex, 1);
    EXPECT_EQ(SnowBlocksAlive(), 0);
    EXPECT_TRUE(world->FindByPath("/Level/Shore/Building/Rewards")->activeSelf());
}

TEST_F(IslandTest, ThresholdOf100IsNeverPassed) {
    gm->percentOfIslandDrown = 100;
    Touch(true);
    SteerTo(IslandCentre());
    modifier->radius = 20;  // takes the whole island at once
    Seconds(1.f);
    EXPECT_FLOAT_EQ(island->meshDestroyPercent, 100.f);
    EXPECT_FALSE(island->completed);
    EXPECT_FALSE(building->buildingCompleted);
}

}  // namespace
}  // namespace floe::islands_test
