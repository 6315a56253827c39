/*
 * Feeds raw touch events to the input system and checks what game code reads in each frame.
 * Injected events wait until BeginFrame, which merges them into one touch per finger with a single
 * phase; an event that does not fit that phase is held for the next frame. Input is static and
 * shared by all tests here, so the fixture resets it before and after each one.
 */
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace floe;

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Reset also resets the installed router, so the router is taken out first and this reset
        // concerns Input alone.
        Input::SetTouchRouter(nullptr);
        Input::Reset();
    }
    void TearDown() override { Input::Reset(); }
    // What a component sees in the next frame.
    void Frame() {
        // Must come before the world's frame, so that components see this frame's touches and not
        // the last one's.
        Input::BeginFrame(world);
        world.Frame(1 / 60.f);
    }
    World world;
};

TEST_F(InputTest, QuickTapBetweenFramesStillReadsBeganThenEnded) {
    // Three events before one frame: the move is folded into the Began, which reports position
    // (12, 22) but keeps (10, 20) as its start. The end waits a frame, so code polling once per
    // frame cannot miss the tap.
    Input::InjectTouch(3, TouchPhase::Began, {10, 20});
    Input::InjectTouch(3, TouchPhase::Moved, {12, 22});
    Input::InjectTouch(3, TouchPhase::Ended, {14, 24});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(Input::touches()[0].position, Vec2(12, 22));
    EXPECT_EQ(Input::touches()[0].startPosition, Vec2(10, 20));
    EXPECT_TRUE(Input::GetPointerHeld());
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Ended);
    EXPECT_EQ(Input::touches()[0].position, Vec2(14, 24));
    EXPECT_FALSE(Input::GetPointerHeld());
    EXPECT_EQ(Input::pointerPosition(), Vec2(14, 24));
    // An ended touch stays listed for one frame and is then dropped.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, PhasesAndDeltasAcrossFrames) {
    Input::InjectTouch(1, TouchPhase::Began, {100, 100});
    Frame();
    Input::InjectTouch(1, TouchPhase::Moved, {110, 100});
    // Both moves land in one frame, and the delta is measured from the previous frame's position:
    // (130, 90) - (100, 100) = (30, -10).
    Input::InjectTouch(1, TouchPhase::Moved, {130, 90});
    Frame();
    const Touch* t = Input::FindTouch(1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->phase, TouchPhase::Moved);
    EXPECT_EQ(t->deltaPosition, Vec2(30, -10));
    // With no event for the finger, the touch stays listed as Stationary and its delta returns to
    // zero.
    Frame();
    t = Input::FindTouch(1);
    EXPECT_EQ(t->phase, TouchPhase::Stationary);
    EXPECT_EQ(t->deltaPosition, Vec2(0, 0));
    EXPECT_TRUE(Input::GetPointerHeld());
    Input::InjectTouch(1, TouchPhase::Canceled, {130, 90});
    Frame();
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::GetPointerHeld());
}

TEST_F(InputTest, PrimaryPointerCountsEveryFingerAndFollowsTheOldest) {
    // The ids fall while the landing order rises, so picking the lowest id instead of the oldest
    // finger would fail here.
    Input::InjectTouch(7, TouchPhase::Began, {50, 60});
    Frame();
    Input::InjectTouch(2, TouchPhase::Began, {500, 600});
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::worldTouchCount(), 2);
    EXPECT_EQ(Input::pointerPosition(), Vec2(50, 60));
    Input::InjectTouch(7, TouchPhase::Ended, {55, 65});
    Frame();
    EXPECT_TRUE(Input::GetPointerHeld());  // the second finger is still down
    // The pointer passes to the second finger in the same frame in which the first one lifts.
    EXPECT_EQ(Input::pointerPosition(), Vec2(500, 600));
    Input::InjectTouch(2, TouchPhase::Ended, {510, 610});
    Frame();
    EXPECT_FALSE(Input::GetPointerHeld());
}

TEST_F(InputTest, BadEventsAreIgnoredWithoutHarm) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Input::InjectTouch(4, TouchPhase::Moved, {1, 1});    // never began
    Input::InjectTouch(5, TouchPhase::Ended, {1, 1});    // never began
    // One NaN coordinate is enough to reject the whole event.
    Input::InjectTouch(6, TouchPhase::Began, {nan, 3});  // not a position
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    // A second Began of a finger already down moves it instead of doubling it.
    Input::InjectTouch(1, TouchPhase::Began, {10, 10});
    Frame();
    Input::InjectTouch(1, TouchPhase::Began, {20, 10});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(Input::touches()[0].position, Vec2(20, 10));
    // The same id lifted and landed again between two frames: the new landing waits a frame.
    Input::InjectTouch(1, TouchPhase::Ended, {20, 10});
    // Unlike the repeated Began above, this one follows an Ended, so it is a new touch and not a
    // move.
    Input::InjectTouch(1, TouchPhase::Began, {300, 300});
    Frame();
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Began);
    EXPECT_EQ(Input::FindTouch(1)->position, Vec2(300, 300));
}

TEST_F(InputTest, ScreenSizeAndSafeArea) {
    EXPECT_EQ(Input::screenSize(), Vec2(1080, 1920));  // headless default
    Input::SetScreenSize({1170, 2532}, {0, 141}, {0, 102});
    EXPECT_EQ(Input::safeAreaMin(), Vec2(0, 141));
    // The second pair of insets is taken off the screen size: 2532 - 102 = 2430.
    EXPECT_EQ(Input::safeAreaMax(), Vec2(1170, 2430));
    // The insets are applied to the old size: -3 becomes 0 and 1170 - 4 gives 1166, while 2532 -
    // 5000 falls below the minimum and is raised to 10, leaving an area of no height.
    Input::SetScreenSize({0, -5}, {-3, 10}, {4, 5000});  // bad size kept out, insets clamped
    EXPECT_EQ(Input::screenSize(), Vec2(1170, 2532));
    EXPECT_EQ(Input::safeAreaMin(), Vec2(0, 10));
    EXPECT_EQ(Input::safeAreaMax(), Vec2(1166, 10));  // never inverted
}

// A router sees every touch once per frame and can mark the ones the UI takes.
TEST_F(InputTest, RouterDecidesWhichTouchesAreWorldTouches) {
    struct LeftHalfIsUi : TouchRouter {
        int routed = 0;
        bool reset = false;
        void Route(World&, std::vector<Touch>& touches) override {
            ++routed;
            // Claims a touch only in the frame it begins, so a later move across x = 540 changes
            // nothing.
            for (Touch& t : touches)
                if (t.phase == TouchPhase::Began && t.position.x < 540) t.overUi = true;
        }
        void Reset() override { reset = true; }
    } router;
    Input::SetTouchRouter(&router);
    Input::InjectTouch(1, TouchPhase::Began, {100, 100});
    Input::InjectTouch(2, TouchPhase::Began, {900, 100});
    Frame();
    Input::InjectTouch(1, TouchPhase::Moved, {900, 900});  // ownership stays with where it began
    Frame();
    EXPECT_EQ(router.routed, 2);
    EXPECT_TRUE(Input::FindTouch(1)->overUi);
    EXPECT_FALSE(Input::FindTouch(2)->overUi);
    EXPECT_EQ(Input::worldTouchCount(), 1);
    // Finger 2 is a world touch that is still down.
    EXPECT_TRUE(Input::GetPointerHeld());
    Input::Reset();
    EXPECT_TRUE(router.reset);
    // The router is a local of this test and TearDown resets Input again, so it has to be removed
    // before it goes out of scope.
    Input::SetTouchRouter(nullptr);
}

}  // namespace
