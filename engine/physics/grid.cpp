/*
 * Sorts axis-aligned boxes into uniform cells so that a search can look at nearby entries only.
 * SpatialGrid serves boxes that come, go and move: Insert turns bounds into a range of cells found
 * through a hash table, Remove walks that stored range to undo it, and Update skips both when the
 * range is unchanged. StaticGrid is built in one go into a dense array of cells. In both, boxes
 * covering too many cells go to large_ instead. Ids index the per-id arrays directly, so a high id
 * costs memory.
 */
#include "engine/physics/grid.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace floe::physics {
namespace {

// Coordinates are clamped into 21 bits each so that far-off or non-finite bounds cannot overflow
// the key; such entries merely share edge cells.
constexpr float kMaxCoord = float((1 << 20) - 1);

std::int32_t CellCoord(float v, float invCell) {
    float c = v * invCell;
    if (!(c > -kMaxCoord)) c = -kMaxCoord;  // also catches NaN
    if (!(c < kMaxCoord)) c = kMaxCoord;
    // Floor by hand: without SSE4.1 std::floor is a library call, and this runs per query.
    std::int32_t i = std::int32_t(c);
    // Conversion truncates towards zero, so negative fractions need one less: with invCell 0.25, v
    // = -0.5 gives c = -0.125, i = 0 and a result of -1.
    return i - (c < float(i) ? 1 : 0);
}

}  // namespace

SpatialGrid::SpatialGrid(float cellSize) {
    if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 4.0f;
    invCell_ = 1.0f / cellSize;
    Rehash(1024);
}

// Each axis keeps its low 21 bits in two's complement, so -1 is stored as 2097151. Clamped
// coordinates fit in that, so different cells get different keys.
std::uint64_t SpatialGrid::Key(std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::uint64_t mask = (1u << 21) - 1;
    return ((std::uint64_t(std::uint32_t(x)) & mask) << 42) |
           ((std::uint64_t(std::uint32_t(y)) & mask) << 21) |
           (std::uint64_t(std::uint32_t(z)) & mask);
}

SpatialGrid::Range SpatialGrid::RangeOf(const Aabb& b) const {
    Range r;
    for (int k = 0; k < 3; ++k) {
        r.lo[k] = CellCoord(b.min[k], invCell_);
        // Keeps hi at or above lo, so an inverted box still covers at least one cell.
        r.hi[k] = std::max(r.lo[k], CellCoord(b.max[k], invCell_));
    }
    return r;
}

// The top bits of the product pick the first slot, then probing is linear. The loop ends because
// FindOrAdd keeps the table at most half full, so an empty slot is always met.
std::uint32_t SpatialGrid::Find(std::uint64_t key) const {
    std::uint32_t slot = std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> slotShift_);
    while (true) {
        std::uint64_t k = slotKeys_[slot];
        if (k == key) return slotCells_[slot];
        if (k == kEmptyKey) return kNone;
        slot = (slot + 1) & slotMask_;
    }
}

// The returned index holds only until the next Rehash, which renumbers the cells. Growth is
// checked before probing: with 1024 slots, a call that finds 512 cells already stored asks for
// 2048.
std::uint32_t SpatialGrid::FindOrAdd(std::uint64_t key) {
    if ((cells_.size() + 1) * 2 > slotKeys_.size()) Rehash(slotKeys_.size() * 2);
    std::uint32_t slot = std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> slotShift_);
    while (true) {
        std::uint64_t k = slotKeys_[slot];
        if (k == key) return slotCells_[slot];
        if (k == kEmptyKey) break;
        slot = (slot + 1) & slotMask_;
    }
    slotKeys_[slot] = key;
    slotCells_[slot] = std::uint32_t(cells_.size());
    cells_.emplace_back();
    return slotCells_[slot];
}

void SpatialGrid::Rehash(std::size_t capacity) {
    // Cells left empty by moving bodies are dropped here, so the table tracks what is occupied.
    std::vector<std::uint64_t> oldKeys = std::move(slotKeys_);
    std::vector<std::uint32_t> oldCells = std::move(slotCells_);
    std::vector<std::vector<std::uint32_t>> oldLists = std::move(cells_);
    // Counts occupied cells so that the table can shrink instead of grow: asked for 2048 slots
    // with 100 live cells, it halves to 1024, the lower limit.
    std::size_t live = 0;
    for (const auto& list : oldLists) live += list.empty() ? 0 : 1;
    while (capacity > 1024 && (live + 1) * 4 < capacity) capacity /= 2;
    int bits = 0;
    while ((std::size_t(1) << bits) < capacity) ++bits;
    slotKeys_.assign(std::size_t(1) << bits, kEmptyKey);
    slotCells_.assign(std::size_t(1) << bits, kNone);
    slotMask_ = std::uint32_t((std::size_t(1) << bits) - 1);
    slotShift_ = 64 - bits;
    cells_.clear();
    cells_.reserve(live * 2);
    for (std::size_t s = 0; s < oldKeys.size(); ++s) {
        if (oldKeys[s] == kEmptyKey || oldLists[oldCells[s]].empty()) continue;
        std::uint64_t key = oldKeys[s];
        std::uint32_t slot = std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> slotShift_);
        while (slotKeys_[slot] != kEmptyKey) slot = (slot + 1) & slotMask_;
        slotKeys_[slot] = key;
        slotCells_[slot] = std::uint32_t(cells_.size());
        cells_.push_back(std::move(oldLists[oldCells[s]]));
    }
}

// New ids start with stamp 0, so 0 is never handed out. When the counter wraps, the old stamps are
// cleared, or one from long ago could match a new one.
std::uint32_t SpatialGrid::NextStamp() {
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}

void SpatialGrid::Insert(std::uint32_t id, const Aabb& bounds) {
    if (id >= ranges_.size()) {
        ranges_.resize(id + 1);
        stamps_.resize(id + 1, 0u);
        presentSlot_.resize(id + 1, kNone);
    }
    if (ranges_[id].present) Remove(id);
    Range r = RangeOf(bounds);
    // The widest clamped range is 2097151 cells per axis, and its cube still fits in 64 signed
    // bits.
    std::int64_t count =
        std::int64_t(r.hi[0] - r.lo[0] + 1) * (r.hi[1] - r.lo[1] + 1) * (r.hi[2] - r.lo[2] + 1);
    r.present = true;
    r.large = count > kMaxCellsPerEntry;
    ranges_[id] = r;
    presentSlot_[id] = std::uint32_t(present_.size());
    present_.push_back(id);
    if (r.large) {
        large_.push_back(id);
        return;
    }
    for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
        for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
            for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
                cells_[FindOrAdd(Key(x, y, z))].push_back(id);
}

void SpatialGrid::Remove(std::uint32_t id) {
    if (!Contains(id)) return;
    Range& r = ranges_[id];
    if (r.large) {
        large_.erase(std::find(large_.begin(), large_.end(), id));
    } else {
        // Walks the stored range, so these are the cells Insert used. The last id fills the gap,
        // so order within a cell is not kept.
        for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
            for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                    std::uint32_t cell = Find(Key(x, y, z));
                    if (cell == kNone) continue;
                    auto& list = cells_[cell];
                    auto it = std::find(list.begin(), list.end(), id);
                    if (it == list.end()) continue;
                    *it = list.back();
                    list.pop_back();
                }
    }
    // Swap with the last id and pop: removing 7 from {7, 3, 9} leaves {9, 3} with slot 0 recorded
    // for 9. presentSlot_[id] is cleared afterwards, as id may itself be the last one.
    std::uint32_t slot = presentSlot_[id];
    present_[slot] = present_.back();
    presentSlot_[present_.back()] = slot;
    present_.pop_back();
    presentSlot_[id] = kNone;
    r.present = false;
}

void SpatialGrid::Update(std::uint32_t id, const Aabb& bounds) {
    if (Contains(id)) {
        // A box that stays within the same cells needs no change, since the cell lists hold ids
        // and not exact bounds.
        Range n = RangeOf(bounds);
        const Range& o = ranges_[id];
        if (n.lo[0] == o.lo[0] && n.lo[1] == o.lo[1] && n.lo[2] == o.lo[2] && n.hi[0] == o.hi[0] &&
            n.hi[1] == o.hi[1] && n.hi[2] == o.hi[2])
            return;
    }
    Insert(id, bounds);
}

// Gives false when the box misses the grid. Otherwise the range is clamped to it: with origin 0
// and five cells of size 4, a box from -2 to 9 gives cells 0 to 2.
bool StaticGrid::CellRange(const Aabb& b, int lo[3], int hi[3]) const {
    for (int k = 0; k < 3; ++k) {
        if (count_[k] == 0) return false;
        float a = (b.min[k] - origin_[k]) * invCell_, c = (b.max[k] - origin_[k]) * invCell_;
        if (!(c >= 0.0f) || !(a < float(count_[k]))) return false;  // outside, or NaN
        lo[k] = a > 0.0f ? int(a) : 0;
        hi[k] = c < float(count_[k] - 1) ? int(c) : count_[k] - 1;
    }
    return true;
}

void StaticGrid::Build(const std::vector<Entry>& entries, float cellSize) {
    entries_.clear();
    large_.clear();
    cellStart_.clear();
    for (int k = 0; k < 3; ++k) count_[k] = 0;
    std::uint32_t maxId = 0;
    Aabb all{glm::vec3(std::numeric_limits<float>::max()),
             glm::vec3(-std::numeric_limits<float>::max())};
    std::vector<Entry> gridded;
    gridded.reserve(entries.size());
    for (const Entry& e : entries) {
        maxId = std::max(maxId, e.id);
        bool finite = true;
        for (int k = 0; k < 3; ++k)
            finite = finite && std::isfinite(e.bounds.min[k]) && std::isfinite(e.bounds.max[k]);
        // An infinite box would stretch the grid without bound, so such entries stay out of it.
        if (!finite) {
            large_.push_back(e);
            continue;
        }
        gridded.push_back(e);
        all.min = glm::min(all.min, e.bounds.min);
        all.max = glm::max(all.max, e.bounds.max);
    }
    // Done before the early return so that ids found only in large_ get a stamp too.
    if (stamps_.size() < std::size_t(maxId) + 1) stamps_.resize(std::size_t(maxId) + 1, 0u);
    if (gridded.empty()) return;

    if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 4.0f;
    const double limit = std::max<double>(4096.0, 8.0 * double(gridded.size()));
    double cells = 0.0;
    // Doubles the cell size until the dense array is small enough. For 100 entries the limit is
    // 4096: an extent of 1000 by 0 by 1000 needs 63001 cells at size 4, 15876 at 8 and 3969 at 16.
    while (true) {
        cells = 1.0;
        for (int k = 0; k < 3; ++k)
            cells *= std::floor(double(all.max[k] - all.min[k]) / cellSize) + 1.0;
        if (cells <= limit) break;
        cellSize *= 2.0f;
    }
    origin_ = all.min;
    invCell_ = 1.0f / cellSize;
    for (int k = 0; k < 3; ++k)
        count_[k] = int(std::floor(double(all.max[k] - all.min[k]) / cellSize)) + 1;
    const std::size_t cellCount = std::size_t(count_[0]) * count_[1] * count_[2];

    // Two passes: count per cell, then place, so every cell's entries are contiguous.
    cellStart_.assign(cellCount + 1, 0u);
    std::vector<std::uint8_t> isLarge(gridded.size(), 0);
    for (std::size_t i = 0; i < gridded.size(); ++i) {
        int lo[3], hi[3];
        CellRange(gridded[i].bounds, lo, hi);
        long long span = (long long)(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
        if (span > kMaxCellsPerEntry) {
            isLarge[i] = 1;
            large_.push_back(gridded[i]);
            continue;
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z)
                    ++cellStart_[(std::size_t(x) * count_[1] + y) * count_[2] + z + 1];
    }
    // Counts were stored one place late, so summing turns them into start offsets: counts 2, 0, 3
    // become 0, 2, 2, 5, and cell c runs from cellStart_[c] up to cellStart_[c + 1].
    for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
    entries_.resize(cellStart_[cellCount]);
    // Write cursors, one per cell, copied so that cellStart_ keeps the starts. A box spanning
    // several cells is stored once in each.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < gridded.size(); ++i) {
        if (isLarge[i]) continue;
        int lo[3], hi[3];
        CellRange(gridded[i].bounds, lo, hi);
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int z = lo[2]; z <= hi[2]; ++z)
                    entries_[fill[(std::size_t(x) * count_[1] + y) * count_[2] + z]++] = gridded[i];
    }
}

}  // namespace floe::physics
