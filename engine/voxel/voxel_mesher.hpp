#pragma once
// The mesher: marching cubes over one chunk of a grid. GLM and the standard library only.

#include <cstdint>

#include "engine/voxel/voxel_grid.hpp"

namespace floe {

// Builds the mesh of one chunk from the grid's current samples (no state is kept). Used by the
// grid; also handy for checks that compare against a fresh extraction. Chunks outside the grid
// give an empty mesh.
VoxelMesh ExtractChunkMesh(const VoxelGrid& grid, glm::ivec3 chunk);

}  // namespace floe

// Shared by the grid's full extraction and its carve.
namespace floe::voxel_detail {

inline constexpr int kChunkSamples = kVoxelChunkCells + 1;  // samples a chunk's cells span
inline constexpr int kRingSamples = kVoxelChunkCells + 3;   // plus one on each side for gradients

// Which samples of a chunk are inside snow: bit x of rows[z][y] is set when sample
// (origin.x + x, origin.y + y, origin.z + z) is negative.
struct ChunkSigns {
    glm::ivec3 origin{0};  // first sample of the chunk
    glm::ivec3 cells{0};   // cells per axis (kVoxelChunkCells, fewer at the grid's far faces)
    std::uint32_t rows[kChunkSamples][kChunkSamples];
    bool mixed = false;  // some cell has corners both inside and outside
};

void BuildChunkSigns(const VoxelGrid& grid, glm::ivec3 chunk, ChunkSigns& signs);

// Samples whose values shape this chunk's triangles: the two ends of every edge that crosses
// the surface and their six neighbours (the gradient). Bit x + 1 of rows[z + 1][y + 1] stands
// for chunk sample (x, y, z), so the ring around the chunk fits.
struct ChunkReach {
    std::uint32_t rows[kRingSamples][kRingSamples];
};
void BuildChunkReach(const ChunkSigns& signs, ChunkReach& reach);

// Extracts the chunk whose signs were just built; `out` is cleared first.
void MeshChunk(const VoxelGrid& grid, const ChunkSigns& signs, VoxelMesh& out);

}  // namespace floe::voxel_detail
