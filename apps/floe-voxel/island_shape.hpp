#pragma once
// Island shapes for the bake tool: procedural islands (the engine's recipe) joined together, with
// columns dug out of them or slabs added, for outlines a single round recipe cannot give
// (crescents, rings, long bars, twin islands). Lengths in grid units, in the island's plane
// (x, z); the baked grid is centred on the shape's origin.
#include <string>
#include <vector>

#include "engine/voxel/voxel.hpp"

namespace floe {

struct ShapePart {
    IslandRecipe recipe;
    glm::vec2 offset{0, 0};  // where the part's centre sits
};

// A column through the island (Dig) or a slab of the island's height (Add), seen from above.
struct ShapeCut {
    VoxelCarveMode mode = VoxelCarveMode::Dig;
    VoxelShape shape = VoxelShape::Sphere;  // Sphere: a round column; (Rounded)Box: a bar
    glm::vec2 at{0, 0};
    float radius = 1;      // the column's radius, or the rounded box's corner radius
    glm::vec2 size{1, 1};  // the box's sides along its own x and z
    float yawDegrees = 0;  // turns the box's +z towards +x
};

struct IslandShape {
    std::vector<ShapePart> parts;  // at least one; all share the first part's height
    std::vector<ShapeCut> cuts;    // applied in order, after the parts are joined
};

// Reads a recipe file: either the keys of one IslandRecipe ("footprintRadius", "height",
// "noiseAmplitude", "noiseSeed", "flatBottom"), or {"parts": [recipe + "offset": [x, z]],
// "cuts": [{"mode", "shape", "at", "radius", "size", "yaw"}]}. Returns an empty string, or the
// error naming the file and the key.
std::string ReadIslandShape(const std::string& path, IslandShape& shape);

// Builds the shape in a grid centred on its origin, with an empty border; an empty grid when a
// part's recipe is invalid or the shape does not fit.
VoxelGrid BuildIslandShape(const IslandShape& shape);

}  // namespace floe
