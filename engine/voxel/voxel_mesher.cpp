#include "engine/voxel/voxel_mesher.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/voxel/voxel_tables.hpp"

namespace floe::voxel_detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "sign gathering reads bytes as little-endian words");

// Sign bits of eight bytes: bit i is the top bit of byte i.
inline std::uint32_t SignBits8(const std::int8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    // The mask leaves one bit per byte, and the multiplication moves these into the top byte in
    // order without carries. Negative bytes 0 and 2 give 0b101, or 5.
    return std::uint32_t(((word & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
}

// The same for sixteen bytes.
inline std::uint32_t SignBits16(const std::int8_t* p) {
#if defined(__SSE2__)
    return std::uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
#else
    return SignBits8(p) | (SignBits8(p + 8) << 8);
#endif
}

// Everything one extraction needs besides the output; kept per thread so meshing allocates
// nothing once warm.
struct Scratch {
    // The chunk's samples with a one-sample ring, edge samples repeated outside the grid.
    std::int8_t block[kRingSamples * kRingSamples * kRingSamples];
    // Vertex index of each (sample, axis) edge of the chunk that crosses the surface (the
    // others are never read).
    std::uint16_t edgeVertex[kChunkSamples * kChunkSamples * kChunkSamples * 3];
    // Per vertex of the chunk, while it is made: the values it is made from, one array per
    // value so that the arithmetic vectorises. The samples at the edge's ends, the gradients
    // there, the edge's low end; then the position (p) and normal (in g0).
    enum Lane { kD0, kD1, kG0x, kG0y, kG0z, kG1x, kG1y, kG1z, kPx, kPy, kPz, kLanes };
    std::vector<float> lanes[kLanes];
    std::vector<std::uint32_t> cells;  // per vertex: the edge's low end, x | y << 8 | z << 16
    // The triangles, sized for the worst case once; copied out at exact size.
    std::vector<std::uint16_t> indices;
};

Scratch& LocalScratch() {
    // The braces zero the cache on first use, and MeshChunk returns it to zero before it ends;
    // that is what lets 0 mean "none yet".
    thread_local Scratch scratch{};
    return scratch;
}

// Index steps to the next sample along x, y and z in the ringed block; the pair below does the
// same for the edge cache, before its factor of 3.
constexpr int kBX = 1, kBY = kRingSamples, kBZ = kRingSamples * kRingSamples;
constexpr int kKY = kChunkSamples, kKZ = kChunkSamples * kChunkSamples;

// Where a chunk's samples are read from: `at` is chunk sample (0, 0, 0), rows step by `sy`,
// planes by `sz`, and one sample around the chunk can be read on every side.
struct SampleView {
    const std::int8_t* at;
    std::ptrdiff_t sy, sz;
};

// Away from the grid's faces a chunk is read in place; at a face, its samples and ring are
// copied into `block` with edge samples repeated outside the grid.
SampleView ViewOf(const VoxelGrid& grid, const ChunkSigns& signs, std::int8_t* block) {
    glm::ivec3 n = grid.SampleCounts();
    const std::int8_t* samples = grid.Samples().data();
    glm::ivec3 o = signs.origin - 1;
    if (glm::all(glm::greaterThanEqual(o, glm::ivec3(0))) &&
        glm::all(glm::lessThan(o + kRingSamples - 1, n)))
        return {samples + grid.IndexOf(signs.origin.x, signs.origin.y, signs.origin.z), n.x,
                std::ptrdiff_t(n.x) * n.y};
    int width = signs.cells.x + 3;
    int x0 = std::max(o.x, 0), x1 = std::min(o.x + width - 1, n.x - 1);
    for (int lz = 0; lz < signs.cells.z + 3; ++lz) {
        int gz = std::clamp(o.z + lz, 0, n.z - 1);
        for (int ly = 0; ly < signs.cells.y + 3; ++ly) {
            int gy = std::clamp(o.y + ly, 0, n.y - 1);
            const std::int8_t* row = samples + grid.IndexOf(0, gy, gz);
            std::int8_t* dst = block + ly * kBY + lz * kBZ;
            if (x0 == o.x && x1 == o.x + kRingSamples - 1) {
                std::memcpy(dst, row + x0, kRingSamples);  // fixed size: inlined
                continue;
            }
            std::memcpy(dst + (x0 - o.x), row + x0, std::size_t(x1 - x0 + 1));
            for (int lx = 0; lx < x0 - o.x; ++lx) dst[lx] = row[0];
            for (int lx = x1 - o.x + 1; lx < width; ++lx) dst[lx] = row[n.x - 1];
        }
    }
    return {block + kBX + kBY + kBZ, kBY, kBZ};
}

}  // namespace

void BuildChunkSigns(const VoxelGrid& grid, glm::ivec3 chunk, ChunkSigns& signs) {
    glm::ivec3 n = grid.SampleCounts();
    signs.origin = chunk * kVoxelChunkCells;
    // The last chunk takes what is left: with 34 samples and 16-cell chunks, chunk 2 starts at 32
    // and has 1 cell.
    signs.cells = glm::min(glm::ivec3(kVoxelChunkCells), n - 1 - signs.origin);
    const std::int8_t* samples = grid.Samples().data();
    // One bit per sample, which is one more than the cells: 16 cells give (2 << 16) - 1 = 0x1FFFF,
    // 17 bits.
    std::uint32_t keep = (2u << signs.cells.x) - 1;
    std::uint32_t anyInside = 0, allInside = keep;
    for (int z = 0; z <= signs.cells.z; ++z) {
        for (int y = 0; y <= signs.cells.y; ++y) {
            // Reads whole words; the grid pads its storage so the last row may overrun.
            const std::int8_t* p =
                samples + grid.IndexOf(signs.origin.x, signs.origin.y + y, signs.origin.z + z);
            std::uint32_t bits = 0;
            for (int i = 0; i + 8 <= kChunkSamples; i += 8) bits |= SignBits8(p + i) << i;
            constexpr int kTail = kChunkSamples / 8 * 8;
            if constexpr (kTail < kChunkSamples) {
                for (int i = kTail; i < kChunkSamples; ++i)
                    bits |= std::uint32_t(std::uint8_t(p[i]) >> 7) << i;
            }
            // Drops signs read past the chunk, which belong to the next row or the storage padding
            // and would give false crossings.
            bits &= keep;
            signs.rows[z][y] = bits;
            anyInside |= bits;
            allInside &= bits;
        }
    }
    // Every sample on one side means no cell can hold surface.
    signs.mixed = anyInside != 0 && allInside != keep;
}

GridSigns::GridSigns(const VoxelGrid& grid) : counts_(grid.SampleCounts()) {
    if (grid.Empty()) return;
    wordsPerRow_ = (counts_.x + 63) / 64 + 1;
    const std::size_t rows = std::size_t(counts_.y) * std::size_t(counts_.z);
    bits_.assign(rows * std::size_t(wordsPerRow_), 0);
    const std::int8_t* samples = grid.Samples().data();
    const int tail = counts_.x % 64;
    for (std::size_t r = 0; r < rows; ++r) {
        // Whole words at a time; the grid pads its storage, and bits past the row are dropped.
        const std::int8_t* p = samples + r * std::size_t(counts_.x);
        std::uint64_t* out = bits_.data() + r * std::size_t(wordsPerRow_);
        for (int x = 0; x < counts_.x; x += 16)
            out[x >> 6] |= std::uint64_t(SignBits16(p + x)) << (x & 63);
        if (tail) out[counts_.x >> 6] &= (std::uint64_t(1) << tail) - 1;
    }
}

void GridSigns::ChunkSignsOf(glm::ivec3 chunk, ChunkSigns& signs) const {
    signs.origin = chunk * kVoxelChunkCells;
    signs.cells = glm::min(glm::ivec3(kVoxelChunkCells), counts_ - 1 - signs.origin);
    const std::uint32_t keep = (2u << signs.cells.x) - 1;
    const int word = signs.origin.x >> 6, shift = signs.origin.x & 63;
    std::uint32_t anyInside = 0, allInside = keep;
    for (int z = 0; z <= signs.cells.z; ++z) {
        for (int y = 0; y <= signs.cells.y; ++y) {
            const std::uint64_t* row = bits_.data() +
                                       (std::size_t(signs.origin.y + y) +
                                        std::size_t(counts_.y) * std::size_t(signs.origin.z + z)) *
                                           std::size_t(wordsPerRow_) +
                                       word;
            std::uint64_t w = row[0] >> shift;
            if (shift + kChunkSamples > 64) w |= row[1] << (64 - shift);
            const std::uint32_t bits = std::uint32_t(w) & keep;
            signs.rows[z][y] = bits;
            anyInside |= bits;
            allInside &= bits;
        }
    }
    signs.mixed = anyInside != 0 && allInside != keep;
}

void GridSigns::MixedChunks(int cy, int cz, std::vector<std::uint64_t>& mixed) const {
    const int chunksX = (counts_.x - 2) / kVoxelChunkCells + 1;
    mixed.assign(std::size_t(chunksX + 63) / 64, 0);
    if (bits_.empty()) return;
    // Per sample column of the row of chunks: some sample inside, every sample inside.
    std::uint64_t any[VoxelGrid::kMaxSamplesPerAxis / 64 + 1] = {};
    std::uint64_t all[VoxelGrid::kMaxSamplesPerAxis / 64 + 1];
    std::fill(all, all + wordsPerRow_, ~std::uint64_t{0});
    const int y0 = cy * kVoxelChunkCells, z0 = cz * kVoxelChunkCells;
    const int y1 = std::min(y0 + kVoxelChunkCells, counts_.y - 1),
              z1 = std::min(z0 + kVoxelChunkCells, counts_.z - 1);
    for (int z = z0; z <= z1; ++z)
        for (int y = y0; y <= y1; ++y) {
            const std::uint64_t* row =
                bits_.data() + (std::size_t(y) + std::size_t(counts_.y) * std::size_t(z)) *
                                   std::size_t(wordsPerRow_);
            for (int w = 0; w < wordsPerRow_; ++w) {
                any[w] |= row[w];
                all[w] &= row[w];
            }
        }
    for (int cx = 0; cx < chunksX; ++cx) {
        const int x0 = cx * kVoxelChunkCells,
                  cells = std::min(kVoxelChunkCells, counts_.x - 1 - x0);
        const std::uint64_t keep = (std::uint64_t(2) << cells) - 1;
        const int word = x0 >> 6, shift = x0 & 63;
        auto window = [&](const std::uint64_t* v) {
            std::uint64_t w = v[word] >> shift;
            if (shift + kChunkSamples > 64) w |= v[word + 1] << (64 - shift);
            return w & keep;
        };
        if (window(any) != 0 && window(all) != keep)
            mixed[std::size_t(cx) / 64] |= std::uint64_t(1) << (cx % 64);
    }
}

void BuildChunkReach(const ChunkSigns& signs, ChunkReach& reach) {
    std::memset(reach.rows, 0, sizeof reach.rows);
    const glm::ivec3 c = signs.cells;
    std::uint32_t cellBits = (1u << c.x) - 1;
    // Marks the samples at either end of an edge the surface crosses.
    std::uint32_t ends[kChunkSamples][kChunkSamples] = {};
    for (int z = 0; z <= c.z; ++z) {
        for (int y = 0; y <= c.y; ++y) {
            std::uint32_t m = signs.rows[z][y];
            // Bit x is set when samples x and x + 1 differ: m = 0b0110 gives 0b0101, so edges 0-1
            // and 2-3 cross and samples 0 to 3 are marked. The mask drops the chunk's last sample,
            // which has no right neighbour here.
            std::uint32_t ex = (m ^ (m >> 1)) & cellBits;
            ends[z][y] |= ex | (ex << 1);
            if (y < c.y) {
                std::uint32_t ey = m ^ signs.rows[z][y + 1];
                ends[z][y] |= ey;
                ends[z][y + 1] |= ey;
            }
            if (z < c.z) {
                std::uint32_t ez = m ^ signs.rows[z + 1][y];
                ends[z][y] |= ez;
                ends[z + 1][y] |= ez;
            }
        }
    }
    for (int z = 0; z <= c.z; ++z) {
        for (int y = 0; y <= c.y; ++y) {
            std::uint32_t a = ends[z][y];
            if (!a) continue;
            // Ring coordinates are one higher than chunk coordinates. Each marked sample adds
            // itself and its six neighbours, matching what `gradient` and the interpolation in
            // MeshChunk read. Ring places outside the grid repeat a sample that is itself marked
            // as a centre.
            std::uint32_t centre = a << 1;
            reach.rows[z + 1][y + 1] |= centre | (centre << 1) | (centre >> 1);
            reach.rows[z + 1][y] |= centre;
            reach.rows[z + 1][y + 2] |= centre;
            reach.rows[z][y + 1] |= centre;
            reach.rows[z + 2][y + 1] |= centre;
        }
    }
}

namespace {

// Vertices [begin, end) on edges along Axis, one array per value (the arrays never overlap,
// which lets the loop vectorise). In: the edge's low end (chunk samples from `origin`), the
// samples d0, d1 at its ends and the gradients there (g0 in n*, g1). Out: positions in p*,
// unit normals in n*.
template <int Axis>
void VertexValues(int begin, int end, glm::vec3 origin, const std::uint32_t* __restrict cell,
                  const float* __restrict d0, const float* __restrict d1,
                  const float* __restrict g1x, const float* __restrict g1y,
                  const float* __restrict g1z, float* __restrict px, float* __restrict py,
                  float* __restrict pz, float* __restrict nx, float* __restrict ny,
                  float* __restrict nz) {
    for (int v = begin; v < end; ++v) {
        // Kept off the corners so that no two edges of a piece share a position.
        float t = d0[v] / (d0[v] - d1[v]);
        t = t < 1.0f / 256 ? 1.0f / 256 : t;
        t = t > 255.0f / 256 ? 255.0f / 256 : t;
        const float gx = nx[v] + t * (g1x[v] - nx[v]), gy = ny[v] + t * (g1y[v] - ny[v]),
                    gz = nz[v] + t * (g1z[v] - nz[v]);
        const float len2 = gx * gx + gy * gy + gz * gz;
        const float inv = 1.0f / std::sqrt(len2);
        // Flat field around the edge: face from the inside end to the outside end.
        const bool flat = !(len2 > 1e-12f);
        const float away = d0[v] < 0 ? 1.0f : -1.0f;
        nx[v] = flat ? (Axis == 0 ? away : 0.0f) : gx * inv;
        ny[v] = flat ? (Axis == 1 ? away : 0.0f) : gy * inv;
        nz[v] = flat ? (Axis == 2 ? away : 0.0f) : gz * inv;
        const float x = origin.x + float(int(cell[v] & 0xFFu)),
                    y = origin.y + float(int((cell[v] >> 8) & 0xFFu)),
                    z = origin.z + float(int(cell[v] >> 16));
        px[v] = Axis == 0 ? x + t : x;
        py[v] = Axis == 1 ? y + t : y;
        pz[v] = Axis == 2 ? z + t : z;
    }
}

// The inputs of VertexValues for the crossing edges along Axis whose low ends are the set bits
// of `bits` in row (y, z) of the chunk, as vertices from `v` on; returns the next vertex.
template <int Axis>
int GatherRow(std::uint32_t bits, int y, int z, const SampleView& view, int v, float* const* lane,
              std::uint32_t* cell, std::uint16_t* edgeVertex) {
    using L = Scratch::Lane;
    float *d0 = lane[L::kD0], *d1 = lane[L::kD1];
    float *g0x = lane[L::kG0x], *g0y = lane[L::kG0y], *g0z = lane[L::kG0z];
    float *g1x = lane[L::kG1x], *g1y = lane[L::kG1y], *g1z = lane[L::kG1z];
    const std::ptrdiff_t sy = view.sy, sz = view.sz;
    const std::ptrdiff_t along = Axis == 0 ? 1 : Axis == 1 ? sy : sz;
    const std::int8_t* row = view.at + y * sy + z * sz;
    const int rowKey = (y * kKY + z * kKZ) * 3 + Axis;
    const std::uint32_t cellYZ = std::uint32_t(y) << 8 | std::uint32_t(z) << 16;
    for (; bits; bits &= bits - 1, ++v) {
        const int x = std::countr_zero(bits);
        const std::int8_t* b0 = row + x;
        const std::int8_t* b1 = b0 + along;
        d0[v] = b0[0];
        d1[v] = b1[0];
        g0x[v] = float(b0[1] - b0[-1]);
        g0y[v] = float(b0[sy] - b0[-sy]);
        g0z[v] = float(b0[sz] - b0[-sz]);
        g1x[v] = float(b1[1] - b1[-1]);
        g1y[v] = float(b1[sy] - b1[-sy]);
        g1z[v] = float(b1[sz] - b1[-sz]);
        cell[v] = std::uint32_t(x) | cellYZ;
        edgeVertex[rowKey + x * 3] = std::uint16_t(v);
    }
    return v;
}

// Smallest and largest of n > 0 values, all >= 0 (grid positions): such floats order as their
// bit patterns do, and an integer reduction vectorises where a float one may not.
void RangeOfNonNegative(const float* values, int n, float& lo, float& hi) {
    std::int32_t low = std::numeric_limits<std::int32_t>::max(), high = 0;
    for (int i = 0; i < n; ++i) {
        std::int32_t bits;
        std::memcpy(&bits, values + i, sizeof bits);
        low = bits < low ? bits : low;
        high = bits > high ? bits : high;
    }
    std::memcpy(&lo, &low, sizeof lo);
    std::memcpy(&hi, &high, sizeof hi);
}

// Three arrays read as one of vectors, so a mesh's vectors are filled straight from them (one
// allocation, no zeroing, no copy).
struct Triples {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = glm::vec3;
    using difference_type = std::ptrdiff_t;
    using pointer = const glm::vec3*;
    using reference = glm::vec3;
    const float *x, *y, *z;
    difference_type i;
    glm::vec3 operator*() const { return {x[i], y[i], z[i]}; }
    Triples& operator++() {
        ++i;
        return *this;
    }
    Triples operator++(int) {
        Triples old = *this;
        ++i;
        return old;
    }
    Triples& operator+=(difference_type d) {
        i += d;
        return *this;
    }
    Triples& operator--() {
        --i;
        return *this;
    }
    Triples& operator-=(difference_type d) {
        i -= d;
        return *this;
    }
    Triples operator+(difference_type d) const { return {x, y, z, i + d}; }
    Triples operator-(difference_type d) const { return {x, y, z, i - d}; }
    glm::vec3 operator[](difference_type d) const { return *(*this + d); }
    difference_type operator-(const Triples& o) const { return i - o.i; }
    auto operator<=>(const Triples& o) const { return i <=> o.i; }
    bool operator==(const Triples& o) const { return i == o.i; }
};

// Marching cubes over one chunk, in two sweeps: first one vertex on every edge that crosses
// the surface (the crossings of a whole row of edges come from its sign bits at once), then the
// triangles of every cell that holds surface, which only look up their edges' vertices.
class ChunkMesher {
  public:
    ChunkMesher(const ChunkSigns& signs, Scratch& scratch)
        : signs_(signs), s_(scratch), origin_(signs.origin) {}

    void Run(const VoxelGrid& grid, VoxelMesh& out, glm::vec3* boundsMin, glm::vec3* boundsMax) {
        view_ = ViewOf(grid, signs_, s_.block);
        for (int k = 0; k < Scratch::kLanes; ++k) lane_[k] = s_.lanes[k].data();
        MakeAxisVertices<0>();
        MakeAxisVertices<1>();
        MakeAxisVertices<2>();
        Interleave(out);
        MakeTriangles();
        out.indices.assign(s_.indices.begin(), s_.indices.begin() + indexCount_);
        if (vertexCount_ > 0 && boundsMin) *boundsMin = lo_;
        if (vertexCount_ > 0 && boundsMax) *boundsMax = hi_;
    }

  private:
    static int EdgeKey(int x, int y, int z, int axis) { return (x + y * kKY + z * kKZ) * 3 + axis; }

    // Crossing edges along Axis whose low ends lie in row (y, z): bit x for the edge from
    // sample x.
    template <int Axis>
    std::uint32_t Crossings(int y, int z) const {
        const std::uint32_t row = signs_.rows[z][y];
        if constexpr (Axis == 0) return (row ^ (row >> 1)) & ((1u << signs_.cells.x) - 1);
        if constexpr (Axis == 1) return row ^ signs_.rows[z][y + 1];
        return row ^ signs_.rows[z + 1][y];
    }

    // A vertex on every crossing edge along Axis (the next indices, row by row), then the
    // arithmetic of all of them at once.
    template <int Axis>
    void MakeAxisVertices() {
        const glm::ivec3 c = signs_.cells;
        // Edges along an axis start on every sample but the last along it.
        const int zEnd = Axis == 2 ? c.z - 1 : c.z, yEnd = Axis == 1 ? c.y - 1 : c.y;
        const int begin = int(vertexCount_);
        int v = begin;
        for (int z = 0; z <= zEnd; ++z)
            for (int y = 0; y <= yEnd; ++y)
                if (std::uint32_t bits = Crossings<Axis>(y, z))
                    v = GatherRow<Axis>(bits, y, z, view_, v, lane_, s_.cells.data(),
                                        s_.edgeVertex);
        using L = Scratch::Lane;
        VertexValues<Axis>(begin, v, origin_, s_.cells.data(), lane_[L::kD0], lane_[L::kD1],
                           lane_[L::kG1x], lane_[L::kG1y], lane_[L::kG1z], lane_[L::kPx],
                           lane_[L::kPy], lane_[L::kPz], lane_[L::kG0x], lane_[L::kG0y],
                           lane_[L::kG0z]);
        vertexCount_ = std::size_t(v);
    }

    // The vertices out as positions and normals, and the box around them.
    void Interleave(VoxelMesh& out) {
        using L = Scratch::Lane;
        const int n = int(vertexCount_);
        const float *px = lane_[L::kPx], *py = lane_[L::kPy], *pz = lane_[L::kPz];
        const float *nx = lane_[L::kG0x], *ny = lane_[L::kG0y], *nz = lane_[L::kG0z];
        out.positions.assign(Triples{px, py, pz, 0}, Triples{px, py, pz, n});
        out.normals.assign(Triples{nx, ny, nz, 0}, Triples{nx, ny, nz, n});
        RangeOfNonNegative(px, n, lo_.x, hi_.x);
        RangeOfNonNegative(py, n, lo_.y, hi_.y);
        RangeOfNonNegative(pz, n, lo_.z, hi_.z);
    }

    // Per cube case, its triangles' corners as places in the edge table relative to the cell.
    struct CaseKeys {
        std::uint8_t count[256];  // indices (three per triangle)
        std::uint16_t keys[256][kMaxCaseTriangles * 3];
    };
    static const CaseKeys& Keys() {
        static const CaseKeys keys = [] {
            const CubeTables& tables = Tables();
            int edgeKey[12];
            for (int e = 0; e < 12; ++e) {
                const int corner = tables.edgeCorner[e][0];
                edgeKey[e] = EdgeKey(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1, e >> 2);
            }
            CaseKeys k{};
            for (int c = 0; c < 256; ++c) {
                k.count[c] = std::uint8_t(tables.cases[c].triangleCount * 3);
                for (int i = 0; i < k.count[c]; ++i)
                    k.keys[c][i] = std::uint16_t(edgeKey[tables.cases[c].edges[i]]);
            }
            return k;
        }();
        return keys;
    }

    void MakeTriangles() {
        const CaseKeys& keys = Keys();
        const glm::ivec3 c = signs_.cells;
        std::uint16_t* indices = s_.indices.data();
        for (int z = 0; z < c.z; ++z) {
            for (int y = 0; y < c.y; ++y) {
                const std::uint32_t r00 = signs_.rows[z][y], r10 = signs_.rows[z][y + 1];
                const std::uint32_t r01 = signs_.rows[z + 1][y], r11 = signs_.rows[z + 1][y + 1];
                const std::uint32_t any = r00 | r10 | r01 | r11, all = r00 & r10 & r01 & r11;
                std::uint32_t mixed = (any | (any >> 1)) & ~(all & (all >> 1)) & ((1u << c.x) - 1);
                for (; mixed; mixed &= mixed - 1) {
                    const int x = std::countr_zero(mixed);
                    const unsigned cubeCase = ((r00 >> x) & 3) | (((r10 >> x) & 3) << 2) |
                                              (((r01 >> x) & 3) << 4) | (((r11 >> x) & 3) << 6);
                    const std::uint16_t* cell = s_.edgeVertex + EdgeKey(x, y, z, 0);
                    const std::uint16_t* key = keys.keys[cubeCase];
                    std::uint16_t* out = indices + indexCount_;
                    const int n = keys.count[cubeCase];
                    for (int i = 0; i < n; i += 3) {
                        out[i] = cell[key[i]];
                        out[i + 1] = cell[key[i + 1]];
                        out[i + 2] = cell[key[i + 2]];
                    }
                    indexCount_ += std::size_t(n);
                }
            }
        }
    }

    const ChunkSigns& signs_;
    Scratch& s_;
    float* lane_[Scratch::kLanes];
    SampleView view_{};
    const glm::vec3 origin_;
    std::size_t vertexCount_ = 0, indexCount_ = 0;
    glm::vec3 lo_{0.0f}, hi_{0.0f};
};

}  // namespace

void MeshChunk(const VoxelGrid& grid, const ChunkSigns& signs, VoxelMesh& out, glm::vec3* boundsMin,
               glm::vec3* boundsMax) {
    out.positions.clear();
    out.normals.clear();
    out.indices.clear();
    if (!signs.mixed) return;
    Scratch& s = LocalScratch();
    constexpr std::size_t kMaxVertices =
        std::size_t(kChunkSamples) * kChunkSamples * kChunkSamples * 3;
    constexpr std::size_t kMaxIndices =
        std::size_t(kVoxelChunkCells) * kVoxelChunkCells * kVoxelChunkCells * kMaxCaseTriangles * 3;
    if (s.indices.size() < kMaxIndices) {
        s.indices.resize(kMaxIndices);
        for (auto& lane : s.lanes) lane.resize(kMaxVertices);
        s.cells.resize(kMaxVertices);
    }
    ChunkMesher(signs, s).Run(grid, out, boundsMin, boundsMax);
}

}  // namespace floe::voxel_detail

namespace floe {

VoxelMesh ExtractChunkMesh(const VoxelGrid& grid, glm::ivec3 chunk) {
    VoxelMesh mesh;
    glm::ivec3 counts = grid.ChunkCounts();
    if (glm::any(glm::lessThan(chunk, glm::ivec3(0))) ||
        glm::any(glm::greaterThanEqual(chunk, counts)))
        return mesh;
    voxel_detail::ChunkSigns signs;
    voxel_detail::BuildChunkSigns(grid, chunk, signs);
    voxel_detail::MeshChunk(grid, signs, mesh);
    return mesh;
}

}  // namespace floe
