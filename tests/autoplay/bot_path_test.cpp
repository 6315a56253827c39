// The bot's way across a grid: around a wall through its one gap, never through a closed cell,
// pulled straight where nothing is in the way, and nothing when the goal is walled off.
#include "apps/floe/bot_path.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace floe;

namespace {

// Rows from z = 0 upwards; '#' is closed.
WalkGrid GridOf(const std::vector<std::string>& rows) {
    WalkGrid g;
    g.origin = {0, 0};
    g.cellMeters = 1;
    g.width = static_cast<int>(rows[0].size());
    g.depth = static_cast<int>(rows.size());
    for (const std::string& row : rows)
        for (char c : row) g.open.push_back(c == '#' ? 0 : 1);
    return g;
}

// Every stretch of the way crosses open cells only.
void ExpectClear(const WalkGrid& g, Vec2 from, const std::vector<Vec2>& way) {
    Vec2 at = from;
    for (Vec2 p : way) {
        EXPECT_TRUE(g.Clear(at, p)) << at.x << "," << at.y << " -> " << p.x << "," << p.y;
        at = p;
    }
}

TEST(BotPath, GoesRoundAWallThroughItsGapAndStraightElsewhere) {
    WalkGrid g = GridOf({
        "..........",
        "..........",
        "#######.##",
        "..........",
        "..........",
    });
    Vec2 from(1.5f, 0.5f), to(1.5f, 4.5f);
    std::vector<Vec2> way = FindWay(g, from, to);
    ASSERT_GE(way.size(), 2u);
    EXPECT_EQ(way.back(), to);
    ExpectClear(g, from, way);
    // The way passes the gap at x = 7.
    bool throughGap = false;
    for (size_t i = 0; i + 1 < way.size(); ++i) throughGap = throughGap || way[i].x > 6.5f;
    EXPECT_TRUE(throughGap);

    // Open ground all the way: one straight stretch.
    std::vector<Vec2> straight = FindWay(g, {0.5f, 0.5f}, {9.5f, 1.5f});
    EXPECT_EQ(straight, std::vector<Vec2>{Vec2(9.5f, 1.5f)});
}

TEST(BotPath, StartsAndEndsOnTheNearestOpenCellAndGivesUpOnAWalledGoal) {
    WalkGrid g = GridOf({
        ".....#...",
        ".....#.#.",
        ".....#...",
    });
    // A start inside a closed cell (the sled against a building) still finds its way.
    std::vector<Vec2> way = FindWay(g, {5.5f, 0.5f}, {0.5f, 2.5f});
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(way.back(), Vec2(0.5f, 2.5f));
    // Nothing links the two sides of the wall.
    EXPECT_TRUE(FindWay(g, {0.5f, 0.5f}, {8.5f, 0.5f}).empty());
    // A line across a closed cell is not clear.
    EXPECT_FALSE(g.Clear({6.5f, 0.5f}, {8.5f, 2.5f}));
}

}  // namespace
