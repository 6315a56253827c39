#include <gtest/gtest.h>

#include "game/guidance/ScreenEdge.hpp"

using namespace floe;

namespace {

// A 1000 x 2000 screen with a margin of 100: the arrow's box is [100, 900] x [100, 1900].
EdgePlacement At(Vec2 p, bool behind = false) {
    return ScreenEdge::Place(p, behind, {0, 0}, {1000, 2000}, 100);
}

TEST(ScreenEdgeTest, InViewStaysOnThePoint) {
    EdgePlacement e = At({400, 700});
    EXPECT_TRUE(e.inView);
    EXPECT_EQ(e.position, Vec2(400, 700));
}

TEST(ScreenEdgeTest, OutOfViewMeetsTheNearestSideTurnedTowardsThePoint) {
    struct Case {
        Vec2 point;
        Vec2 position;
        float angle;  // clockwise from screen up
    };
    const Case cases[] = {
        {{3000, 1000}, {900, 1000}, 90},    // right
        {{500, -5000}, {500, 100}, 0},      // up
        {{500, 9000}, {500, 1900}, 180},    // down
        {{-500, 1000}, {100, 1000}, -90},   // left
        {{1300, 600}, {900, 800}, 63.43f},  // up and right: the side is met first
    };
    for (const Case& c : cases) {
        EdgePlacement e = At(c.point);
        EXPECT_FALSE(e.inView);
        EXPECT_NEAR(e.position.x, c.position.x, 1) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(e.position.y, c.position.y, 1) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(e.angleDegrees, c.angle, 0.5f) << c.point.x << "," << c.point.y;
    }
}

TEST(ScreenEdgeTest, BehindTheCameraFlipsTheDirectionAndIsNeverInView) {
    // A point behind projects mirrored through the centre: (600, 1000) behind lies to the left.
    EdgePlacement e = At({600, 1000}, true);
    EXPECT_FALSE(e.inView);
    EXPECT_NEAR(e.position.x, 100, 1);
    EXPECT_NEAR(e.angleDegrees, -90, 0.5f);
}

TEST(ScreenEdgeTest, DegenerateInputStaysOnScreen) {
    EdgePlacement nan = At({NAN, 5});
    EXPECT_EQ(nan.position, Vec2(500, 1000));
    // A margin wider than the screen collapses the box to its centre.
    EdgePlacement tight = ScreenEdge::Place({3000, 1000}, false, {0, 0}, {100, 100}, 500);
    EXPECT_EQ(tight.position, Vec2(50, 50));
}

}  // namespace
