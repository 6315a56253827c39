#pragma once
// The mesher: marching cubes over one chunk of a grid. GLM and the standard library only.

#include <cstdint>
#include <vector>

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

// The sign bits of a whole grid, row by row, read from the samples in one sweep: what a full
// extraction takes its chunks' signs from, instead of reading every chunk's samples and the
// layer it shares with each neighbour.
class GridSigns {
  public:
    explicit GridSigns(const VoxelGrid& grid);
    // Same as BuildChunkSigns for that chunk.
    void ChunkSignsOf(glm::ivec3 chunk, ChunkSigns& signs) const;
    // Which chunks of the row of chunks (cy, cz) along x hold some surface (the test of
    // ChunkSigns::mixed for all of them at once): bit cx of `mixed`.
    void MixedChunks(int cy, int cz, std::vector<std::uint64_t>& mixed) const;

  private:
    glm::ivec3 counts_{0};
    int wordsPerRow_ = 0;              // one more than the samples need, so reads may overrun
    std::vector<std::uint64_t> bits_;  // bit x of row (y, z): sample (x, y, z) is inside
};

// Samples whose values shape this chunk's triangles: the two ends of every edge that crosses
// the surface and their six neighbours (the gradient). Bit x + 1 of rows[z + 1][y + 1] stands
// for chunk sample (x, y, z), so the ring around the chunk fits.
struct ChunkReach {
    std::uint32_t rows[kRingSamples][kRingSamples];
};
void BuildChunkReach(const ChunkSigns& signs, ChunkReach& reach);

// Extracts the chunk whose signs were just built; `out` is cleared first. `boundsMin` and
// `boundsMax`, when given, receive the box around the vertices (untouched when there are none).
void MeshChunk(const VoxelGrid& grid, const ChunkSigns& signs, VoxelMesh& out,
               glm::vec3* boundsMin = nullptr, glm::vec3* boundsMax = nullptr);

}  // namespace floe::voxel_detail
