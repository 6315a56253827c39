/*
 * Exercises digging and filling in a voxel grid, at the level of samples and of the meshes built
 * from them. Most tests start from the same slab of snow, describe a shape in a VoxelCarve, pass
 * it to Carve() and then probe single samples on either side of the expected surface. Mesh checks
 * compare the updated pieces with a fresh extraction and look for holes, because a carve rebuilds
 * just some chunks and mistakes would show at their seams. Coordinates are in grid units, and a
 * negative sample means snow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <random>

#include "engine/voxel/voxel_grid.hpp"
#include "engine/voxel/voxel_island.hpp"
#include "tests/voxel/voxel_checks.hpp"

namespace floe {
namespace {

using voxel_test::ClosedSurfaceProblem;
using voxel_test::DifferenceFromFreshExtraction;
using voxel_test::EnclosedVolume;

// A slab of snow 40 x 12 x 40 in a grid that spans several chunks each way.
VoxelGrid Slab() {
    // Signed distance to a box with half sizes 20, 6 and 20 around (25, 10, 25), so the snow spans
    // 5..45 in x and z and 4..16 in y. The first term measures outside the box, the second inside:
    // the centre gives q = (-20, -6, -20) and so 0 - 6 = -6, while a point on the top face gives
    // 0.
    return voxel_test::GridFrom({50, 24, 50}, [](glm::vec3 p) {
        glm::vec3 q = glm::abs(p - glm::vec3(25, 10, 25)) - glm::vec3(20, 6, 20);
        return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    });
}

VoxelCarve Sphere(glm::vec3 centre, float radius) {
    VoxelCarve c;
    c.centre = centre;
    c.radius = radius;
    return c;
}

// A sample of exactly 0 lies on the surface and counts as outside.
bool Inside(const VoxelGrid& grid, glm::ivec3 p) {
    return grid.Sample(p) < 0;
}

// Snapshot of the mesh versions by chunk. Comparing two snapshots shows which pieces were rebuilt,
// added or removed in between. The key is a tuple because std::map needs an ordering.
std::map<std::tuple<int, int, int>, std::uint64_t> Versions(const VoxelGrid& grid) {
    std::map<std::tuple<int, int, int>, std::uint64_t> versions;
    for (const VoxelMeshPiece& piece : grid.Pieces())
        versions[{piece.chunk.x, piece.chunk.y, piece.chunk.z}] = piece.version;
    return versions;
}

TEST(VoxelCarve, DiggingShrinksTheVolumeAndKeepsItClosed) {
    VoxelGrid grid = Slab();
    double before = EnclosedVolume(grid);
    VoxelCarveResult result = grid.Carve(Sphere({25, 16, 25}, 5));
    EXPECT_TRUE(result.hadSnowInside);
    EXPECT_TRUE(result.changed);
    EXPECT_GT(result.chunksRebuilt, 0);
    double after = EnclosedVolume(grid);
    // Half a sphere of radius 5 comes out of the top face.
    double expected = 0.5 * 4.0 / 3.0 * 3.14159265 * 125;
    // The expected volume is about 261.8, so the tolerance of 5 percent allows roughly 13 cubic
    // units for the sampled surface.
    EXPECT_NEAR(before - after, expected, expected * 0.05);
    // This sample is 2 units below the sphere's centre and is dug out; the next one is 6 below,
    // past the radius of 5, and stays.
    EXPECT_FALSE(Inside(grid, {25, 14, 25}));
    EXPECT_TRUE(Inside(grid, {25, 10, 25}));
    EXPECT_EQ(ClosedSurfaceProblem(grid), "");
}

TEST(VoxelCarve, CarvingEverythingLeavesNoTriangles) {
    VoxelGrid grid = Slab();
    ASSERT_GT(grid.TriangleIndexCount(), 0u);
    VoxelCarve box;
    box.shape = VoxelShape::Box;
    box.centre = {25, 12, 25};
    // Around (25, 12, 25) this covers -5..55 in x and z and -8..32 in y, more than the whole grid.
    box.boxSize = {60, 40, 60};
    EXPECT_TRUE(grid.Carve(box).hadSnowInside);
    EXPECT_EQ(grid.TriangleIndexCount(), 0u);
    EXPECT_TRUE(grid.Pieces().empty());
    // A second carve reaches no snow.
    EXPECT_FALSE(grid.Carve(box).hadSnowInside);
}

TEST(VoxelCarve, CarvesThatCannotChangeAnythingLeaveGridAndPiecesAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        VoxelCarve carve;
    };
    // Starts from a sphere that would dig into the middle of the slab, then spoils one property.
    // If a case is ignored, it is because of that property and not because the carve missed the
    // snow.
    auto with = [](auto edit) {
        VoxelCarve c = Sphere({25, 10, 25}, 4);
        edit(c);
        return c;
    };
    const Case cases[] = {
        {"empty space above the slab", Sphere({25, 22, 25}, 1.5f)},
        {"far away", Sphere({5000, 10, 25}, 4)},
        {"far away, huge numbers", Sphere({3e38f, -3e38f, 1e38f}, 4)},
        {"NaN position", with([&](VoxelCarve& c) { c.centre.x = nan; })},
        {"infinite position", with([&](VoxelCarve& c) { c.centre.y = -inf; })},
        {"NaN radius", with([&](VoxelCarve& c) { c.radius = nan; })},
        {"infinite radius", with([&](VoxelCarve& c) { c.radius = inf; })},
        {"zero radius", with([&](VoxelCarve& c) { c.radius = 0; })},
        {"negative radius", with([&](VoxelCarve& c) { c.radius = -3; })},
        {"NaN depth", with([&](VoxelCarve& c) { c.depth = nan; })},
        {"NaN rotation", with([&](VoxelCarve& c) { c.rotation[1][1] = nan; })},
        {"zero box side", with([&](VoxelCarve& c) {
             c.shape = VoxelShape::Box;
             c.boxSize = {4, 0, 4};
         })},
        {"negative box side", with([&](VoxelCarve& c) {
             c.shape = VoxelShape::RoundedBox;
             c.boxSize = {4, 4, -1};
         })},
        {"infinite box side", with([&](VoxelCarve& c) {
             c.shape = VoxelShape::Box;
             c.boxSize = {4, inf, 4};
         })},
        {"unknown shape", with([&](VoxelCarve& c) { c.shape = VoxelShape(7); })},
    };
    VoxelGrid grid = Slab();
    // A copy of the values, since the grid's own samples are what a faulty carve would alter.
    const std::vector<std::int8_t> samples(grid.Samples().begin(), grid.Samples().end());
    const auto versions = Versions(grid);
    for (const Case& c : cases) {
        // The cases share one grid, so a change that slipped through would also show up in the
        // cases after it.
        VoxelCarveResult result = grid.Carve(c.carve);
        EXPECT_FALSE(result.changed) << c.name;
        EXPECT_FALSE(result.hadSnowInside) << c.name;
        EXPECT_EQ(result.chunksRebuilt, 0) << c.name;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), grid.Samples().begin())) << c.name;
        EXPECT_EQ(Versions(grid), versions) << c.name;
    }
}

TEST(VoxelCarve, BoxesTurnWithYawTowardsPlusX) {
    // A box long along its own Z. At yaw 90 it lies along the grid's X; at yaw 45 along the
    // diagonal where +Z has turned towards +X.
    struct Case {
        float yaw;
        glm::ivec3 carved[2];
        glm::ivec3 kept[2];
    };
    const Case cases[] = {
        {0, {{25, 14, 33}, {25, 14, 17}}, {{33, 14, 25}, {17, 14, 25}}},
        {90, {{33, 14, 25}, {17, 14, 25}}, {{25, 14, 33}, {25, 14, 17}}},
        {45, {{31, 14, 31}, {19, 14, 19}}, {{31, 14, 19}, {19, 14, 31}}},
    };
    // The probes sit 8 units from the centre, or about 8.5 on the diagonal. That is within the
    // box's half length of 12 but well beyond its half width of 1.5, so they tell the long
    // direction from the short one. At yaw 45, for example, the offset (6, 6) lies along the box
    // and (6, -6) across it.
    for (VoxelShape shape : {VoxelShape::Box, VoxelShape::RoundedBox}) {
        for (const Case& c : cases) {
            // A fresh slab for each carve, because a hole left by one yaw would fall on samples
            // that the next expects to keep.
            VoxelGrid grid = Slab();
            VoxelCarve carve;
            carve.shape = shape;
            carve.radius = 1;
            carve.centre = {25, 16, 25};
            carve.boxSize = {3, 6, 24};
            carve.rotation = VoxelRotationFromEulerDegrees({0, c.yaw, 0});
            grid.Carve(carve);
            for (glm::ivec3 p : c.carved)
                EXPECT_FALSE(Inside(grid, p)) << "yaw " << c.yaw << " at " << p.x << "," << p.z;
            for (glm::ivec3 p : c.kept)
                EXPECT_TRUE(Inside(grid, p)) << "yaw " << c.yaw << " at " << p.x << "," << p.z;
            EXPECT_EQ(ClosedSurfaceProblem(grid), "");
        }
    }
}

// The angles are passed as x = pitch, y = yaw, z = roll. A positive pitch tips +Z downwards. The
// combined matrix is yaw * pitch * roll, so a vector is rolled first, then pitched, then turned.
TEST(VoxelCarve, EulerAnglesComposeYawPitchRoll) {
    glm::mat3 yaw = VoxelRotationFromEulerDegrees({0, 90, 0});
    glm::mat3 pitch = VoxelRotationFromEulerDegrees({90, 0, 0});
    glm::mat3 roll = VoxelRotationFromEulerDegrees({0, 0, 90});
    auto near = [](glm::vec3 a, glm::vec3 b) { return glm::length(a - b) < 1e-5f; };
    EXPECT_TRUE(near(yaw * glm::vec3(0, 0, 1), {1, 0, 0}));
    EXPECT_TRUE(near(pitch * glm::vec3(0, 0, 1), {0, -1, 0}));
    EXPECT_TRUE(near(roll * glm::vec3(1, 0, 0), {0, 1, 0}));
    glm::mat3 all = VoxelRotationFromEulerDegrees({30, 50, 70});
    glm::mat3 composed = VoxelRotationFromEulerDegrees({0, 50, 0}) *
                         VoxelRotationFromEulerDegrees({30, 0, 0}) *
                         VoxelRotationFromEulerDegrees({0, 0, 70});
    // glm indexes a matrix by column, so this compares where the three axes end up.
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(near(all[c], composed[c]));
}

TEST(VoxelCarve, DepthSweepsTheShapeDownwards) {
    VoxelGrid grid = Slab();
    VoxelCarve c = Sphere({25, 16, 25}, 3);
    // The sweep moves the lower end from y 16 to y 9. Samples 2 units from that axis are hollow,
    // those 4 units away are still snow.
    c.depth = 7;
    grid.Carve(c);
    // A capsule from y 16 down to y 9, radius 3: hollow down to y 6, solid below and beside.
    EXPECT_FALSE(Inside(grid, {25, 7, 25}));
    EXPECT_FALSE(Inside(grid, {27, 10, 25}));
    EXPECT_TRUE(Inside(grid, {25, 5, 25}));
    EXPECT_TRUE(Inside(grid, {29, 10, 25}));
    EXPECT_EQ(ClosedSurfaceProblem(grid), "");

    VoxelGrid negative = Slab(), none = Slab();
    // A negative depth acts like no sweep at all: both grids must end up with equal samples.
    c.depth = -5;
    negative.Carve(c);
    c.depth = 0;
    none.Carve(c);
    EXPECT_TRUE(
        std::equal(negative.Samples().begin(), negative.Samples().end(), none.Samples().begin()));
}

TEST(VoxelCarve, AddFillsAndKeepsTheKeptBorderEmpty) {
    VoxelGrid grid = Slab();
    grid.SetKeepBorderEmpty(true);
    double before = EnclosedVolume(grid);
    // The sphere spans y 18.5..23.5 and the top sample layer is y 23. The sample there is inside
    // the shape but must stay empty, while y 20 is filled.
    VoxelCarve c = Sphere({25, 21, 25}, 2.5f);  // in the air above the slab, up to the top border
    c.mode = VoxelCarveMode::Add;
    // The result describes the content before the fill: the shape held just air, even though it
    // holds snow afterwards.
    EXPECT_FALSE(grid.Carve(c).hadSnowInside);
    EXPECT_FALSE(Inside(grid, {25, 23, 25}));
    EXPECT_TRUE(Inside(grid, {25, 20, 25}));
    EXPECT_GT(EnclosedVolume(grid), before);
    // A fill that pokes through the grid's side stops at the border layer.
    VoxelCarve edge = Sphere({1, 10, 25}, 6);
    edge.mode = VoxelCarveMode::Add;
    grid.Carve(edge);
    EXPECT_TRUE(Inside(grid, {1, 10, 25}));
    EXPECT_FALSE(Inside(grid, {0, 10, 25}));
    EXPECT_EQ(ClosedSurfaceProblem(grid), "");
    EXPECT_EQ(DifferenceFromFreshExtraction(grid), "");
}

TEST(VoxelCarve, OnlyPiecesNearTheCarveAreRebuilt) {
    VoxelGrid grid = Slab();
    // Taken before the carve so that each piece can be compared with its earlier version.
    auto before = Versions(grid);
    const glm::vec3 centre(11.5f, 16, 12.5f);
    const float radius = 2.5f;
    VoxelCarveResult result = grid.Carve(Sphere(centre, radius));
    int changed = 0;
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        auto key = std::make_tuple(piece.chunk.x, piece.chunk.y, piece.chunk.z);
        // Distance from the carve to the chunk's cells, in grid units.
        glm::vec3 lo = glm::vec3(piece.chunk * kVoxelChunkCells), hi = lo + float(kVoxelChunkCells);
        // Per axis this is the gap between the centre and the chunk, or 0 when the centre lies
        // within its range. For x, a chunk starting at 16 is 4.5 away and one starting at 32 is
        // 20.5 away.
        float distance = glm::length(glm::max(glm::max(lo - centre, centre - hi), 0.0f));
        // A piece that did not exist before counts as rebuilt. The loop sees pieces that still
        // exist, so the count matches chunksRebuilt as long as the carve empties no chunk
        // completely.
        bool rebuilt = !before.count(key) || before[key] != piece.version;
        changed += rebuilt;
        // Nothing farther than the shape plus the quantisation band plus the gradient ring moves.
        if (distance > radius + 4 + 1.5f) {
            EXPECT_FALSE(rebuilt) << "far piece rebuilt";
        }
    }
    EXPECT_GE(changed, 1);
    EXPECT_EQ(changed, result.chunksRebuilt);
    EXPECT_EQ(DifferenceFromFreshExtraction(grid), "");
}

TEST(VoxelCarve, SeamsStayClosedAndMatchAFreshExtraction) {
    // Carves of every shape centred on and near chunk borders (multiples of 16), some turned, some
    // swept; after each the pieces must equal a full re-extraction and close up across seams.
    VoxelGrid grid = Slab();
    // The fixed seed makes the engine produce the same numbers on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f), angle(0, 360);
    const glm::vec3 spots[] = {{16, 16, 16}, {32, 15, 16},       {16, 8, 32},
                               {32, 16, 32}, {16.5f, 17, 31.5f}, {31, 10, 17}};
    int step = 0;
    for (glm::vec3 spot : spots) {
        for (VoxelShape shape : {VoxelShape::Sphere, VoxelShape::Box, VoxelShape::RoundedBox}) {
            VoxelCarve c;
            c.shape = shape;
            c.centre = spot + glm::vec3(jitter(random), jitter(random), jitter(random));
            c.radius = shape == VoxelShape::RoundedBox ? 1.5f : 4.5f;
            c.boxSize = {7, 5, 9};
            // The step number also follows the three shapes, so the swept carves, at steps 0, 3, 6
            // and so on, are the spheres.
            c.depth = step % 3 == 0 ? 4.0f : 0.0f;
            c.rotation = VoxelRotationFromEulerDegrees({step % 2 ? 20.0f : 0.0f, angle(random), 0});
            // Steps 4, 9 and 14 add instead of dig, which gives one box, one sphere and one
            // rounded box.
            c.mode = step % 5 == 4 ? VoxelCarveMode::Add : VoxelCarveMode::Dig;
            grid.Carve(c);
            // Carves pile up on one grid, so the test stops at the first mismatch; later steps
            // would repeat the same damage.
            ASSERT_EQ(DifferenceFromFreshExtraction(grid), "") << "after carve " << step;
            ASSERT_EQ(ClosedSurfaceProblem(grid), "") << "after carve " << step;
            ++step;
        }
    }
}

TEST(VoxelCarve, CarvingOutOfDateMeshesWaitsForTheRebuild) {
    VoxelGrid grid(glm::ivec3(30, 30, 30));
    // Filling writes samples but leaves the meshes stale. A carve in that state changes samples
    // and rebuilds no chunk, leaving the meshes to UpdateMeshes().
    grid.FillFromDistance([](glm::vec3 p) {
        return voxel_test::SphereDistance(p, {15, 15, 15}, 9);
    });
    ASSERT_TRUE(grid.MeshesOutOfDate());
    VoxelCarveResult result = grid.Carve(Sphere({15, 24, 15}, 4));
    EXPECT_TRUE(result.hadSnowInside);
    EXPECT_EQ(result.chunksRebuilt, 0);
    grid.UpdateMeshes();
    EXPECT_FALSE(grid.MeshesOutOfDate());
    EXPECT_EQ(DifferenceFromFreshExtraction(grid), "");
}

}  // namespace
}  // namespace floe
