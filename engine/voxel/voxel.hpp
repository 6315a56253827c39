#pragma once
// What scene code includes: the voxel components with everything below them (grid, mesher,
// islands, file format). Code that needs only the grid includes voxel_grid.hpp and the headers
// beside it, which know nothing of the scene.

#include "engine/voxel/voxel_components.hpp"
#include "engine/voxel/voxel_file.hpp"
#include "engine/voxel/voxel_island.hpp"
#include "engine/voxel/voxel_mesher.hpp"
