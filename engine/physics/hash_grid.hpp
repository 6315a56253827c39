#pragma once

// Internal to engine/physics: the broadphase of colliders without a body that were moved or
// reshaped since they were added. Cells hashed by their integer coordinates, cheap to update. An
// entry is listed in every cell its bounds touch; entries spanning too many cells (a ground slab)
// sit in a short list that every query scans.

#include <cstdint>
#include <vector>

#include "engine/physics/shapes.hpp"

namespace floe::physics {

class HashGrid {
  public:
    explicit HashGrid(float cellSize);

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
    std::uint32_t Home(std::uint64_t key) const;      // first slot to probe
    std::uint32_t FindSlot(std::uint64_t key) const;  // slot or kNone
    std::uint32_t Find(std::uint64_t key) const;      // cell index or kNone
    std::uint32_t FindOrAdd(std::uint64_t key);
    void EraseSlot(std::uint32_t slot);  // the slot's cell must be empty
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
    std::vector<std::vector<std::uint32_t>> cells_;  // lists of live cells; the rest are free
    std::vector<std::uint32_t> freeCells_;
    std::size_t liveCells_ = 0;
};

template <class Visit>
void HashGrid::Query(const Aabb& bounds, Visit&& visit) {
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

}  // namespace floe::physics
