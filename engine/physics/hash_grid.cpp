/*
 * Keeps a sparse grid in an open-addressing hash table that maps packed cell coordinates to lists
 * of entry ids. Insert and Remove walk the cell range of an entry, creating cells on first use and
 * recycling them once empty, while Update skips both when the range is unchanged. The slot arrays
 * hold only keys and cell indices, so rehashing or shifting slots leaves the id lists where they
 * are. The range saved at insertion is what Remove later walks, so the two must stay in step.
 */
#include "engine/physics/hash_grid.hpp"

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
    // The cast truncates toward zero, so negative fractions need one less: -2.5 casts to -2 and
    // becomes -3, while -3.0 stays -3.
    return i - (c < float(i) ? 1 : 0);
}

}  // namespace

HashGrid::HashGrid(float cellSize) {
    if (!(cellSize > 1e-3f) || !std::isfinite(cellSize)) cellSize = 4.0f;
    invCell_ = 1.0f / cellSize;
    Rehash(1024);
}

// Packs three 21-bit fields, negatives in two's complement (-1 becomes 0x1FFFFF). The clamp in
// CellCoord keeps distinct cells distinct, and the unused top bit means no key can equal
// kEmptyKey.
std::uint64_t HashGrid::Key(std::int32_t x, std::int32_t y, std::int32_t z) {
    constexpr std::uint64_t mask = (1u << 21) - 1;
    return ((std::uint64_t(std::uint32_t(x)) & mask) << 42) |
           ((std::uint64_t(std::uint32_t(y)) & mask) << 21) |
           (std::uint64_t(std::uint32_t(z)) & mask);
}

HashGrid::Range HashGrid::RangeOf(const Aabb& b) const {
    Range r;
    for (int k = 0; k < 3; ++k) {
        r.lo[k] = CellCoord(b.min[k], invCell_);
        // Inverted bounds collapse to one cell on that axis, so a range is never empty.
        r.hi[k] = std::max(r.lo[k], CellCoord(b.max[k], invCell_));
    }
    return r;
}

// The highest bits of the product pick the slot; slotShift_ must match the table size or the
// result leaves the array.
std::uint32_t HashGrid::Home(std::uint64_t key) const {
    return std::uint32_t((key * 0x9E3779B97F4A7C15ull) >> slotShift_);
}

// Ends only because the table always has an empty slot, which the growth check in FindOrAdd
// ensures.
std::uint32_t HashGrid::FindSlot(std::uint64_t key) const {
    for (std::uint32_t slot = Home(key);; slot = (slot + 1) & slotMask_) {
        std::uint64_t k = slotKeys_[slot];
        if (k == key) return slot;
        if (k == kEmptyKey) return kNone;
    }
}

std::uint32_t HashGrid::Find(std::uint64_t key) const {
    std::uint32_t slot = FindSlot(key);
    return slot == kNone ? kNone : slotCells_[slot];
}

std::uint32_t HashGrid::FindOrAdd(std::uint64_t key) {
    // Keeps the table at most half full: with 1024 slots, 512 live cells are allowed and the next
    // call doubles it. This must precede Home, whose result depends on the table size.
    if ((liveCells_ + 1) * 2 > slotKeys_.size()) Rehash(slotKeys_.size() * 2);
    std::uint32_t slot = Home(key);
    for (;; slot = (slot + 1) & slotMask_) {
        std::uint64_t k = slotKeys_[slot];
        if (k == key) return slotCells_[slot];
        if (k == kEmptyKey) break;
    }
    std::uint32_t cell;
    if (!freeCells_.empty()) {
        cell = freeCells_.back();
        freeCells_.pop_back();
    } else {
        cell = std::uint32_t(cells_.size());
        cells_.emplace_back();
    }
    slotKeys_[slot] = key;
    slotCells_[slot] = cell;
    ++liveCells_;
    return cell;
}

void HashGrid::EraseSlot(std::uint32_t slot) {
    // Linear probing without tombstones: later keys of the same run move back into the gap
    // unless their home lies between the gap and where they sit.
    freeCells_.push_back(slotCells_[slot]);
    --liveCells_;
    std::uint32_t gap = slot;
    for (std::uint32_t j = (gap + 1) & slotMask_; slotKeys_[j] != kEmptyKey;
         j = (j + 1) & slotMask_) {
        std::uint32_t home = Home(slotKeys_[j]);
        // The second form handles a run that wraps past the end. With the gap at 5, a key in slot
        // 6 whose home is 5 moves back, but one whose home is 6 stays, as a probe for it would
        // never start at 5.
        bool stays = gap <= j ? (gap < home && home <= j) : (gap < home || home <= j);
        if (stays) continue;
        slotKeys_[gap] = slotKeys_[j];
        slotCells_[gap] = slotCells_[j];
        gap = j;
    }
    slotKeys_[gap] = kEmptyKey;
    slotCells_[gap] = kNone;
}

void HashGrid::Rehash(std::size_t capacity) {
    std::vector<std::uint64_t> oldKeys = std::move(slotKeys_);
    std::vector<std::uint32_t> oldCells = std::move(slotCells_);
    int bits = 0;
    while ((std::size_t(1) << bits) < capacity) ++bits;
    slotKeys_.assign(std::size_t(1) << bits, kEmptyKey);
    slotCells_.assign(std::size_t(1) << bits, kNone);
    // Mask and shift must be set before the loop below, because Home and the probing use them to
    // place the old keys.
    slotMask_ = std::uint32_t((std::size_t(1) << bits) - 1);
    slotShift_ = 64 - bits;
    for (std::size_t s = 0; s < oldKeys.size(); ++s) {
        if (oldKeys[s] == kEmptyKey) continue;
        std::uint32_t slot = Home(oldKeys[s]);
        while (slotKeys_[slot] != kEmptyKey) slot = (slot + 1) & slotMask_;
        slotKeys_[slot] = oldKeys[s];
        slotCells_[slot] = oldCells[s];
    }
}

std::uint32_t HashGrid::NextStamp() {
    // When the counter wraps, old stamps could match new ones and hide entries from a query, so
    // all are cleared and 0 stays reserved for "not visited".
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0u);
        stamp_ = 1;
    }
    return stamp_;
}

void HashGrid::Insert(std::uint32_t id, const Aabb& bounds) {
    if (id >= ranges_.size()) {
        ranges_.resize(id + 1);
        stamps_.resize(id + 1, 0u);
        presentSlot_.resize(id + 1, kNone);
    }
    if (ranges_[id].present) Remove(id);
    Range r = RangeOf(bounds);
    std::int64_t count =
        std::int64_t(r.hi[0] - r.lo[0] + 1) * (r.hi[1] - r.lo[1] + 1) * (r.hi[2] - r.lo[2] + 1);
    r.present = true;
    // A block of 4 * 4 * 4 = 64 cells is still hashed; 5 * 4 * 4 = 80 goes to the large list.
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

void HashGrid::Remove(std::uint32_t id) {
    if (!Contains(id)) return;
    Range& r = ranges_[id];
    if (r.large) {
        large_.erase(std::find(large_.begin(), large_.end(), id));
    } else {
        for (std::int32_t x = r.lo[0]; x <= r.hi[0]; ++x)
            for (std::int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (std::int32_t z = r.lo[2]; z <= r.hi[2]; ++z) {
                    // Looked up afresh for each cell, since EraseSlot may have moved other keys to
                    // different slots.
                    std::uint32_t slot = FindSlot(Key(x, y, z));
                    if (slot == kNone) continue;
                    auto& list = cells_[slotCells_[slot]];
                    auto it = std::find(list.begin(), list.end(), id);
                    if (it == list.end()) continue;
                    *it = list.back();
                    list.pop_back();
                    if (list.empty()) EraseSlot(slot);  // cells left by moving entries go
                }
    }
    // Fills the hole in present_ with its last id, so removal takes constant time but changes the
    // order. Clearing presentSlot_[id] comes last because, when id is itself the last one, the
    // line before the pop writes its slot again.
    std::uint32_t slot = presentSlot_[id];
    present_[slot] = present_.back();
    presentSlot_[present_.back()] = slot;
    present_.pop_back();
    presentSlot_[id] = kNone;
    r.present = false;
}

// No bounds are stored here, so an unchanged cell range leaves nothing to refresh. With cells of
// 4, moving from 1..3 to 1.5..3.5 stays in cell 0 and returns early. An absent id is simply
// inserted.
void HashGrid::Update(std::uint32_t id, const Aabb& bounds) {
    if (Contains(id)) {
        Range n = RangeOf(bounds);
        const Range& o = ranges_[id];
        if (n.lo[0] == o.lo[0] && n.lo[1] == o.lo[1] && n.lo[2] == o.lo[2] && n.hi[0] == o.hi[0] &&
            n.hi[1] == o.hi[1] && n.hi[2] == o.hi[2])
            return;
    }
    Insert(id, bounds);
}

}  // namespace floe::physics
