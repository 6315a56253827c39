// The cutter on the fixture level's real voxel island.
#include <vector>

#include "tests/game_islands/fixture_level.hpp"

namespace floe::islands_test {
namespace {

using CutterTest = FixtureLevelTest;

// Up to 100 slots the step is 100 / slots rounded down, so 7 slots give 14. Above 100 that would
// round to 0, and the exact quotient is used instead: 250 slots give 0.4. Zero or negative counts
// give 0.
TEST(CutterThreshold, StepIsTheIntegerShareAndNeverZero) {
    struct Case {
        int slots;
        float step;
    };
    const Case cases[] = {{0, 0},   {-3, 0},  {1, 100},           {7, 14},
                          {10, 10}, {100, 1}, {101, 100.f / 101}, {250, 0.4f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VoxelModifierShipPart::BlockThresholdStep(c.slots), c.step)
            << c.slots << " slots";
}

// The boat follows the same sweep that carves in other tests, so the missing touch is the one
// reason why nothing changes.
TEST_F(CutterTest, NoTouchCarvesNothingAndChangesNoState) {
    long long before = SnowSum();
    for (int f = 0; f < 80; ++f) {
        SteerTo(SweepPoint(f));
        Frame();
    }
    EXPECT_EQ(SnowSum(), before);
    EXPECT_EQ(island->meshDestroyPercent, 0.f);
    EXPECT_EQ(building->nextBlockIndex, 0);
    EXPECT_EQ(gm->activeBarrierSpeed, 0.f);
    EXPECT_FALSE(particle->IsPlaying());
    EXPECT_EQ(SnowBlocksAlive(), 0);
}

// The barrier speed and the particles follow the volume that the last carve reached. Lifting the
// finger stops the carving, so that result is not replaced and the cutting state stays, even far
// from the island.
TEST_F(CutterTest, CuttingStateFollowsTheLastCarveNotTheFinger) {
    Touch(true);
    // Carving happens on every second frame, and the cutting state is set in the frame step after
    // a carve; four frames leave room for both.
    for (int f = 0; f < 4; ++f) {
        SteerTo(RingPoint(f));
        Frame();
    }
    ASSERT_NE(modifier->ReferenceVolume(), nullptr);
    EXPECT_EQ(gm->activeBarrierSpeed, CyanSpeed());
    EXPECT_TRUE(particle->IsPlaying());

    // Released over the island: nothing is carved and the boat keeps cutting, wherever it goes.
    Touch(false);
    long long snow = SnowSum();
    for (int f = 4; f < 34; ++f) {
        SteerTo(f < 20 ? RingPoint(f) : Vec3(-30, 0, 0));
        Frame();
    }
    EXPECT_EQ(SnowSum(), snow);
    EXPECT_EQ(gm->activeBarrierSpeed, CyanSpeed());
    EXPECT_TRUE(particle->IsPlaying());

    // Touching over open water: the carve reaches nothing, and the next frame step clears.
    Touch(true);
    int framesUntilMiss = 0;
    // A carve is due within two frames, so the limit of four only keeps a failure from looping for
    // ever.
    while (modifier->ReferenceVolume() && framesUntilMiss < 4) {
        Frame();
        ++framesUntilMiss;
    }
    ASSERT_EQ(modifier->ReferenceVolume(), nullptr);
    EXPECT_EQ(gm->activeBarrierSpeed, CyanSpeed()) << "cleared in the frame step after the carve";
    Frame();
    EXPECT_EQ(gm->activeBarrierSpeed, 0.f);
    EXPECT_FALSE(particle->IsPlaying());
    EXPECT_EQ(SnowSum(), snow);
}

// A second routine left running by a re-enable could carve in the frames between, which would
// break the strict alternation checked here.
TEST_F(CutterTest, CarvesAtTheEndOfEverySecondFrameWithOneRoutineAfterReEnables) {
    Touch(true);
    // Records for each frame whether any snow changed. The boat moves along the ring each frame so
    // that a due carve finds fresh snow; standing still, it could carve nothing new and look like
    // a skipped frame.
    auto carvedFrames = [&](int firstFrame, int count) {
        std::vector<bool> carved;
        for (int f = firstFrame; f < firstFrame + count; ++f) {
            SteerTo(RingPoint(f));
            long long before = SnowSum();
            Frame();
            carved.push_back(SnowSum() != before);
        }
        return carved;
    };
    // Either parity may come first, since the tests do not fix which frame carves. Strict
    // alternation over 12 frames gives exactly 6 carves.
    auto expectAlternating = [](const std::vector<bool>& carved, const char* when) {
        int count = 0;
        for (size_t i = 0; i < carved.size(); ++i) {
            count += carved[i];
            if (i > 0) {
                EXPECT_NE(carved[i], carved[i - 1]) << when << ", frame " << i;
            }
        }
        EXPECT_GE(count, int(carved.size()) / 2) << when;
    };
    expectAlternating(carvedFrames(0, 12), "after the scene load");

    // Each enable step stops the previous routine: toggling never doubles the carving rate.
    cutter->SetEnabled(false);
    cutter->SetEnabled(true);
    cutter->SetEnabled(false);
    cutter->SetEnabled(true);
    Frames(1);
    expectAlternating(carvedFrames(12, 12), "after re-enabling the cutter");
    cutter->gameObject().SetActive(false);
    cutter->gameObject().SetActive(true);
    Frames(1);
    expectAlternating(carvedFrames(24, 12), "after reactivating its object");
}

struct SlotCase {
    int slots;
    float step;
};
class SlotThresholdTest : public FixtureLevelTest,
                          public ::testing::WithParamInterface<SlotCase> {};

// Sweeps the island and records what each carving step saw and reserved, then replays the record
// against the rule: slot k + 1 is due once the measure reaches (k + 1) * step, with at most one
// slot per step.
TEST_P(SlotThresholdTest, SlotsAreReservedAtTheFirstCarveAtOrPastEachThreshold) {
    const SlotCase c = GetParam();
    Transform* slots = building->blockParent.Get();
    // The destruction has to be immediate, because the loop condition reads the child count again
    // on each pass. Slots go from the end, so the remaining ones keep their indices.
    while (slots->childCount() > c.slots)
        world->DestroyImmediate(&slots->GetChild(slots->childCount() - 1)->gameObject());
    Touch(true);
    // The measure each carving step saw, whether its carve reached the island, and how many
    // slots that step reserved.
    std::vector<float> stepPercent;
    std::vector<bool> stepReached;
    std::vector<int> stepReserved;
    for (int f = 0; f < 400 && island->meshDestroyPercent < 75; ++f) {
        SteerTo(SweepPoint(f));
        long long snow = SnowSum();
        int reserved = building->nextBlockIndex;
        Frame();
        // Frames without a carve are left out of the record, so its indices count carving steps,
        // not frames.
        if (SnowSum() == snow) {
            EXPECT_EQ(building->nextBlockIndex, reserved) << "no carve, no slot";
            continue;
        }
        // The carve comes at the end of the frame, after the island has measured itself, so this
        // value does not include the snow just removed.
        stepPercent.push_back(island->meshDestroyPercent);
        stepReached.push_back(modifier->ReferenceVolume() != nullptr);
        stepReserved.push_back(building->nextBlockIndex - reserved);
    }
    ASSERT_GE(island->meshDestroyPercent, 75.f);
    int k = 0;
    for (size_t j = 0; j < stepPercent.size(); ++j) {
        ASSERT_LE(stepReserved[j], 1) << "one slot per carving step";
        // A carve that reached no island reserves nothing.
        bool due = stepReached[j] && stepPercent[j] >= float(k + 1) * c.step;
        EXPECT_EQ(stepReserved[j] == 1, due) << "step " << j << " at " << stepPercent[j] << "%";
        k += stepReserved[j];
    }
    // The reservations must have caught up by the last step: at 72 %, a step of 14 gives 5 slots
    // and a step of 10 gives 7.
    EXPECT_EQ(k, int(stepPercent.back() / c.step));
    EXPECT_EQ(building->nextBlockIndex, k);
}

INSTANTIATE_TEST_SUITE_P(Buildings, SlotThresholdTest,
                         ::testing::Values(SlotCase{10, 10}, SlotCase{7, 14}),
                         [](const ::testing::TestParamInfo<SlotCase>& info) {
                             // The name may hold only letters, digits and underscores, as
                             // GoogleTest requires of parameter names.
                             return std::to_string(info.param.slots) + "Slots";
                         });

// A measure between 30 and 40 % makes three slots of 10 % due at once. They are not reserved
// together: each carving step takes one, so the backlog clears over three steps.
TEST_F(CutterTest, JumpPastThreeThresholdsReservesOnThreeConsecutiveCarvingSteps) {
    Touch(true);
    SteerTo(IslandCentre());
    modifier->radius = 3.1f;  // one wide carve takes a bit over 30 % of the island
    long long snow = SnowSum();
    while (SnowSum() == snow) Frame();
    modifier->radius = 1.5f;
    Frame();  // the island measures the wide carve
    ASSERT_GE(island->meshDestroyPercent, 30.f);
    ASSERT_LT(island->meshDestroyPercent, 40.f);
    // The wide carve's own step still saw the measure from before it, so nothing was due then.
    EXPECT_EQ(building->nextBlockIndex, 0);

    std::vector<int> reservedAfterStep;
    for (int f = 0; f < 6; ++f) {
        SteerTo(RingPoint(f * 3));
        Frame();
        // The frame that measured the wide carve was one without carving, so the carving steps
        // fall on frames 0, 2 and 4 of this loop.
        if (f % 2 == 0) reservedAfterStep.push_back(building->nextBlockIndex);
    }
    EXPECT_EQ(reservedAfterStep, (std::vector<int>{1, 2, 3}));

    // Each slot got its own throw of three blocks, 0.3 s apart, the real one first.
    Touch(false);
    // A throw's third block leaves 0.6 s after its first, and a block flies for 0.85 s. At this
    // point all nine have left and the earliest, thrown about 0.75 s ago, has not landed.
    Seconds(0.65f);
    EXPECT_EQ(SnowBlocksAlive(), 9);
    Seconds(1.f);
    EXPECT_EQ(SnowBlocksAlive(), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(SlotShown(i), i < 3) << "slot " << i;
}

TEST_F(CutterTest, UnloadingTheLevelMidThrowClearsBlocksAndCuttingState) {
    // Keeps the cutter, the managers and the UI alive through the scene change, so the cutting
    // state has to be cleared on them and cannot simply vanish with the level.
    for (const char* path : {"/Player", "/Game", "/UI", "/Tutorial"})
        world->DontDestroyOnLoad(world->FindByPath(path));
    Touch(true);
    for (int f = 0; f < 200 && building->nextBlockIndex < 2; ++f) {
        SteerTo(SweepPoint(f));
        Frame();
    }
    ASSERT_GE(building->nextBlockIndex, 1);
    Frames(2);
    ASSERT_GT(SnowBlocksAlive(), 0);
    ASSERT_GT(gm->activeBarrierSpeed, 0.f);

    world->LoadScene("Empty");
    // LoadScene only queues the change; this carries it out at once, so the checks below run
    // before any further frame.
    world->ApplyPendingSceneLoad();
    ASSERT_FALSE(world->failed()) << world->failure();
    // The island and building belonged to the unloaded level, so from here on the test uses only
    // objects that were kept.
    EXPECT_EQ(SnowBlocksAlive(), 0);
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
    EXPECT_EQ(gm->activeBarrierSpeed, 0.f);
    EXPECT_FALSE(particle->IsPlaying());

    // The throws still waiting make no more blocks, and carving in the new scene reaches nothing.
    Seconds(1.5f);
    // The wait of 1.5 s is well beyond the 0.6 s over which a throw releases its blocks. The
    // finger is still down, so the cutter goes on trying to carve meanwhile.
    EXPECT_EQ(SnowBlocksAlive(), 0);
    EXPECT_EQ(gm->activeBarrierSpeed, 0.f);
}

}  // namespace
}  // namespace floe::islands_test
