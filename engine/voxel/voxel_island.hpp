#pragma once
// Procedural islands: the first content of a voxel grid, from a few numbers.

#include <cstdint>
#include <string>

#include "engine/voxel/voxel_grid.hpp"

namespace floe {

// An island: a rounded outline of `footprintRadius` around the grid's vertical axis, a top
// `height` above its bottom, both pushed in and out by smooth noise of `noiseAmplitude` (seeded
// by `noiseSeed`). With flatBottom the underside is a flat plane; otherwise a dome as deep as the
// island is high. All lengths in grid units.
struct IslandRecipe {
    float footprintRadius = 24;
    float height = 8;
    float noiseAmplitude = 2;
    std::uint32_t noiseSeed = 1;
    bool flatBottom = true;
};

// Checks a recipe: finite values, radius and height in [1, 500], amplitude in [0, radius / 2).
// Returns an empty string when it is fine, or what is wrong.
std::string ValidateIslandRecipe(const IslandRecipe& recipe);
// Builds the island in a grid just big enough for it, with an empty border. A recipe that fails
// validation gives an empty grid.
VoxelGrid BuildIsland(const IslandRecipe& recipe);

}  // namespace floe
