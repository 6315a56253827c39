#pragma once
// The reference the voxel extraction is measured against: a flying-edges extraction of a whole
// grid in one mesh. Rows of samples along x are classified once (an edge case per x-edge, and
// the first and last crossing of each row), so every later pass only visits the part of a row of
// cells where the surface can be; triangles and vertices are counted before anything is written,
// so the output is allocated once and each vertex is made once, on the cell that owns its edge.
// The same marching-cubes cases as the grid's mesher, so the triangle counts must agree.

#include <cstdint>
#include <vector>

#include "engine/voxel/voxel_grid.hpp"

namespace bench {

class FlyingEdges {
  public:
    struct Mesh {
        std::vector<glm::vec3> positions;  // grid units
        std::vector<glm::vec3> normals;    // unit, out of the snow
        std::vector<std::uint32_t> indices;
    };

    // Extracts the whole grid into `out` (reusing its memory and this object's).
    void Extract(const floe::VoxelGrid& grid, Mesh& out);

  private:
    struct Row {
        int xl = 0, xr = 0;  // x-edges [xl, xr) hold every crossing of the row
        std::uint32_t xCount = 0, yCount = 0, zCount = 0;  // crossings the row owns, per axis
        std::uint32_t xStart = 0, yStart = 0, zStart = 0;  // first vertex of each
        std::uint32_t triangles = 0, triangleStart = 0;    // of the cell row starting here
        int cellL = 0, cellR = 0;                          // cells of the cell row to visit
    };

    void ClassifyRows();
    void CountCellRow(int y, int z);
    void GenerateCellRow(int y, int z, Mesh& out);
    void MakeVertex(int x, int y, int z, int axis, std::uint32_t id, Mesh& out) const;
    std::size_t RowIndex(int y, int z) const { return std::size_t(y) + std::size_t(ny_) * z; }
    const std::uint8_t* EdgeCases(int y, int z) const {
        return edgeCases_.data() + RowIndex(y, z) * std::size_t(nx_ - 1);
    }
    bool Inside(int x, int y, int z) const { return samples_[Index(x, y, z)] < 0; }
    std::size_t Index(int x, int y, int z) const {
        return std::size_t(x) + std::size_t(nx_) * (std::size_t(y) + std::size_t(ny_) * z);
    }

    const std::int8_t* samples_ = nullptr;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    std::vector<std::uint8_t> edgeCases_;  // per row, per x-edge: bit 0 low end inside, bit 1 high
    std::vector<Row> rows_;
};

}  // namespace bench
