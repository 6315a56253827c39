#pragma once
// Where the bot can drive and how it gets there. The sled only moves while there is ground just
// ahead of it and slides along buildings, so a straight line towards a goal can end at a shore or
// in a corner behind a building. The bot plans on a grid of cells instead: a cell is open when
// the sled fits there with ground all around it, and the way is the shortest chain of open cells,
// pulled straight where the grid allows.
#include <cstdint>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// The grid: cell (i, j) covers the square of side cellMeters whose centre is
// origin + (i + 0.5, j + 0.5) * cellMeters on the ground plane (x, z).
struct WalkGrid {
    Vec2 origin{0, 0};
    float cellMeters = 1;
    int width = 0, depth = 0;
    std::vector<std::uint8_t> open;  // width * depth, row by row along x

    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < width && j < depth; }
    bool Open(int i, int j) const { return Inside(i, j) && open[size_t(j) * width + i] != 0; }
    glm::ivec2 CellOf(Vec2 p) const;
    Vec2 CentreOf(glm::ivec2 cell) const;
    // True when the segment from a to b crosses open cells only.
    bool Clear(Vec2 a, Vec2 b) const;
};

// The way from `from` to `to`: points to drive through, the last one `to` itself. Starts and
// ends on the open cells nearest to the two points; empty when no open cell links them.
std::vector<Vec2> FindWay(const WalkGrid& grid, Vec2 from, Vec2 to);

// The grid of the loaded scene over its ground colliders: a cell is open when there is ground
// under its centre and `aheadMeters` away in eight directions, and no solid collider (other than
// the ground and bodies) within `clearanceMeters` of it.
WalkGrid ScanWalkGrid(World& world, float cellMeters, float aheadMeters, float clearanceMeters);

// A number that changes when the scene's solid colliders or ground change (a building put up,
// new ground opened), to know when to scan again.
std::uint64_t WalkGridStamp(World& world);

}  // namespace floe
