/*
 * Stores a snow density field, edits it with shapes and keeps one triangle mesh per chunk in step
 * with it. A carve first merges the shape's distances into the samples, noting which samples
 * changed and which switched sides of the surface; that record then decides which chunks are
 * meshed again. Bulk edits skip the second half and just mark the meshes out of date, after which
 * a carve does the same until a full rebuild clears the mark. The per-chunk table and the piece
 * list index each other, so adding, removing or moving a piece must update both. The change record
 * is scratch owned by the grid and describes the latest tracked edit, so remeshing has to follow
 * its own edit directly.
 */
#include "engine/voxel/voxel_grid.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/voxel/voxel_mesher.hpp"

namespace floe {

using voxel_detail::ChunkReach;
using voxel_detail::ChunkSigns;

namespace {

constexpr int kReadPadding = 16;  // wide sign reads may run past the last sample
// 32 steps, just far enough outside to put a border sample clearly on the empty side; samples that
// are emptier already keep their value.
constexpr std::int8_t kBorderValue = kDensityStepsPerVoxel;  // one voxel outside
// Farthest a shape reaches: past this distance a quantised edit equals the clamp.
constexpr float kBandVoxels = float(kDensityLimit) / kDensityStepsPerVoxel + 0.05f;
// Larger carves skip the per-sample change record and rebuild every chunk they touch.
constexpr std::size_t kMaxTrackedBoxSamples = std::size_t(1) << 22;

// Rounds half away from zero; a negative distance never rounds to 0. Branch-free. The distance
// must not be NaN.
inline std::int32_t QuantiseSteps(float distanceVoxels) {
    float steps = distanceVoxels * float(kDensityStepsPerVoxel);
    // Clamping comes before the integer conversion, so huge or infinite distances cannot overflow
    // it.
    steps = steps > float(kDensityLimit) ? float(kDensityLimit) : steps;  // maxss / minss
    steps = steps < -float(kDensityLimit) ? -float(kDensityLimit) : steps;
    // The conversion truncates towards zero, so adding half a step with the matching sign rounds
    // to nearest: 2.5 steps become 3 and -2.5 become -3. At the limit, 127.5 still truncates to
    // 127.
    std::int32_t q = std::int32_t(steps + std::copysign(0.5f, steps));
    // Restores the sign lost by rounding a tiny negative. A distance of -0.01 is -0.32 steps,
    // becomes -0.82, truncates to 0 and is lowered to -1, so the sample still counts as snow.
    return q - std::int32_t((steps < 0) & (q == 0));
}
inline std::int8_t QuantiseFast(float distanceVoxels) {
    return std::int8_t(QuantiseSteps(distanceVoxels));
}

// True if all `count` samples from p are kDensityEmpty.
inline bool AllEmpty(const std::int8_t* p, int count) {
    // The multiplication copies the empty value into all eight bytes (0x7F each), so byte order
    // does not affect the comparison.
    constexpr std::uint64_t kEmpty8 = 0x0101010101010101ull * std::uint8_t(kDensityEmpty);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        // Copying through memcpy permits any alignment of p, which matters because rows and
        // trimmed spans start at arbitrary samples.
        std::memcpy(&word, p + i, 8);
        if (word != kEmpty8) return false;
    }
    // The up to seven samples left after the last full word are tested singly.
    for (; i < count; ++i)
        if (p[i] != kDensityEmpty) return false;
    return true;
}

bool Finite(float v) {
    return std::isfinite(v);
}
bool Finite(glm::vec3 v) {
    return Finite(v.x) && Finite(v.y) && Finite(v.z);
}

// Signed distance of a shape in its own frame, after the downward sweep.
struct ShapeDistance {
    VoxelShape shape;
    float radius;
    glm::vec3 half;
    float corner;
    float depth;

    float operator()(glm::vec3 p) const {
        // Folds the sweep away: heights within the swept length collapse to 0 and lower ones move
        // up by the full depth. With depth 3, y = -2 becomes 0, y = -5 becomes -2 and y = 1 stays,
        // so the unswept formulas below serve the swept shape too.
        p.y -= std::clamp(p.y, -depth, 0.0f);
        switch (shape) {
            case VoxelShape::Sphere:
                return glm::length(p) - radius;
            case VoxelShape::Box: {
                // q is how far p lies beyond each face. Outside, the positive parts give the
                // distance; inside, the least negative part does. With half sides of 2, p = (3, 0,
                // 0) gives q = (1, -2, -2) and distance 1, while p = (1, 0, 0) gives -1.
                glm::vec3 q = glm::abs(p) - half;
                return glm::length(glm::max(q, 0.0f)) +
                       std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
            }
            case VoxelShape::RoundedBox: {
                // Measures to a box shrunk by the corner radius, then grows the result by that
                // radius. The flat faces end up where the plain box has them and only edges and
                // corners are rounded off.
                glm::vec3 q = glm::abs(p) - (half - corner);
                return glm::length(glm::max(q, 0.0f)) +
                       std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f) - corner;
            }
        }
        return std::numeric_limits<float>::infinity();
    }
};

bool BoxesOverlap(glm::ivec3 aLo, glm::ivec3 aHi, glm::ivec3 bLo, glm::ivec3 bHi) {
    // Bounds are inclusive, so boxes sharing one sample layer overlap. A box still at its inverted
    // starting values (low at the int maximum, high at the minimum) overlaps nothing.
    return aLo.x <= bHi.x && bLo.x <= aHi.x && aLo.y <= bHi.y && bLo.y <= aHi.y && aLo.z <= bHi.z &&
           bLo.z <= aHi.z;
}

}  // namespace

std::int8_t QuantiseDensity(float distanceVoxels) {
    // QuantiseFast cannot take NaN: its clamps compare false and leave it in place, and converting
    // it to an integer is undefined.
    if (std::isnan(distanceVoxels)) return kDensityEmpty;
    return QuantiseFast(distanceVoxels);
}

glm::mat3 VoxelRotationFromEulerDegrees(glm::vec3 eulerDegrees) {
    glm::vec3 r = glm::radians(eulerDegrees);
    float cx = std::cos(r.x), sx = std::sin(r.x);
    float cy = std::cos(r.y), sy = std::sin(r.y);
    float cz = std::cos(r.z), sz = std::sin(r.z);
    // Column-major: columns are the images of the X, Y, Z axes.
    glm::mat3 yaw(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
    glm::mat3 pitch(1, 0, 0, 0, cx, sx, 0, -sx, cx);
    glm::mat3 roll(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
    // Applied to a vector, roll acts first, then pitch, then yaw. A yaw of 90 degrees alone makes
    // the third column (1, 0, 0), which is +Z turned to +X.
    return yaw * pitch * roll;
}

// ---- Grid basics -----------------------------------------------------------------------------

VoxelGrid::VoxelGrid(glm::ivec3 sampleCounts, std::int8_t fill) {
    // Two samples per axis are the least that form a cell. Returning here leaves the counts at
    // zero, which is what Empty() tests.
    if (glm::any(glm::lessThan(sampleCounts, glm::ivec3(2))) ||
        glm::any(glm::greaterThan(sampleCounts, glm::ivec3(kMaxSamplesPerAxis))))
        return;
    std::size_t total =
        std::size_t(sampleCounts.x) * std::size_t(sampleCounts.y) * std::size_t(sampleCounts.z);
    // Axes can each be in range while the total is not: 2048 x 2048 x 65 exceeds the limit of
    // 2^28. No member has been set yet, so the grid stays empty.
    if (total > kMaxSamples) return;
    counts_ = sampleCounts;
    sampleCount_ = total;
    // N samples span N - 1 cells, and the division rounds up so a partial chunk gets a slot: 17
    // samples make 2 chunks, 18 make 3.
    chunkCounts_ = (counts_ - 1 + kVoxelChunkCells - 1) / kVoxelChunkCells;
    samples_.assign(total + kReadPadding, fill);
    chunkPiece_.assign(std::size_t(chunkCounts_.x) * chunkCounts_.y * chunkCounts_.z, -1);
}

// Shared ending of the bulk edits. The kept border is raised again first, so the next rebuild sees
// the samples in their final state.
void VoxelGrid::AfterBulkEdit() {
    if (keepBorderLayers_ > 0) ApplyBorder(glm::ivec3(0), counts_ - 1);
    meshesOutOfDate_ = true;
}

void VoxelGrid::SetSample(glm::ivec3 p, std::int8_t value) {
    // Positions outside the grid are ignored and leave the meshes' state alone.
    if (!Contains(p)) return;
    samples_[IndexOf(p.x, p.y, p.z)] = value;
    if (keepBorderLayers_ > 0) ApplyBorder(p, p);
    meshesOutOfDate_ = true;
}

bool VoxelGrid::AssignSamples(std::span<const std::int8_t> samples) {
    if (samples.size() != sampleCount_) return false;
    std::copy(samples.begin(), samples.end(), samples_.begin());
    AfterBulkEdit();
    return true;
}

// Raises the border samples inside [lo, hi] to at least kBorderValue; true if any changed.
bool VoxelGrid::ApplyBorder(glm::ivec3 lo, glm::ivec3 hi) {
    bool changed = false;
    // The width comes from the member, not a parameter, which is why ClearBorder sets that member
    // for the duration of its call.
    int layers = std::max(keepBorderLayers_, 1);
    for (int z = lo.z; z <= hi.z; ++z) {
        bool zBorder = z < layers || z >= counts_.z - layers;
        for (int y = lo.y; y <= hi.y; ++y) {
            bool yzBorder = zBorder || y < layers || y >= counts_.y - layers;
            std::int8_t* row = samples_.data() + IndexOf(0, y, z);
            for (int x = lo.x; x <= hi.x; ++x) {
                if (yzBorder || x < layers || x >= counts_.x - layers) {
                    // Values are raised, not overwritten, so distances beyond one voxel survive
                    // and a second pass reports no change.
                    if (row[x] < kBorderValue) {
                        row[x] = kBorderValue;
                        changed = true;
                    }
                } else {
                    // The loop's increment then lands on the first sample of the far border. With
                    // 20 samples and one layer, x = 1 jumps to 18 and continues at 19. The max
                    // keeps x from stepping backwards.
                    x = std::max(x, counts_.x - layers - 1);  // jump over the inner run
                }
            }
        }
    }
    return changed;
}

void VoxelGrid::ClearBorder(int layers) {
    if (Empty() || layers <= 0) return;
    // Borrows the keep setting as the width for ApplyBorder and puts it back afterwards, so a
    // one-off clearing does not start or stop border keeping.
    int saved = keepBorderLayers_;
    keepBorderLayers_ = layers;
    if (ApplyBorder(glm::ivec3(0), counts_ - 1)) meshesOutOfDate_ = true;
    keepBorderLayers_ = saved;
}

void VoxelGrid::SetKeepBorderEmpty(bool keep, int layers) {
    // Turning keeping off changes no samples; it just lets later edits fill the border. Turning it
    // on clears the border at once, with at least one layer.
    keepBorderLayers_ = keep ? std::max(layers, 1) : 0;
    if (keep) ClearBorder(keepBorderLayers_);
}

std::size_t VoxelGrid::TriangleIndexCount() const {
    std::size_t total = 0;
    for (const VoxelMeshPiece& piece : pieces_) total += piece.mesh.indices.size();
    return total;
}

const VoxelMeshPiece* VoxelGrid::PieceOfChunk(glm::ivec3 chunk) const {
    if (glm::any(glm::lessThan(chunk, glm::ivec3(0))) ||
        glm::any(glm::greaterThanEqual(chunk, chunkCounts_)))
        return nullptr;
    int index = chunkPiece_[std::size_t(ChunkIndex(chunk))];
    return index < 0 ? nullptr : &pieces_[std::size_t(index)];
}

// Uses capacities, so the read padding is included. The carve scratch in changedBits_ is not part
// of the sum.
std::size_t VoxelGrid::FieldBytes() const {
    return samples_.capacity() * sizeof(std::int8_t) +
           chunkPiece_.capacity() * sizeof(std::int32_t) + sizeof(*this);
}

// Counts vertices and indices in use, not spare capacity or the piece structures themselves.
std::size_t VoxelGrid::MeshBytes() const {
    std::size_t total = 0;
    for (const VoxelMeshPiece& piece : pieces_) {
        total += piece.mesh.positions.size() * sizeof(glm::vec3) +
                 piece.mesh.normals.size() * sizeof(glm::vec3) +
                 piece.mesh.indices.size() * sizeof(std::uint16_t);
    }
    return total;
}

// ---- Meshes ----------------------------------------------------------------------------------

namespace {

// Unique across every grid, so a cache keyed by piece and version never mixes two grids up.
std::uint64_t NextPieceVersion() {
    static std::atomic<std::uint64_t> nextVersion{1};
    // Relaxed ordering is enough because callers need distinct numbers, not ordering with other
    // memory. Counting from 1 keeps 0 as the version of a piece not yet numbered.
    return nextVersion.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Installs, replaces or removes a chunk's piece while keeping the rule that a chunk's slot names
// the piece carrying its coordinates. An empty mesh means removal, so no stored piece is without
// triangles.
void VoxelGrid::StorePiece(int chunkIndex, glm::ivec3 chunk, VoxelMesh&& mesh, glm::vec3 boundsMin,
                           glm::vec3 boundsMax) {
    std::int32_t& slot = chunkPiece_[std::size_t(chunkIndex)];
    if (mesh.indices.empty()) {
        if (slot >= 0) {
            // Swap-remove; the moved piece's chunk now points at its new place.
            std::size_t last = pieces_.size() - 1;
            // When the removed piece is itself last, there is nothing to move. Otherwise, removing
            // A from A, B, C moves C to place 0 and sets C's slot to 0 before the list shrinks to
            // two.
            if (std::size_t(slot) != last) {
                pieces_[std::size_t(slot)] = std::move(pieces_[last]);
                chunkPiece_[std::size_t(ChunkIndex(pieces_[std::size_t(slot)].chunk))] = slot;
            }
            pieces_.pop_back();
            slot = -1;
        }
        return;
    }
    if (slot < 0) {
        slot = std::int32_t(pieces_.size());
        pieces_.emplace_back();
        pieces_.back().chunk = chunk;
    }
    VoxelMeshPiece& piece = pieces_[std::size_t(slot)];
    piece.boundsMin = boundsMin;
    piece.boundsMax = boundsMax;
    piece.mesh = std::move(mesh);  // the whole mesh changes in one step
    piece.version = NextPieceVersion();
}

void VoxelGrid::RebuildAllMeshes(int threadCount) {
    // The mark is cleared even for an empty grid, since having no pieces is then the correct mesh
    // state.
    meshesOutOfDate_ = false;
    pieces_.clear();
    std::fill(chunkPiece_.begin(), chunkPiece_.end(), -1);
    if (Empty()) return;
    // Signs first, for the whole grid; then only the chunks that hold surface are meshed, each
    // straight into its piece.
    const voxel_detail::GridSigns gridSigns(*this);
    std::vector<glm::ivec3> chunks;
    std::vector<std::uint64_t> mixed;
    for (int cz = 0; cz < chunkCounts_.z; ++cz)
        for (int cy = 0; cy < chunkCounts_.y; ++cy) {
            // One bit per chunk along x, 64 to a word, so chunk 70 is bit 6 of word 1.
            gridSigns.MixedChunks(cy, cz, mixed);
            for (int cx = 0; cx < chunkCounts_.x; ++cx)
                if ((mixed[std::size_t(cx) / 64] >> (cx % 64)) & 1) chunks.emplace_back(cx, cy, cz);
        }
    // Sized before any worker starts: workers hold references into the list, and growing it
    // meanwhile would invalidate them.
    pieces_.resize(chunks.size());
    auto work = [&](std::size_t first, std::size_t step) {
        ChunkSigns signs;
        // Workers take interleaved chunks, so no two write the same piece. With 10 chunks and 3
        // threads, the first takes 0, 3, 6 and 9.
        for (std::size_t k = first; k < chunks.size(); k += step) {
            gridSigns.ChunkSignsOf(chunks[k], signs);
            VoxelMeshPiece& piece = pieces_[k];
            piece.chunk = chunks[k];
            voxel_detail::MeshChunk(*this, signs, piece.mesh, &piece.boundsMin, &piece.boundsMax);
        }
    };
#if defined(__EMSCRIPTEN__)
    // The web build meshes on the calling thread, whatever count was asked for.
    threadCount = 1;
#endif
    threadCount = std::clamp(threadCount, 1, 64);
    if (threadCount == 1) {
        work(0, 1);
    } else {
        std::vector<std::thread> threads;
        for (int t = 1; t < threadCount; ++t)
            threads.emplace_back(work, std::size_t(t), std::size_t(threadCount));
        // The calling thread does the first share itself. All others must be joined before the
        // list is compacted below, because they write into it.
        work(0, std::size_t(threadCount));
        for (std::thread& t : threads) t.join();
    }
    // A chunk with mixed signs may still yield no triangles. Such pieces go before the slots are
    // recorded, since erasing shifts the indices of those behind them.
    std::erase_if(pieces_, [](const VoxelMeshPiece& p) { return p.mesh.indices.empty(); });
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        chunkPiece_[std::size_t(ChunkIndex(pieces_[k].chunk))] = std::int32_t(k);
        pieces_[k].version = NextPieceVersion();
    }
}

// ---- Carving ---------------------------------------------------------------------------------

struct VoxelGrid::CarveBox {
    glm::ivec3 lo{0}, hi{-1};  // samples the shape can change (inclusive)
    bool tracked = false;      // changedBits_ holds which samples changed
    // Words of change bits per x row, 64 samples each; a box 65 samples wide needs 2.
    int wordsPerRow = 0;
    // Starts inverted, so the first changed sample sets both ends through min and max, and an
    // untouched box reads as empty.
    glm::ivec3 changedLo{std::numeric_limits<int>::max()},
        changedHi{std::numeric_limits<int>::min()};
    // Bounds of the samples that switched between snow and empty. These decide where triangles may
    // appear or vanish, whereas other changes can just move existing vertices.
    glm::ivec3 flippedLo{std::numeric_limits<int>::max()},
        flippedHi{std::numeric_limits<int>::min()};
    // One axis is enough, because all three are updated together.
    bool AnyChanged() const { return changedLo.x <= changedHi.x; }
};

// The sample loop of a carve, specialised per distance function.
struct VoxelGrid::RowEdit {
    VoxelGrid* grid;
    CarveBox* box;
    VoxelCarveResult* result;
    bool dig;
    glm::vec3 centre;
    glm::ivec3 size;

    // Fills d[0..count) with the distances of samples (x0 + i, y, z). Generic shapes: the shape's
    // distance function in its own frame.
    template <class DistanceFn>
    struct ShapeRows {
        const DistanceFn& distance;
        glm::mat3 toShape;
        glm::vec3 centre;
        void operator()(float* d, int count, int x0, int y, int z) const {
            // Only the row's first sample needs the full transform. One step along grid x is the
            // matrix's first column in the shape's frame, so the rest follow by adding multiples
            // of it.
            const glm::vec3 start = toShape * (glm::vec3(float(x0), float(y), float(z)) - centre);
            const glm::vec3 step = toShape[0];
            for (int i = 0; i < count; ++i) d[i] = distance(start + float(i) * step);
        }
    };
    // Spheres: rotation does not matter, and the loop vectorises.
    struct SphereRows {
        glm::vec3 centre;
        float radius;
        void operator()(float* d, int count, int x0, int y, int z) const {
            // The y and z part is constant along a row and is computed once.
            const float dy = float(y) - centre.y, dz = float(z) - centre.z,
                        rest = dy * dy + dz * dz;
            const float dx0 = float(x0) - centre.x;
            for (int i = 0; i < count; ++i) {
                float dx = dx0 + float(i);
                d[i] = std::sqrt(dx * dx + rest) - radius;
            }
        }
    };

    // sphereReach > 0: rows are trimmed to that distance around `centre`.
    template <class RowFn>
    void Run(const RowFn& rowDistances, float sphereReach) {
        const float reach2 = sphereReach * sphereReach;
        // Digging uses the negated shape distance, so one merge handles both modes: dig keeps the
        // larger of old and -d, add the smaller of old and d.
        const float sign = dig ? -1.0f : 1.0f;
        bool snow = false;
        glm::ivec3 changedLo = box->changedLo, changedHi = box->changedHi;
        glm::ivec3 flippedLo = box->flippedLo, flippedHi = box->flippedHi;
        for (int z = box->lo.z; z <= box->hi.z; ++z) {
            for (int y = box->lo.y; y <= box->hi.y; ++y) {
                int x0 = box->lo.x, x1 = box->hi.x;
                if (sphereReach > 0) {
                    float dy = float(y) - centre.y, dz = float(z) - centre.z;
                    float rest = reach2 - dy * dy - dz * dz;
                    // The row passes outside the reach, where the quantised edit equals the clamp
                    // and cannot alter a sample.
                    if (rest < 0) continue;
                    float half = std::sqrt(rest);
                    // Ceil and floor by hand (values already clamped into the box, so they fit an
                    // int).
                    float lo = std::clamp(centre.x - half, float(x0), float(x1 + 1));
                    // The limits run one past the box at either end, so a row whose chord misses
                    // the box ends with x0 > x1 and is skipped.
                    float hi = std::clamp(centre.x + half, float(x0 - 1), float(x1));
                    int ilo = int(lo), ihi = int(hi);
                    // Truncation becomes a ceiling here and a floor below: lo = 3.2 gives 4 and hi
                    // = 6.7 gives 6. For hi = -0.5, truncation gives 0 and the correction gives
                    // -1, leaving the row empty.
                    x0 = ilo + (float(ilo) < lo);
                    x1 = ihi - (float(ihi) > hi);
                }
                if (x0 > x1) continue;
                std::int8_t* row = grid->samples_.data() + grid->IndexOf(0, y, z);
                // Digging can only raise values, and these are at the maximum already.
                if (dig && AllEmpty(row + x0, x1 - x0 + 1)) continue;  // nothing to dig, no snow
                std::uint64_t* bits =
                    box->tracked ? grid->changedBits_.data() +
                                       std::size_t(box->wordsPerRow) *
                                           (std::size_t(y - box->lo.y) +
                                            std::size_t(size.y) * std::size_t(z - box->lo.z))
                                 : nullptr;
                // Segments of up to 64 samples (one word of change bits): distances first, then the
                // merge.
                for (int s0 = x0; s0 <= x1; s0 += 64) {
                    const int count = std::min(64, x1 - s0 + 1);
                    std::int8_t* seg = row + s0;
                    float d[64];
                    rowDistances(d, count, s0, y, z);
                    std::uint64_t changed = 0, flipped = 0;
                    bool segmentSnow = false;
                    for (int i = 0; i < count; ++i) {
                        std::int8_t old = seg[i];
                        std::int32_t q = QuantiseSteps(sign * d[i]);
                        // Digging at old = -64 (2 units deep) with d = -1 gives q = 32, so the
                        // sample becomes 32, outside the snow. Adding at old = 127 with d = -0.5
                        // gives q = -16, which wins and makes it snow.
                        std::int8_t value = std::int8_t(dig ? std::max<std::int32_t>(old, q)
                                                            : std::min<std::int32_t>(old, q));
                        seg[i] = value;
                        // Tests the value from before the edit, and the unrounded distance, so
                        // snow counts as found even where the sample keeps its value.
                        segmentSnow |= (d[i] < 0) & (old < 0);
                        changed |= std::uint64_t(value != old) << i;
                        // The exclusive or is negative exactly when the two values differ in sign,
                        // so -5 to 32 sets the bit and 3 to 32 does not.
                        flipped |= std::uint64_t((old ^ value) < 0) << i;
                    }
                    snow |= segmentSnow;
                    if (!changed) continue;
                    if (bits) {
                        // Segments start at the trimmed x0, not on a word boundary of the record,
                        // so their bits may straddle two words. Offset 70 gives word 1, bit 6: the
                        // first 58 bits go there and the last 6 into word 2. With b = 0 the second
                        // part is skipped, as a shift by 64 is undefined.
                        int offset = s0 - box->lo.x, w = offset >> 6, b = offset & 63;
                        bits[w] |= changed << b;
                        if (b && w + 1 < box->wordsPerRow) bits[w + 1] |= changed >> (64 - b);
                    }
                    // The lowest and highest set bits give the first and last changed sample: bits
                    // 2 and 3 in a segment starting at 10 mean samples 12 to 13.
                    changedLo.x = std::min(changedLo.x, s0 + std::countr_zero(changed));
                    changedHi.x = std::max(changedHi.x, s0 + 63 - std::countl_zero(changed));
                    changedLo.y = std::min(changedLo.y, y);
                    changedHi.y = std::max(changedHi.y, y);
                    changedLo.z = std::min(changedLo.z, z);
                    // z rises through the loop, so the latest value is the largest.
                    changedHi.z = z;
                    if (flipped) {
                        flippedLo.x = std::min(flippedLo.x, s0 + std::countr_zero(flipped));
                        flippedHi.x = std::max(flippedHi.x, s0 + 63 - std::countl_zero(flipped));
                        flippedLo.y = std::min(flippedLo.y, y);
                        flippedHi.y = std::max(flippedHi.y, y);
                        flippedLo.z = std::min(flippedLo.z, z);
                        flippedHi.z = z;
                    }
                }
            }
        }
        box->changedLo = changedLo;
        box->changedHi = changedHi;
        box->flippedLo = flippedLo;
        box->flippedHi = flippedHi;
        result->hadSnowInside = snow;
    }
};

// Merges the shape into the samples and fills `box` with what changed, without touching any mesh.
// Each early return comes before the first write, so a rejected carve leaves the samples alone and
// reports no change.
VoxelCarveResult VoxelGrid::EditSamples(const VoxelCarve& carve, CarveBox& box) {
    VoxelCarveResult result;
    if (Empty()) return result;
    if (!Finite(carve.centre) || !Finite(carve.boxSize) || !Finite(carve.radius) ||
        !Finite(carve.depth))
        return result;
    for (int c = 0; c < 3; ++c)
        if (!Finite(carve.rotation[c])) return result;

    ShapeDistance distance{carve.shape, carve.radius, carve.boxSize * 0.5f, 0.0f,
                           std::max(carve.depth, 0.0f)};
    glm::vec3 extent;
    switch (carve.shape) {
        case VoxelShape::Sphere:
            if (!(carve.radius > 0)) return result;
            extent = glm::vec3(carve.radius);
            break;
        case VoxelShape::Box:
        case VoxelShape::RoundedBox:
            if (!(carve.boxSize.x > 0 && carve.boxSize.y > 0 && carve.boxSize.z > 0)) return result;
            // Also right for the rounded box, whose rounding takes material away from inside the
            // same bounds.
            extent = distance.half;
            if (carve.shape == VoxelShape::RoundedBox)
                distance.corner = std::clamp(
                    carve.radius, 0.0f,
                    std::min(distance.half.x, std::min(distance.half.y, distance.half.z)));
            break;
        default:
            return result;
    }
    // The swept shape's bounds in its own frame, widened by the band, then turned into the grid.
    glm::vec3 localLo = -extent - kBandVoxels, localHi = extent + kBandVoxels;
    // Only the lower side grows, since the sweep runs towards the shape's own -Y.
    localLo.y -= distance.depth;
    glm::vec3 gridLo(std::numeric_limits<float>::max()),
        gridHi(std::numeric_limits<float>::lowest());
    // The three bits of `corner` choose low or high per axis, so 5 means high x, low y, high z. A
    // rotated box is bounded by its corners, so their extremes cover the whole shape.
    for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 p((corner & 1) ? localHi.x : localLo.x, (corner & 2) ? localHi.y : localLo.y,
                    (corner & 4) ? localHi.z : localLo.z);
        glm::vec3 g = carve.centre + carve.rotation * p;
        gridLo = glm::min(gridLo, g);
        gridHi = glm::max(gridHi, g);
    }
    // Finite inputs can still overflow to infinity when combined.
    if (!Finite(gridLo) || !Finite(gridHi)) return result;
    glm::vec3 maxIndex = glm::vec3(counts_ - 1);
    // Clamp in float first: far-away values must not overflow the integer conversion.
    gridLo = glm::clamp(glm::ceil(gridLo), glm::vec3(0), maxIndex + 1.0f);
    // The clamp ranges differ by design: low may reach one past the last sample and high may reach
    // -1. On an axis of 33 samples, a shape from 40 to 50 gives low 33 and high 32, which the next
    // test rejects as off the grid.
    gridHi = glm::clamp(glm::floor(gridHi), glm::vec3(-1), maxIndex);
    box.lo = glm::ivec3(gridLo);
    box.hi = glm::ivec3(gridHi);
    if (glm::any(glm::greaterThan(box.lo, box.hi))) return result;

    glm::ivec3 size = box.hi - box.lo + 1;
    std::size_t boxSamples = std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z);
    box.tracked = boxSamples <= kMaxTrackedBoxSamples;
    if (box.tracked) {
        box.wordsPerRow = (size.x + 63) / 64;
        // Zeroes the bits left by the previous carve, which would otherwise count as changes of
        // this one.
        changedBits_.assign(
            std::size_t(box.wordsPerRow) * std::size_t(size.y) * std::size_t(size.z), 0);
    }

    const bool dig = carve.mode != VoxelCarveMode::Add;
    // Inverse rotation: grid offsets into the shape's frame.
    const glm::mat3 toShape = glm::transpose(carve.rotation);
    RowEdit edit{this, &box, &result, dig, carve.centre, size};
    // A swept sphere is a capsule and goes through the general path, where the negative reach
    // turns row trimming off.
    if (carve.shape == VoxelShape::Sphere && distance.depth == 0) {
        edit.Run(RowEdit::SphereRows{carve.centre, carve.radius}, carve.radius + kBandVoxels);
    } else {
        edit.Run(RowEdit::ShapeRows<ShapeDistance>{distance, toShape, carve.centre}, -1.0f);
    }
    // Digs are exempt because they only raise samples and so cannot fill the border. This runs
    // before remeshing, so the meshes see the raised values.
    if (!dig && keepBorderLayers_ > 0 && box.AnyChanged()) {
        // Fills never reach the kept border. Treat the whole box as possibly changed there.
        ApplyBorder(box.lo, box.hi);
    }
    result.changed = box.AnyChanged();
    return result;
}

// Bits [x0, x0 + width) of the changed-sample record of row (y, z), in box coordinates of the
// grid; positions outside the box read as unchanged. width <= 64.
std::uint64_t VoxelGrid::ChangedBits(const CarveBox& box, int x0, int width, int y, int z) const {
    // Needs a tracked box; without one, changedBits_ does not describe this edit.
    if (y < box.lo.y || y > box.hi.y || z < box.lo.z || z > box.hi.z) return 0;
    const glm::ivec3 size = box.hi - box.lo + 1;
    const std::uint64_t* bits =
        changedBits_.data() +
        std::size_t(box.wordsPerRow) *
            (std::size_t(y - box.lo.y) + std::size_t(size.y) * std::size_t(z - box.lo.z));
    auto word = [&](int w) -> std::uint64_t {
        return (w >= 0 && w < box.wordsPerRow) ? bits[w] : 0;
    };
    const int offset = x0 - box.lo.x;
    // Division rounding down, also for negative offsets, which occur when a chunk's ring starts
    // before the box. Offset -1 gives word -1 and bit 63, so the box's first sample appears at bit
    // 1 of the result.
    const int w = offset >= 0 ? offset / 64 : -((63 - offset) / 64);
    const int b = offset - w * 64;
    std::uint64_t changed = word(w) >> b;
    // Joins in the next word's low bits; for b = 0 the shift would be by 64, which is undefined.
    // The mask below avoids that same shift for width 64.
    if (b) changed |= word(w + 1) << (64 - b);
    return width < 64 ? changed & ((std::uint64_t(1) << width) - 1) : changed;
}

// For a chunk whose signs did not change: whether a changed sample is an end of one of its
// surface-crossing edges or a gradient neighbour of one, which is exactly when its triangles
// can move.
bool VoxelGrid::ChangeShapesVertices(const CarveBox& box, const ChunkSigns& signs) const {
    ChunkReach reach;
    voxel_detail::BuildChunkReach(signs, reach);
    const glm::ivec3 ring = signs.origin - 1;  // first sample of the chunk's ring
    // A chunk of n cells has n + 1 samples per axis, plus one ring sample at each end: 8 cells
    // give 11.
    const int width = signs.cells.x + 3;
    for (int rz = 0; rz < signs.cells.z + 3; ++rz)
        for (int ry = 0; ry < signs.cells.y + 3; ++ry)
            if (reach.rows[rz][ry] &&
                (ChangedBits(box, ring.x, width, ring.y + ry, ring.z + rz) & reach.rows[rz][ry]))
                return true;
    return false;
}

// Runs the cheap tests first and meshes only when triangles may have appeared, vanished or moved.
// Its conditions depend on order, because each relies on cases the earlier ones ruled out.
void VoxelGrid::RemeshChunkIfTouched(const CarveBox& box, glm::ivec3 chunk,
                                     VoxelCarveResult& result) {
    const int index = ChunkIndex(chunk);
    const bool hadPiece = chunkPiece_[std::size_t(index)] >= 0;
    const glm::ivec3 lo = chunk * kVoxelChunkCells,
                     hi = glm::min(lo + kVoxelChunkCells, counts_ - 1);
    // The chunk's own samples are enough here, since the ring affects normals but not which edges
    // cross the surface. An untracked edit counts as flipped everywhere, which also keeps the
    // later bit test from reading a record that was not made.
    const bool flipped = !box.tracked || BoxesOverlap(box.flippedLo, box.flippedHi, lo, hi);
    // Same signs as before and no triangles before: still none.
    if (!hadPiece && !flipped) return;
    ChunkSigns signs;
    voxel_detail::BuildChunkSigns(*this, chunk, signs);
    // No surface now and none before. A chunk that had a piece goes on, so that an empty result
    // removes it.
    if (!signs.mixed && !hadPiece) return;
    if (!flipped && !ChangeShapesVertices(box, signs)) return;
    VoxelMesh mesh;
    glm::vec3 meshLo(0), meshHi(0);
    voxel_detail::MeshChunk(*this, signs, mesh, &meshLo, &meshHi);
    StorePiece(index, chunk, std::move(mesh), meshLo, meshHi);
    // Counts removed pieces too, since they pass through the same store step.
    ++result.chunksRebuilt;
}

void VoxelGrid::RemeshTouchedChunks(const CarveBox& box, VoxelCarveResult& result) {
    // A chunk's triangles read its samples and a one-sample ring around them (gradients), so any
    // chunk whose ring meets a changed sample is a candidate. Chunk c spans samples
    // [8c - 1, 8c + 9] with its ring.
    glm::ivec3 first, last;
    for (int c = 0; c < 3; ++c) {
        // The lowest candidate is the first chunk whose ring end, 8c + 9, reaches the change. A
        // change starting at 20 gives low = 11 and chunk 2, whose ring covers 15 to 25. One ending
        // at 23 reaches chunk 3, whose ring starts there.
        int low = box.changedLo[c] - kVoxelChunkCells - 1;
        first[c] = std::max(low > 0 ? (low + kVoxelChunkCells - 1) / kVoxelChunkCells : 0, 0);
        last[c] = std::min((box.changedHi[c] + 1) / kVoxelChunkCells, chunkCounts_[c] - 1);
    }
    for (int cz = first.z; cz <= last.z; ++cz)
        for (int cy = first.y; cy <= last.y; ++cy)
            for (int cx = first.x; cx <= last.x; ++cx)
                RemeshChunkIfTouched(box, {cx, cy, cz}, result);
}

VoxelCarveResult VoxelGrid::CarveSamplesOnly(const VoxelCarve& carve) {
    CarveBox box;
    VoxelCarveResult result = EditSamples(carve, box);
    if (result.changed) meshesOutOfDate_ = true;
    return result;
}

VoxelCarveResult VoxelGrid::Carve(const VoxelCarve& carve) {
    // With stale meshes, a partial rebuild would leave other chunks wrong, so only the samples are
    // edited and the mark stays for the next full rebuild.
    if (meshesOutOfDate_) return CarveSamplesOnly(carve);
    CarveBox box;
    VoxelCarveResult result = EditSamples(carve, box);
    if (!result.changed) return result;
    RemeshTouchedChunks(box, result);
    return result;
}

}  // namespace floe
