#pragma once

// Internal to engine/physics: the broadphase, in two parts.
//
// StaticGrid holds the colliders that never move: a dense block of cells over their bounds,
// stored as one array of (bounds, id) per cell in a single allocation, rebuilt when that set
// changes. SpatialGrid holds everything that moves: cells hashed by their integer coordinates,
// cheap to update. In both, an entry is listed in every cell its bounds touch, and entries
// spanning too many cells (a ground slab) sit in a short list that every query scans.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/physics/shapes.hpp"

namespace floe::physics {

class SpatialGrid {
  public:
    explicit SpatialGrid(float cellSize);

    void Insert(std::uint32_t id, const Aabb& bounds);
    void Remove(std::uint32_t id);
    // Cheap when the bounds stay within the same cells.
    void Update(std::uint32_t id, const Aabb& bounds);
    bool Contains(std::uint32_t id) const { return id < ranges_.size() && ranges_[id].present; }

    // Calls visit(id) once for each entry listed in a cell that `bounds` touches (a superset of
    // the entries whose bounds overlap; the caller tests bounds).
    template <class Visit>
    void Query(const Aabb& bounds, Visit&& visit);

  private:
    struct Range {
        std::int32_t lo[3] = {0, 0, 0};
        std::int32_t hi[3] = {0, 0, 0};
        bool present = false;
        bool large = false;
    };

    Range RangeOf(const Aabb& bounds) const;
    static std::uint64_t Key(std::int32_t x, std::int32_t y, std::int32_t z);
    std::uint32_t Find(std::uint64_t key) const;  // cell index or kNone
    std::uint32_t FindOrAdd(std::uint64_t key);
    void Rehash(std::size_t capacity);
    std::uint32_t NextStamp();

    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static constexpr std::uint64_t kEmptyKey = ~std::uint64_t{0};
    static constexpr std::int64_t kMaxCellsPerEntry = 64;

    float invCell_;
    std::vector<Range> ranges_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
    std::vector<std::uint32_t> large_;
    std::vector<std::uint32_t>
        present_;  // every entry, for queries wider than the grid is useful for
    std::vector<std::uint32_t> presentSlot_;
    std::vector<std::uint64_t> slotKeys_;
    std::vector<std::uint32_t> slotCells_;
    std::uint32_t slotMask_ = 0;
    int slotShift_ = 64;
    std::vector<std::vector<std::uint32_t>> cells_;
};

template <class Visit>
void SpatialGrid::Query(const Aabb& bounds, Visit&& visit) {
    const std::uint32_t stamp = NextStamp();
    Range r = RangeOf(bounds);
    std::int64_t count =
        std::int64_t(r.hi[0] - r.lo[0] + 1) * (r.hi[1] - r.lo[1] + 1) * (r.hi[2] - r.lo[2] + 1);
    if (count > std::int64_t(present_.size()) + 64) {
        for (std::uint32_t id : present_) visit(id);
        return;
    }
    for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                std::uint32_t cell = Find(Key(x, y, z));
                if (cell == kNone) continue;
                for (std::uint32_t id : cells_[cell]) {
                    if (stamps_[id] == stamp) continue;
                    stamps_[id] = stamp;
                    visit(id);
                }
            }
    for (std::uint32_t id : large_) visit(id);
}

class StaticGrid {
  public:
    struct Entry {
        Aabb bounds;
        std::uint32_t id;
    };

    // Replaces the contents. The cells start at `cellSize` and grow when the bounds are so spread
    // out that the block would need far more cells than there are entries.
    void Build(const std::vector<Entry>& entries, float cellSize);

    // Calls visit(id) once for each entry whose bounds overlap `bounds`.
    template <class Visit>
    void Query(const Aabb& bounds, Visit&& visit);

  private:
    static constexpr int kMaxCellsPerEntry = 64;
    bool CellRange(const Aabb& bounds, int lo[3], int hi[3]) const;

    glm::vec3 origin_{0.0f};
    float invCell_ = 1.0f;
    int count_[3] = {0, 0, 0};
    std::vector<std::uint32_t> cellStart_;  // count + 1 offsets into entries_
    std::vector<Entry> entries_;
    std::vector<Entry> large_;
    std::vector<std::uint32_t> stamps_;
    std::uint32_t stamp_ = 0;
};

template <class Visit>
void StaticGrid::Query(const Aabb& q, Visit&& visit) {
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
                std::size_t row = (std::size_t(x) * count_[1] + y) * count_[2];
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
