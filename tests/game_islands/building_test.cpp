// Shore buildings and flying snow blocks.
#include <vector>

#include "game/islands/SnowBlock.hpp"
#include "tests/game_islands/islands_scaffold.hpp"

namespace floe::islands_test {
namespace {

using BuildingTest = IslandsTest;

// Checks that filling the slot with the highest index finishes the building, however many others
// are empty, and that later fills show nothing more.
TEST_F(BuildingTest, OnlyTheLastSlotFinishesTheBuilding) {
    struct Case {
        int slots;
        std::vector<int> filled;
        bool finished;
    };
    const Case cases[] = {
        {4, {}, false},          {4, {0, 1, 2}, false},
        {4, {3}, true},        // whatever the slots before it
        {4, {1, 3, 0}, true},  // slot 0 after the finish stays hidden
        {4, {0, 1, 2, 3}, true}, {1, {0}, true},
        {4, {-1, 4, 9}, false},  // indices that name no slot change nothing
    };
    for (const Case& c : cases) {
        LevelBuilding* b = MakeBuilding(c.slots);
        Frames(1);
        bool finishedSeen = false;
        // A model of the slots that should be visible, built up beside the real building and
        // compared with it slot by slot.
        std::vector<bool> expectShown(size_t(c.slots), false);
        for (int i : c.filled) {
            // Uses the finished state from before this fill, so the finishing fill still shows its
            // own slot. For fills 1, 3, 0 of 4 slots, 1 and 3 are expected to show; the flag is
            // then set and 0 stays hidden.
            if (!finishedSeen && i >= 0 && i < c.slots) expectShown[size_t(i)] = true;
            b->AddSnowBlockToConstruction(i);
            finishedSeen = b->buildingCompleted;
        }
        EXPECT_EQ(b->buildingCompleted, c.finished) << "case with " << c.filled.size() << " fills";
        for (int i = 0; i < c.slots; ++i)
            EXPECT_EQ(SlotShown(*b, i), expectShown[size_t(i)]) << "slot " << i;
        world->DestroyImmediate(&b->gameObject());
    }
}

// Follows the finish along its timeline: the construction shrinks for 0.3 s, the built model pops
// up for 0.75 s, then the rewards appear. The checks fall at 0.25, 0.35 and 1.15 s, either side of
// those changes, so altering a duration means moving them too.
TEST_F(BuildingTest, FinishedBuildingShrinksPopsUpThenShowsRewardsAndReportsStep3) {
    LevelBuilding* b = MakeBuilding(2);
    Frames(1);
    EXPECT_TRUE(b->canReceiveBlock);
    b->AddSnowBlockToConstruction(1);
    ASSERT_TRUE(b->buildingCompleted);

    Seconds(0.25f);
    EXPECT_TRUE(b->construction->activeSelf());
    EXPECT_FALSE(b->built->activeSelf());
    Seconds(0.1f);  // the 0.3 s shrink is over
    EXPECT_FALSE(b->construction->activeSelf());
    EXPECT_TRUE(b->built->activeSelf());
    EXPECT_FALSE(b->rewardMaterialsParentObj->activeSelf());
    EXPECT_EQ(tutorial->activeTutorialIndex, 3);
    // The total is now 1.15 s, past the 1.05 s that the shrink and pop-up take together.
    Seconds(0.8f);  // then the 0.75 s pop-up
    EXPECT_TRUE(b->rewardMaterialsParentObj->activeSelf());
    EXPECT_EQ(tutorial->activeTutorialIndex, 4);
    // Reads the settings store, not the object, so the step must have been saved; a missing key
    // gives -1 and fails.
    EXPECT_EQ(CurrentSettings().GetInt("activeTutorialIndex").value_or(-1), 4);
    EXPECT_TRUE(ApproxEqual(b->built->transform().localScale(), {1, 1, 1}));
}

// The slots lie 1 apart along x from the given origin, so slot 2 of a building at (5, 1, 2) is at
// (7, 1, 2). One index past the last slot, or no slot parent, gives the zero vector instead of
// failing.
TEST_F(BuildingTest, NextBlockPositionIsTheReservedSlotOrTheOrigin) {
    LevelBuilding* b = MakeBuilding(3, {5, 1, 2});
    for (int k : {0, 2}) {
        b->nextBlockIndex = k;
        EXPECT_TRUE(ApproxEqual(b->GetNextBlockPostition(), Vec3(5.f + float(k), 1, 2)));
    }
    b->nextBlockIndex = 3;
    EXPECT_TRUE(ApproxEqual(b->GetNextBlockPostition(), {0, 0, 0}));
    b->blockParent.Reset();
    b->nextBlockIndex = 0;
    EXPECT_TRUE(ApproxEqual(b->GetNextBlockPostition(), {0, 0, 0}));
}

// Writes where its object was when it died.
class DeathProbe : public Component {
  public:
    FLOE_COMPONENT(DeathProbe)
    Vec3* diedAt = nullptr;
    // `diedAt` points at a local variable of the test, so the block has to die while that variable
    // is still in scope. Null records nothing.
    void OnDestroy() override {
        if (diedAt) *diedAt = transform().position();
    }
};

class SnowBlockTest : public IslandsTest {
  protected:
    void SetUp() override {
        IslandsTest::SetUp();
        spawn = &world->CreateGameObject("Spawn")->transform();
        spawn->SetPosition({-3, 2, -4});
    }
    // A block as the cutter leaves it: at the spawn point, zero scale, mesh variants hidden.
    SnowBlock* MakeBlock(Vec3* diedAt = nullptr) {
        GameObject* go = world->CreateGameObject("SnowBlock", spawn);
        go->transform().SetLocalScale({0, 0, 0});
        auto* block = go->AddComponent<SnowBlock>();
        Transform& meshes = world->CreateGameObject("Meshes", &go->transform())->transform();
        for (int i = 0; i < 5; ++i)
            world->CreateGameObject("Mesh" + std::to_string(i), &meshes)->SetActive(false);
        block->meshesParent = Ref<Transform>(&meshes);
        go->AddComponent<DeathProbe>()->diedAt = diedAt;
        return block;
    }
    Transform* spawn = nullptr;
};

TEST_F(SnowBlockTest, SetUpShowsOnlyTheChosenMesh) {
    // Indices 5 and -1 name no child, so all five meshes must stay hidden.
    for (int meshIndex : {2, 3, 4, 5, -1}) {
        SnowBlock* block = MakeBlock();
        block->SetUpSnowBlock(meshIndex);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block->meshesParent->GetChild(i)->gameObject().activeSelf(), i == meshIndex)
                << "mesh index " << meshIndex << ", child " << i;
    }
}

// The slot passed to GoToBuilding decides the target, not `nextBlockIndex`. With that index at 3
// the building would give the zero vector, while slot 2 lies at (20 + 2, 0, 10).
TEST_F(SnowBlockTest, RealBlockLandsOnItsOwnSlotEvenWhenEverySlotIsReserved) {
    LevelBuilding* b = MakeBuilding(3, {20, 0, 10});
    Frames(1);
    b->nextBlockIndex = 3;  // the cutter reserved the last slot before throwing
    Vec3 diedAt{-99, -99, -99};
    SnowBlock* block = MakeBlock(&diedAt);
    block->GoToBuilding(Ref<LevelBuilding>(b), 2, true);
    // The building refuses further blocks while a real one is in flight, and accepts them again
    // once it has landed.
    EXPECT_FALSE(b->canReceiveBlock);
    // The block leaves the spawn point's hierarchy but keeps its world position, so it starts from
    // where the spawn point is.
    EXPECT_EQ(block->transform().parent(), nullptr);
    EXPECT_TRUE(ApproxEqual(block->transform().position(), spawn->position()));

    // Lands 0.35 s (growing) + snowBlockBoxTransferTime (jump) after the throw.
    Seconds(0.35f + 0.5f - 0.05f);
    // At 0.80 s the block is still 0.05 s short of landing; the next wait takes it to 0.90 s.
    EXPECT_FALSE(SlotShown(*b, 2));
    Seconds(0.1f);
    EXPECT_TRUE(SlotShown(*b, 2));
    EXPECT_TRUE(b->buildingCompleted);
    EXPECT_TRUE(b->canReceiveBlock);
    EXPECT_TRUE(ApproxEqual(diedAt, Vec3(22, 0, 10)));
}

// With `false` as the last argument the block flies to slot 0 at (20, 0, 10) and dies there
// without filling it.
TEST_F(SnowBlockTest, ExtraBlockOnlyFliesAndVanishes) {
    LevelBuilding* b = MakeBuilding(3);
    Frames(1);
    b->nextBlockIndex = 1;
    Vec3 diedAt{-99, -99, -99};
    // A Ref turns false when its object is destroyed, so it can be tested after the block is gone,
    // where a raw pointer would dangle.
    Ref<SnowBlock> block(MakeBlock(&diedAt));
    block->GoToBuilding(Ref<LevelBuilding>(b), 0, false);
    Seconds(1.f);
    EXPECT_FALSE(block);
    EXPECT_TRUE(ApproxEqual(diedAt, Vec3(20, 0, 10)));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(SlotShown(*b, i));
}

TEST_F(SnowBlockTest, BlockWhoseBuildingIsGoneVanishesWithoutTouchingAnything) {
    // Growing ends at 0.35 s and the jump at 0.85 s, so 0.1 and 0.6 fall in one phase each.
    for (float destroyAfter : {0.1f, 0.6f}) {  // while growing, and while jumping
        LevelBuilding* b = MakeBuilding(2);
        Frames(1);
        Ref<SnowBlock> block(MakeBlock());
        block->GoToBuilding(Ref<LevelBuilding>(b), 0, true);
        Seconds(destroyAfter);
        world->Destroy(&b->gameObject());
        Seconds(1.f);
        EXPECT_FALSE(block) << "building destroyed after " << destroyAfter << " s";
    }
}

}  // namespace
}  // namespace floe::islands_test
