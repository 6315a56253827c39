/*
 * Builds a dense grid over a set of boxes as flat arrays, so a lookup becomes a cell range and a
 * read of consecutive entries. Build fits the block to the finite bounds, enlarges the cells until
 * their number is affordable, then counts and places the entries cell by cell. Build and Query
 * both go through CellRange, so stored boxes and query boxes are cut into cells by the same
 * arithmetic.
 */
#include "engine/physics/block_grid.hpp"

#include <cmath>
#include <limits>

namespace floe::physics {
namespace {

constexpr std::uint32_t kLarge = 0xFFFFFFFFu;

bool FiniteBounds(const Aabb& b) {
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(b.min[k]) || !std::isfinite(b.max[k])) return false;
    return true;
}

}  // namespace

// Clips a box to the block and gives inclusive cell indices, or false when it misses. With origin
// 0, cells of 4 and a count of 3, the span 5 to 9 scales to 1.25 and 2.25, so cells 1 to 2.
// Comparing as floats before casting keeps huge coordinates from overflowing an int.
bool BlockGrid::CellRange(const Aabb& b, int lo[3], int hi[3]) const {
    for (int k = 0; k < 3; ++k) {
        if (count_[k] == 0) return false;
        float a = (b.min[k] - origin_[k]) * invCell_, c = (b.max[k] - origin_[k]) * invCell_;
        if (!(c >= 0.0f) || !(a < float(count_[k]))) return false;  // outside, or NaN
        lo[k] = a > 0.0f ? int(a) : 0;
        hi[k] = c < float(count_[k] - 1) ? int(c) : count_[k] - 1;
    }
    return true;
}

void BlockGrid::Build(const std::vector<Entry>& entries, float cellSize, double minCells,
                      double cellsPerEntry) {
    entries_.clear();
    large_.clear();
    for (int k = 0; k < 3; ++k) count_[k] = 0;
    std::uint32_t maxId = 0;
    Aabb all{glm::vec3(std::numeric_limits<float>::max()),
             glm::vec3(-std::numeric_limits<float>::max())};
    std::size_t gridded = 0;
    for (const Entry& e : entries) {
        maxId = std::max(maxId, e.id);
        if (!FiniteBounds(e.bounds)) continue;
        ++gridded;
        all.min = glm::min(all.min, e.bounds.min);
        all.max = glm::max(all.max, e.bounds.max);
    }
    // Ids index this array directly, so its size follows the highest id. Old stamps may stay
    // because Query advances stamp_ before comparing.
    if (stamps_.size() < std::size_t(maxId) + 1) stamps_.resize(std::size_t(maxId) + 1, 0u);
    if (gridded > 0) {
        if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 4.0f;
        const double limit = std::max(minCells, cellsPerEntry * double(gridded));
        // Extents of 100 per axis with cells of 4 need 26 * 26 * 26 = 17576 cells; under a limit
        // of 1000 the size goes to 8 (2197), then 16 (343) and stops. The product never drops
        // below 1, so the limit must be at least 1.
        while (true) {
            double cells = 1.0;
            for (int k = 0; k < 3; ++k)
                cells *= std::floor(double(all.max[k] - all.min[k]) / cellSize) + 1.0;
            if (cells <= limit) break;
            cellSize *= 2.0f;
        }
        origin_ = all.min;
        invCell_ = 1.0f / cellSize;
        for (int k = 0; k < 3; ++k)
            count_[k] = int(std::floor(double(all.max[k] - all.min[k]) / cellSize)) + 1;
    }
    const std::size_t cellCount = std::size_t(count_[0]) * count_[1] * count_[2];

    // Two passes: count per cell, then place, so every cell's entries are contiguous. The first
    // pass keeps each entry's cell range (six coordinates) for the second.
    cellStart_.assign(cellCount + 1, 0u);
    entryCells_.clear();
    for (const Entry& e : entries) {
        int lo[3], hi[3];
        // Starts above the limit so that an entry without a usable range goes to large_.
        long long span = kMaxCellsPerEntry + 1;
        if (FiniteBounds(e.bounds) && CellRange(e.bounds, lo, hi))
            span = (long long)(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        if (span > kMaxCellsPerEntry) {
            large_.push_back(e);
            entryCells_.push_back(kLarge);
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            entryCells_.push_back(std::uint32_t(lo[k]));
            entryCells_.push_back(std::uint32_t(hi[k]));
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z) ++cellStart_[CellIndex(x, y, z) + 1];
    }
    // Per-cell counts 2, 0, 3 are stored shifted as 0, 2, 0, 3 and become the offsets 0, 2, 2, 5.
    for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cellCount]);
    fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
    const std::uint32_t* range = entryCells_.data();
    // Must visit the entries in the first pass's order, since range advances by one slot for a
    // large entry and six for a gridded one.
    for (const Entry& e : entries) {
        if (*range == kLarge) {
            ++range;
            continue;
        }
        const int x0 = int(range[0]), x1 = int(range[1]), y0 = int(range[2]), y1 = int(range[3]),
                  z0 = int(range[4]), z1 = int(range[5]);
        range += 6;
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y)
                for (int z = z0; z <= z1; ++z) entries_[fill_[CellIndex(x, y, z)]++] = e;
    }
}

}  // namespace floe::physics
