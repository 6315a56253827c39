#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <set>
#include <tuple>

#include "engine/voxel/voxel_grid.hpp"
#include "engine/voxel/voxel_island.hpp"
#include "tests/voxel/voxel_checks.hpp"

namespace floe {
namespace {

using voxel_test::ClosedSurfaceProblem;
using voxel_test::EnclosedVolume;

// Equal and opposite values, half a voxel either side of the surface, so a linear crossing falls
// midway along an edge.
constexpr std::int8_t kIn = -kDensityStepsPerVoxel / 2, kOut = kDensityStepsPerVoxel / 2;

TEST(VoxelMesh, EveryCubeCaseGivesAClosedSurface) {
    // One cell holds the case; the cells around it close the surface over the empty border.
    for (int cubeCase = 1; cubeCase < 256; ++cubeCase) {
        // The case's eight corners sit at samples 1 and 2 on each axis, which leaves samples 0 and
        // 3 as an empty border all round.
        VoxelGrid grid({4, 4, 4});
        // The three low bits of c pick the corner's x, y and z: c = 5 is binary 101, so the sample
        // (2, 1, 2). Bit c of cubeCase then says whether that corner is snow.
        for (int c = 0; c < 8; ++c)
            grid.SetSample({1 + (c & 1), 1 + ((c >> 1) & 1), 1 + ((c >> 2) & 1)},
                           (cubeCase >> c) & 1 ? kIn : kOut);
        grid.RebuildAllMeshes();
        EXPECT_GT(grid.TriangleIndexCount(), 0u) << "case " << cubeCase;
        EXPECT_EQ(ClosedSurfaceProblem(grid), "") << "case " << cubeCase;
        // The volume is signed, so a closed surface wound the wrong way gives a negative result
        // that the closed-surface check alone would miss.
        EXPECT_GT(EnclosedVolume(grid), 0.0) << "case " << cubeCase << " faces inwards";
    }
}

TEST(VoxelMesh, RandomSignsAcrossChunksGiveAClosedSurface) {
    // Random fields are full of ambiguous faces, in every combination, on chunk seams too.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        // The generator's sequence is fixed by the standard but the distribution's mapping is not,
        // so fields may differ between standard libraries. The checks therefore hold for any
        // field, not for recorded results.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> value(-kDensityLimit, kDensityLimit);
        VoxelGrid grid({35, 20, 35});
        grid.FillFromDistance(
            [&](glm::vec3) { return float(value(random)) / kDensityStepsPerVoxel; });
        // Has to come before the rebuild, since random snow on the outermost samples would give a
        // surface with open edges.
        grid.ClearBorder();
        grid.RebuildAllMeshes();
        // Guards the purpose of the test: with too few pieces there would be hardly any seams to
        // check.
        ASSERT_GT(grid.Pieces().size(), 4u);
        EXPECT_EQ(ClosedSurfaceProblem(grid), "") << "seed " << seed;
        EXPECT_GT(EnclosedVolume(grid), 0.0) << "seed " << seed;
    }
}

TEST(VoxelMesh, SphereHasTheRightSizeAndOutwardNormals) {
    const glm::vec3 centre(20.3f, 17.6f, 19.1f);
    const float radius = 11.0f;
    VoxelGrid grid = voxel_test::GridFrom(
        {40, 36, 40}, [&](glm::vec3 p) { return voxel_test::SphereDistance(p, centre, radius); });
    EXPECT_EQ(ClosedSurfaceProblem(grid), "");
    // For radius 11 this is about 5575 cubic voxels, so the 1 percent allowed is about 56.
    double expected = 4.0 / 3.0 * 3.14159265358979 * radius * radius * radius;
    EXPECT_NEAR(EnclosedVolume(grid), expected, expected * 0.01);
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        for (std::size_t i = 0; i < piece.mesh.positions.size(); ++i) {
            glm::vec3 out = glm::normalize(piece.mesh.positions[i] - centre);
            EXPECT_NEAR(glm::length(piece.mesh.positions[i] - centre), radius, 0.05f);
            EXPECT_NEAR(glm::length(piece.mesh.normals[i]), 1.0f, 1e-4f);
            // A dot product of 0.98 allows the normal to lean about 11 degrees from the true
            // radial direction.
            EXPECT_GT(glm::dot(piece.mesh.normals[i], out), 0.98f);
        }
        // Triangles wind so that their face normal points out too.
        for (std::size_t t = 0; t < piece.mesh.indices.size(); t += 3) {
            glm::vec3 a = piece.mesh.positions[piece.mesh.indices[t]],
                      b = piece.mesh.positions[piece.mesh.indices[t + 1]],
                      c = piece.mesh.positions[piece.mesh.indices[t + 2]];
            EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0.0f);
        }
    }
}

TEST(VoxelMesh, PiecesAreWeldedAndBelongToTheirChunk) {
    VoxelGrid grid = voxel_test::GridFrom({50, 30, 50}, [](glm::vec3 p) {
        return voxel_test::SphereDistance(p, {25, 14, 25}, 12);
    });
    std::set<std::tuple<int, int, int>> chunks;
    ASSERT_FALSE(grid.Pieces().empty());
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        EXPECT_TRUE(chunks.insert({piece.chunk.x, piece.chunk.y, piece.chunk.z}).second)
            << "two pieces for one chunk";
        EXPECT_EQ(grid.PieceOfChunk(piece.chunk), &piece);
        EXPECT_EQ(piece.mesh.indices.size() % 3, 0u);
        EXPECT_EQ(piece.mesh.positions.size(), piece.mesh.normals.size());
        // Both ends of the range are allowed, because a vertex exactly on a seam appears in the
        // pieces on either side. Welding is therefore checked within one piece, with a new set for
        // each.
        glm::vec3 lo = glm::vec3(piece.chunk * kVoxelChunkCells), hi = lo + float(kVoxelChunkCells);
        std::set<std::tuple<float, float, float>> seen;
        std::vector<bool> used(piece.mesh.positions.size(), false);
        // at() throws on an index beyond the vertex list, so a bad index fails the test instead of
        // writing outside the vector.
        for (std::uint16_t i : piece.mesh.indices) used.at(i) = true;
        for (std::size_t i = 0; i < piece.mesh.positions.size(); ++i) {
            glm::vec3 p = piece.mesh.positions[i];
            EXPECT_TRUE(seen.insert({p.x, p.y, p.z}).second) << "vertex not welded";
            EXPECT_TRUE(used[i]) << "vertex without triangle";
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, lo)) &&
                        glm::all(glm::lessThanEqual(p, hi)));
            EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, piece.boundsMin)) &&
                        glm::all(glm::lessThanEqual(p, piece.boundsMax)));
        }
    }
}

TEST(VoxelMesh, QuantisationKeepsTheSign) {
    struct Case {
        float distance;
        int expected;
    };
    // There are 32 steps per voxel: 3.9 gives 124.8 and rounds to 125, while 4.5 gives 144 and is
    // held at the limit. A tiny negative distance becomes -1, since rounding it to 0 would turn
    // snow into air.
    const Case cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {-1e-6f, -1},
        {1e-6f, 0},
        {0.5f, 16},
        {-0.5f, -16},
        {3.9f, 125},
        {4.5f, kDensityLimit},
        {-100.0f, -kDensityLimit},
        {1e30f, kDensityLimit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(QuantiseDensity(c.distance)), c.expected) << c.distance;
    EXPECT_EQ(QuantiseDensity(std::nanf("")), kDensityEmpty);
}

// The reference workload's field, unquantised.
double ReferenceField(int x, int y, int z) {
    // The largest term wins, so a point is snow only where the rim, the top and the floor at y = 2
    // all give negatives. At (64, 10, 64) the rim gives -50 or less, the top about -13 and the
    // floor -8, so the result is -8.
    double d = std::max(std::hypot((x - 64) / 56.0, (z - 64) / 56.0) * 56 - 56 +
                            6 * std::sin(0.11 * x) * std::cos(0.13 * z),
                        y - (20 + 3 * std::sin(0.07 * x + 0.05 * z)));
    d = std::max(d, 2.0 - y);
    return std::clamp(d, -8.0, 8.0);
}

// Classic marching cubes counted per cube from the 15 cases of the original method: with k the
// smaller of the inside and outside corner counts, a cube gives k triangles, except that four
// corners on one face give a single quad (2 triangles).
long TextbookTriangleCount(const std::vector<double>& field, glm::ivec3 n) {
    // x runs fastest, then y, then z. The test that fills and carves this vector repeats the same
    // formula, so the two must change together.
    auto at = [&](int x, int y, int z) { return field[std::size_t(x + n.x * (y + n.y * z))]; };
    long total = 0;
    for (int z = 0; z + 1 < n.z; ++z)
        for (int y = 0; y + 1 < n.y; ++y)
            for (int x = 0; x + 1 < n.x; ++x) {
                bool in[2][2][2];
                int inside = 0;
                for (int dz = 0; dz < 2; ++dz)
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx)
                            inside += in[dx][dy][dz] = at(x + dx, y + dy, z + dz) < 0;
                // Taking the smaller count treats a case and its inverse alike: one corner inside
                // or seven both give 1 triangle, and a cube wholly inside or outside gives 0.
                int k = std::min(inside, 8 - inside);
                if (k == 4) {
                    // s picks one of two opposite faces on each axis. With exactly four corners
                    // inside, a face whose corners all agree forces the opposite face to the other
                    // sign, so comparing with one corner there is enough.
                    for (int s = 0; s < 2; ++s) {
                        if (in[s][0][0] == in[s][0][1] && in[s][0][0] == in[s][1][0] &&
                            in[s][0][0] == in[s][1][1] && in[s][0][0] != in[1 - s][0][0])
                            k = 2;
                        if (in[0][s][0] == in[0][s][1] && in[0][s][0] == in[1][s][0] &&
                            in[0][s][0] == in[1][s][1] && in[0][s][0] != in[0][1 - s][0])
                            k = 2;
                        if (in[0][0][s] == in[0][1][s] && in[0][0][s] == in[1][0][s] &&
                            in[0][0][s] == in[1][1][s] && in[0][0][s] != in[0][0][1 - s])
                            k = 2;
                    }
                }
                total += k;
            }
    return total;
}

TEST(VoxelMesh, ReferenceWorkloadMatchesATextbookCount) {
    const glm::ivec3 n(129, 41, 129);
    std::vector<double> field(std::size_t(n.x) * n.y * n.z);
    for (int z = 0; z < n.z; ++z)
        for (int y = 0; y < n.y; ++y)
            for (int x = 0; x < n.x; ++x)
                field[std::size_t(x + n.x * (y + n.y * z))] = ReferenceField(x, y, z);
    VoxelGrid grid(n);
    grid.FillFromDistance([](glm::vec3 p) { return ReferenceField(int(p.x), int(p.y), int(p.z)); });
    grid.RebuildAllMeshes();
    double ours = double(grid.TriangleIndexCount() / 3);
    double textbook = double(TextbookTriangleCount(field, n));
    EXPECT_NEAR(ours, textbook, textbook * 0.02);
    // The figure quoted for this grid with an unquantised field.
    EXPECT_NEAR(ours, 58952, 58952 * 0.01);

    // After the 300 carves of the workload, against the textbook count of the carved field.
    for (int k = 0; k < 300; ++k) {
        // The centres spiral outwards at height 20, from 4 to about 52 samples from the middle, so
        // neighbouring carves overlap and cross many chunks.
        double a = 0.35 * k, r = 4 + 0.16 * k;
        glm::dvec3 c(64 + r * std::cos(a), 20, 64 + r * std::sin(a));
        VoxelCarve carve;
        carve.centre = glm::vec3(c);
        carve.radius = 6;
        grid.Carve(carve);
        // A box of 8 samples either way contains the whole radius of 6. Farther out the carve's
        // term is negative and cannot turn snow into air, and the count depends on signs alone.
        for (int z = std::max(0, int(c.z) - 8); z < std::min(n.z, int(c.z) + 9); ++z)
            for (int y = 12; y < 29; ++y)
                for (int x = std::max(0, int(c.x) - 8); x < std::min(n.x, int(c.x) + 9); ++x) {
                    double& d = field[std::size_t(x + n.x * (y + n.y * z))];
                    // Carving keeps the larger of the old distance and the depth inside the
                    // sphere: 2 samples from the centre the depth is 4, which is air whatever was
                    // there before.
                    d = std::max(d, 6 - glm::length(glm::dvec3(x, y, z) - c));
                }
    }
    ours = double(grid.TriangleIndexCount() / 3);
    textbook = double(TextbookTriangleCount(field, n));
    EXPECT_NEAR(ours, textbook, textbook * 0.02);
    // No full rebuild follows the carves, so this compares the meshes they updated piece by piece
    // with an extraction of the final grid.
    EXPECT_EQ(voxel_test::DifferenceFromFreshExtraction(grid), "");
}

TEST(VoxelMesh, ThreadedExtractionEqualsSingleThreaded) {
    VoxelGrid one = voxel_test::GridFrom({70, 40, 60}, [](glm::vec3 p) {
        return voxel_test::SphereDistance(p, {35, 20, 30}, 17);
    });
    VoxelGrid many = one;
    many.RebuildAllMeshes(4);
    ASSERT_EQ(one.Pieces().size(), many.Pieces().size());
    for (const VoxelMeshPiece& piece : one.Pieces()) {
        // Looked up by chunk, so the order of the pieces may differ between the grids. Vertices
        // and indices must still match exactly, without tolerance.
        const VoxelMeshPiece* other = many.PieceOfChunk(piece.chunk);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(piece.mesh.indices, other->mesh.indices);
        EXPECT_EQ(piece.mesh.positions, other->mesh.positions);
    }
}

// The full extraction (signs of the whole grid, then only the chunks that hold surface) must
// give every chunk exactly what extracting it alone gives, on one thread or several, whatever
// the grid's size: rows that end inside a word of sign bits or span several, chunks cut short
// at the far faces, surface running through the grid's faces and deep inside.
TEST(VoxelMesh, FullExtractionEqualsChunkByChunk) {
    struct Case {
        glm::ivec3 size;
        bool walls;  // else two balls
    };
    // Walls between samples 63 and 64 and between 127 and 128: the only crossing of a chunk is
    // then in its last column of samples, on the far side of a word of sign bits.
    const Case cases[] = {{{2, 2, 2}, false},    {{9, 9, 9}, false},     {{17, 3, 33}, false},
                          {{70, 40, 60}, false}, {{130, 20, 19}, false}, {{130, 12, 10}, true}};
    for (const Case& c : cases) {
        const glm::ivec3 n = c.size;
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(n.x) + "x" + std::to_string(n.y) + "x" +
                         std::to_string(n.z) + (c.walls ? " walls" : " balls") + ", threads " +
                         std::to_string(threads));
            const glm::vec3 size(n - 1);
            VoxelGrid grid(n);
            grid.FillFromDistance([&](glm::vec3 p) {
                if (c.walls) return std::max(63.5f - p.x, p.x - 127.5f);
                // A ball cut by the grid's low faces, and a smaller one well inside.
                float corner = voxel_test::SphereDistance(p, size * 0.2f, 0.45f * size.x);
                float inner = voxel_test::SphereDistance(p, size * 0.7f, 0.15f * size.x + 1);
                return std::min(corner, inner);
            });
            grid.RebuildAllMeshes(threads);
            EXPECT_EQ(voxel_test::DifferenceFromFreshExtraction(grid), "");
            for (const VoxelMeshPiece& piece : grid.Pieces()) {
                glm::vec3 lo(std::numeric_limits<float>::max()), hi(-lo);
                for (const glm::vec3& v : piece.mesh.positions) {
                    lo = glm::min(lo, v);
                    hi = glm::max(hi, v);
                }
                EXPECT_EQ(piece.boundsMin, lo);
                EXPECT_EQ(piece.boundsMax, hi);
            }
            if (n.x > 8) {
                EXPECT_FALSE(grid.Pieces().empty());
            }
        }
    }
}

}  // namespace
}  // namespace floe
