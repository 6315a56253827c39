#include "engine/voxel/voxel_mesher.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "engine/voxel/voxel_tables.hpp"

namespace floe::voxel_detail {
namespace {

static_assert(std::endian::native == std::endian::little,
              "sign gathering reads bytes as little-endian words");

// Sign bits of eight bytes: bit i is the top bit of byte i.
inline std::uint32_t SignBits8(const std::int8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return std::uint32_t(((word & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
}

// Everything one extraction needs besides the output; kept per thread so meshing allocates
// nothing once warm.
struct Scratch {
    // The chunk's samples with a one-sample ring, edge samples repeated outside the grid.
    std::int8_t block[kRingSamples * kRingSamples * kRingSamples];
    // Vertex index + 1 of each (sample, axis) edge of the chunk; 0 = none yet.
    std::uint16_t edgeVertex[kChunkSamples * kChunkSamples * kChunkSamples * 3];
    std::vector<std::uint32_t> usedKeys;
    // Output, sized for the worst case once; copied out at exact size.
    std::vector<glm::vec3> positions, normals;
    std::vector<std::uint16_t> indices;
};

Scratch& LocalScratch() {
    thread_local Scratch scratch{};
    return scratch;
}

constexpr int kBX = 1, kBY = kRingSamples, kBZ = kRingSamples * kRingSamples;
constexpr int kKY = kChunkSamples, kKZ = kChunkSamples * kChunkSamples;

void GatherBlock(const VoxelGrid& grid, const ChunkSigns& signs, std::int8_t* block) {
    glm::ivec3 n = grid.SampleCounts();
    const std::int8_t* samples = grid.Samples().data();
    glm::ivec3 o = signs.origin - 1;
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
}

}  // namespace

void BuildChunkSigns(const VoxelGrid& grid, glm::ivec3 chunk, ChunkSigns& signs) {
    glm::ivec3 n = grid.SampleCounts();
    signs.origin = chunk * kVoxelChunkCells;
    signs.cells = glm::min(glm::ivec3(kVoxelChunkCells), n - 1 - signs.origin);
    const std::int8_t* samples = grid.Samples().data();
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
            bits &= keep;
            signs.rows[z][y] = bits;
            anyInside |= bits;
            allInside &= bits;
        }
    }
    // Every sample on one side means no cell can hold surface.
    signs.mixed = anyInside != 0 && allInside != keep;
}

void BuildChunkReach(const ChunkSigns& signs, ChunkReach& reach) {
    std::memset(reach.rows, 0, sizeof reach.rows);
    const glm::ivec3 c = signs.cells;
    std::uint32_t cellBits = (1u << c.x) - 1;
    std::uint32_t ends[kChunkSamples][kChunkSamples] = {};
    for (int z = 0; z <= c.z; ++z) {
        for (int y = 0; y <= c.y; ++y) {
            std::uint32_t m = signs.rows[z][y];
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
            std::uint32_t centre = a << 1;
            reach.rows[z + 1][y + 1] |= centre | (centre << 1) | (centre >> 1);
            reach.rows[z + 1][y] |= centre;
            reach.rows[z + 1][y + 2] |= centre;
            reach.rows[z][y + 1] |= centre;
            reach.rows[z + 2][y + 1] |= centre;
        }
    }
}

void MeshChunk(const VoxelGrid& grid, const ChunkSigns& signs, VoxelMesh& out) {
    out.positions.clear();
    out.normals.clear();
    out.indices.clear();
    if (!signs.mixed) return;

    const CubeTables& tables = Tables();
    Scratch& s = LocalScratch();
    constexpr std::size_t kMaxVertices =
        std::size_t(kChunkSamples) * kChunkSamples * kChunkSamples * 3;
    constexpr std::size_t kMaxIndices =
        std::size_t(kVoxelChunkCells) * kVoxelChunkCells * kVoxelChunkCells * kMaxCaseTriangles * 3;
    if (s.positions.size() < kMaxVertices) {
        s.positions.resize(kMaxVertices);
        s.normals.resize(kMaxVertices);
        s.indices.resize(kMaxIndices);
        s.usedKeys.resize(kMaxVertices);
    }
    glm::vec3* outPositions = s.positions.data();
    glm::vec3* outNormals = s.normals.data();
    std::uint16_t* outIndices = s.indices.data();
    std::uint32_t* usedKeys = s.usedKeys.data();
    std::size_t vertexCount = 0, indexCount = 0;
    GatherBlock(grid, signs, s.block);

    // Per cube edge: offset of its low corner in the block and in the edge cache, and its axis.
    int edgeBlock[12], edgeKey[12], edgeAxis[12];
    glm::vec3 edgeStart[12];  // low corner of the edge, in cell units
    for (int e = 0; e < 12; ++e) {
        int corner = tables.edgeCorner[e][0];
        int cx = corner & 1, cy = (corner >> 1) & 1, cz = (corner >> 2) & 1;
        edgeAxis[e] = e >> 2;
        edgeBlock[e] = cx * kBX + cy * kBY + cz * kBZ;
        edgeKey[e] = (cx + cy * kKY + cz * kKZ) * 3 + edgeAxis[e];
        edgeStart[e] = glm::vec3(cx, cy, cz);
    }
    const int axisStride[3] = {kBX, kBY, kBZ};
    const glm::vec3 origin(signs.origin);
    const std::int8_t* block = s.block;
    std::uint16_t* cache = s.edgeVertex;

    auto gradient = [&](int b) {
        return glm::vec3(float(block[b + kBX] - block[b - kBX]),
                         float(block[b + kBY] - block[b - kBY]),
                         float(block[b + kBZ] - block[b - kBZ]));
    };

    const glm::ivec3 c = signs.cells;
    for (int z = 0; z < c.z; ++z) {
        for (int y = 0; y < c.y; ++y) {
            std::uint32_t r00 = signs.rows[z][y], r10 = signs.rows[z][y + 1];
            std::uint32_t r01 = signs.rows[z + 1][y], r11 = signs.rows[z + 1][y + 1];
            std::uint32_t any = r00 | r10 | r01 | r11, all = r00 & r10 & r01 & r11;
            std::uint32_t mixed = (any | (any >> 1)) & ~(all & (all >> 1)) & ((1u << c.x) - 1);
            while (mixed) {
                int x = std::countr_zero(mixed);
                mixed &= mixed - 1;
                unsigned cubeCase = ((r00 >> x) & 3) | (((r10 >> x) & 3) << 2) |
                                    (((r01 >> x) & 3) << 4) | (((r11 >> x) & 3) << 6);
                const CubeCase& cc = tables.cases[cubeCase];
                int cellBlock = (x + 1) * kBX + (y + 1) * kBY + (z + 1) * kBZ;
                int cellKey = (x + y * kKY + z * kKZ) * 3;
                std::uint16_t vertex[12];
                for (unsigned edges = cc.edgeMask; edges; edges &= edges - 1) {
                    int e = std::countr_zero(edges);
                    int key = cellKey + edgeKey[e];
                    std::uint16_t v = cache[key];
                    if (v == 0) {
                        int axis = edgeAxis[e];
                        int b0 = cellBlock + edgeBlock[e], b1 = b0 + axisStride[axis];
                        float d0 = block[b0], d1 = block[b1];
                        // Kept off the corners so that no two edges of a piece share a position.
                        float t = std::clamp(d0 / (d0 - d1), 1.0f / 256, 255.0f / 256);
                        glm::vec3 p = origin + glm::vec3(x, y, z) + edgeStart[e];
                        p[axis] += t;
                        glm::vec3 g0 = gradient(b0), g1 = gradient(b1);
                        glm::vec3 g = g0 + t * (g1 - g0);
                        float len2 = glm::dot(g, g);
                        glm::vec3 normal;
                        if (len2 > 1e-12f) {
                            normal = g * (1.0f / std::sqrt(len2));
                        } else {
                            // Flat field around the edge: face from the inside end to the outside
                            // end.
                            normal = glm::vec3(0);
                            normal[axis] = d0 < 0 ? 1.0f : -1.0f;
                        }
                        outPositions[vertexCount] = p;
                        outNormals[vertexCount] = normal;
                        usedKeys[vertexCount] = std::uint32_t(key);
                        v = std::uint16_t(++vertexCount);
                        cache[key] = v;
                    }
                    vertex[e] = std::uint16_t(v - 1);
                }
                const std::uint8_t* tri = cc.edges;
                for (int i = 0; i < cc.triangleCount * 3; ++i)
                    outIndices[indexCount + i] = vertex[tri[i]];
                indexCount += std::size_t(cc.triangleCount) * 3;
            }
        }
    }
    for (std::size_t i = 0; i < vertexCount; ++i) cache[usedKeys[i]] = 0;
    out.positions.assign(outPositions, outPositions + vertexCount);
    out.normals.assign(outNormals, outNormals + vertexCount);
    out.indices.assign(outIndices, outIndices + indexCount);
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
