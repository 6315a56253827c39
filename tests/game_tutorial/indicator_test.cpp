/*
 * Checks a pointer arrow that shows while its target is far enough away on the ground plane and
 * turns towards it. SetUp builds the holder, arrow and target by hand in a fresh world. The tests
 * move the target, run frames of 1/60 s and then read the arrow's active flag, heading, scale and
 * tween state, so a new target position counts only once a frame has run.
 */
#include "game/tutorial/Indicator.hpp"

#include "engine/tween/tween.hpp"
#include "tests/game_fixture/game_fixture.hpp"

using namespace floe;

namespace {

class IndicatorTest : public gametest::GameFixture {
  protected:
    IndicatorTest() : GameFixture("game_tutorial") {}
    void SetUp() override {
        GameFixture::SetUp();
        NewWorld();
        GameObject* holder = world->CreateGameObject("Pointer");
        // Kept inactive until the fields below are filled in, so the indicator first becomes
        // active with its distance, arrow and target in place.
        holder->SetActive(false);
        arrow = world->CreateGameObject("Arrow", &holder->transform());
        arrow->SetActive(false);
        target = world->CreateGameObject("Target");
        indicator = holder->AddComponent<Indicator>();
        indicator->distanceToHide = 3;
        indicator->indicatorObj = Ref<GameObject>(arrow);
        indicator->target = Ref<Transform>(&target->transform());
        holder->SetActive(true);
    }
    void Frame() { world->Frame(1 / 60.f); }

    Indicator* indicator = nullptr;
    GameObject* arrow = nullptr;
    GameObject* target = nullptr;
};

TEST_F(IndicatorTest, ShownOnlyBeyondTheHorizontalDistance) {
    // The cases share one indicator, so the last one also hides an arrow that is showing. {2.5, 9,
    // 2.5} is shown because its horizontal length is about 3.54, although neither axis alone
    // reaches 3.
    struct Case {
        Vec3 targetPosition;
        bool shown;
    } cases[] = {
        {{3, 0, 0}, false},                         // exactly distanceToHide: hidden
        {{0, 0, -3}, false},  {{0, 40, 3}, false},  // height never counts
        {{0, -40, 0}, false}, {{3.01f, 0, 0}, true}, {{2.5f, 9, 2.5f}, true}, {{0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.targetPosition.x << "," << c.targetPosition.y << ","
                                        << c.targetPosition.z);
        target->transform().SetPosition(c.targetPosition);
        Frame();
        EXPECT_EQ(arrow->activeSelf(), c.shown);
    }
}

TEST_F(IndicatorTest, TurnsTowardsTheTargetAndPunchesWhenShownAgain) {
    target->transform().SetPosition({10, 0, 0});
    Frame();
    ASSERT_TRUE(arrow->activeSelf());
    EXPECT_TRUE(Tween::IsTweening(arrow->transform()));
    Vec3 f = arrow->transform().forward();
    EXPECT_NEAR(f.x, 1, 1e-4);
    EXPECT_NEAR(f.z, 0, 1e-4);

    target->transform().SetPosition({0, 0, -10});  // moves while shown: turns, no new punch needed
    Frame();
    EXPECT_NEAR(arrow->transform().forward().z, -1, 1e-4);

    // 40 frames are about 0.67 s.
    for (int i = 0; i < 40; ++i) Frame();  // the punch is over and gave the scale back
    EXPECT_FALSE(Tween::IsTweening(arrow->transform()));
    EXPECT_TRUE(ApproxEqual(arrow->transform().localScale(), {1, 1, 1}));

    target->transform().SetPosition({1, 0, 0});
    Frame();
    EXPECT_FALSE(arrow->activeSelf());
    target->transform().SetPosition({0, 0, 8});
    Frame();
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_TRUE(Tween::IsTweening(arrow->transform()));
}

TEST_F(IndicatorTest, HidingMidPunchNeverLeavesThePointerGrown) {
    // A player circling the hide distance: shown and hidden again every few frames, for a while.
    for (int i = 0; i < 300; ++i) {
        // Three frames at distance 10, then three at distance 1: 50 rounds, each hiding the arrow
        // 0.05 s after it appeared. A punch that took a half-grown scale as its rest scale would
        // add up here.
        target->transform().SetPosition(i % 6 < 3 ? Vec3(10, 0, 0) : Vec3(1, 0, 0));
        Frame();
    }
    // The loop ends on a hidden frame (299 % 6 is 5), so this shows the arrow once more and the
    // last punch can run out.
    target->transform().SetPosition({10, 0, 0});
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_TRUE(ApproxEqual(arrow->transform().localScale(), {1, 1, 1}));
}

TEST_F(IndicatorTest, AnEmptyOrDestroyedTargetHidesThePointer) {
    target->transform().SetPosition({10, 0, 0});
    Frame();
    ASSERT_TRUE(arrow->activeSelf());
    // The raw target pointer must not be used after this; the indicator still holds its reference,
    // which the next frame has to treat as empty.
    world->DestroyImmediate(target);
    Frame();
    EXPECT_FALSE(arrow->activeSelf());
    indicator->target.Reset();
    Frame();
    EXPECT_FALSE(arrow->activeSelf());
}

}  // namespace
