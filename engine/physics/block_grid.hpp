#pragma once

// Internal to engine/physics: a dense block of cells over a set of bounds, stored as one array
// of (bounds, id) per cell in a single allocation and rebuilt as a whole. It holds the colliders
// that never move (rebuilt when that set changes) and the bodies' reach boxes (rebuilt every
// step). An entry is listed in every cell its bounds touch; entries spanning too many cells (a
// ground slab) and entries with non-finite bounds sit in a short list that every query scans.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/shapes.hpp"

namespace floe::physics {

class BlockGrid {
  public:
    struct Entry {
        Aabb bounds;
        std::uint32_t id;
    };

    // Replaces the contents. The cells start at `cellSize` and grow while the block would need
    // more than max(minCells, cellsPerEntry * entries) cells, so building stays linear in the
    // number of entries however far apart they are. Reuses its memory.
    void Build(const std::vector<Entry>& entries, float cellSize, double minCells,
               double cellsPerEntry);

    // Calls visit(id) once for each entry whose bounds overlap `bounds`.
    template <class Visit>
    void Query(const Aabb& bounds, Visit&& visit);

  private:
    static constexpr int kMaxCellsPerEntry = 64;
    bool CellRange(const Aabb& bounds, int lo[3], int hi[3]) const;
    std::size_t CellIndex(int x, int y, int z) const {
        return (std::size_t(x) * std::size_t(count_[1]) + std::size_t(y)) * std::size_t(count_[2]) +
               std::size_t(z);
    }

    glm::vec3 origin_{0.0f};
    float invCell_ = 1.0f;
    int count_[3] = {0, 0, 0};
    std::vector<std::uint32_t> cellStart_;  // count + 1 offsets into entries_
    std::vector<Entry> entries_;
    std::vector<Entry> large_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    // Scratch of Build.
    std::vector<std::uint32_t> entryCells_;  // per gridded entry: cell range, or kLarge
    std::vector<std::uint32_t> fill_;
};

template <class Visit>
void BlockGrid::Query(const Aabb& q, Visit&& visit) {
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    auto overlap = [&q](const Aabb& b) {
        return b.min.x <= q.max.x && b.max.x >= q.min.x && b.min.y <= q.max.y &&
               b.max.y >= q.min.y && b.min.z <= q.max.z && b.max.z >= q.min.z;
    };
    int lo[3], hi[3];
    if (CellRange(q, lo, hi)) {
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y) {
                std::size_t row = CellIndex(x, y, 0);
                for (std::size_t c = row + lo[2]; c <= row + hi[2]; ++c)
                    for (std::uint32_t e = cellStart_[c], end = cellStart_[c + 1]; e < end; ++e) {
                        const Entry& entry = entries_[e];
                        if (!overlap(entry.bounds) || stamps_[entry.id] == stamp_) continue;
                        stamps_[entry.id] = stamp_;
                        visit(entry.id);
                    }
            }
    }
    for (const Entry& entry : large_)
        if (overlap(entry.bounds)) visit(entry.id);
}

}  // namespace floe::physics
