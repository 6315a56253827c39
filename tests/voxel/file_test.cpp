/*
 * Checks that voxel grids survive encoding to bytes and to disk, that damaged input is refused,
 * and that recipes build the islands they describe. The file tests take a small island from a
 * fixed recipe, encode it, and decode either the intact bytes or a copy with one edit. Decoding
 * and reading report through a result holding a grid and an error text, while writing and recipe
 * validation return the error text directly, empty on success. The recipe tests scan the samples
 * first, then rebuild the meshes and check the surface as a whole.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/voxel/voxel_file.hpp"
#include "engine/voxel/voxel_island.hpp"
#include "tests/voxel/voxel_checks.hpp"

namespace floe {
namespace {

VoxelGrid SmallIsland() {
    IslandRecipe recipe;
    recipe.footprintRadius = 10;
    recipe.height = 5;
    recipe.noiseAmplitude = 2;
    recipe.noiseSeed = 3;
    return BuildIsland(recipe);
}

// Sample counts go first: the three-iterator std::equal takes its length from a alone, so the &&
// stops it from running past the end of a shorter b.
bool SameSamples(const VoxelGrid& a, const VoxelGrid& b) {
    return a.SampleCounts() == b.SampleCounts() &&
           std::equal(a.Samples().begin(), a.Samples().end(), b.Samples().begin());
}

TEST(VoxelFile, RoundTripKeepsEverySample) {
    VoxelGrid island = SmallIsland();
    // A refused recipe gives an empty grid, which would make the comparisons below meaningless.
    ASSERT_FALSE(island.Empty());
    std::vector<std::uint8_t> bytes = EncodeVoxelFile(island);
    EXPECT_LT(bytes.size(), island.SampleCount() * 3 / 4)
        << "run-length coding should shrink an island";
    VoxelFileResult back = DecodeVoxelFile(bytes, "island.vox");
    ASSERT_TRUE(back.Ok()) << back.error;
    EXPECT_TRUE(SameSamples(island, back.grid));

    // Noise (no runs) and long runs (over the longest single run) both survive.
    VoxelGrid mixed({131, 3, 5});
    // 37 and 255 share no factor, so the 131 values are all different and no two neighbours form a
    // run: i = 0, 1, 7 give -127, -90, -123. The result stays within -127..127. The samples left
    // unset supply the long runs.
    for (int i = 0; i < 131; ++i) mixed.SetSample({i, 1, 2}, std::int8_t((i * 37) % 255 - 127));
    VoxelFileResult mixedBack = DecodeVoxelFile(EncodeVoxelFile(mixed), "mixed.vox");
    ASSERT_TRUE(mixedBack.Ok()) << mixedBack.error;
    EXPECT_TRUE(SameSamples(mixed, mixedBack.grid));

    auto path = (std::filesystem::temp_directory_path() / "floe_voxel_round_trip.vox").string();
    ASSERT_EQ(WriteVoxelFile(island, path), "");
    VoxelFileResult fromDisk = ReadVoxelFile(path);
    ASSERT_TRUE(fromDisk.Ok()) << fromDisk.error;
    EXPECT_TRUE(SameSamples(island, fromDisk.grid));
    std::filesystem::remove(path);
}

TEST(VoxelFile, BadFilesGiveClearErrorsNamingTheFile) {
    const std::vector<std::uint8_t> good = EncodeVoxelFile(SmallIsland());
    // Edits a fresh copy each time, so damage from one case never reaches the next.
    auto edited = [&](std::function<void(std::vector<std::uint8_t>&)> edit) {
        std::vector<std::uint8_t> b = good;
        edit(b);
        return b;
    };
    // Writes v low byte first, whatever the host's byte order: 2048 becomes 0, 8, 0, 0.
    auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = std::uint8_t(v >> (8 * k));
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", {}, "truncated"},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), "truncated"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 9), "truncated"},
        {"trailing bytes", edited([](auto& b) { b.push_back(0); }), "wrong size"},
        {"bad magic", edited([](auto& b) { b[0] = 'X'; }), "bad header"},
        {"future version", edited([](auto& b) { b[4] = 9; }), "version 9"},
        {"other quantisation", edited([](auto& b) { b[6] = 16; }), "steps per voxel"},
        {"zero size", edited([&](auto& b) { put32(b, 12, 0); }), "sample counts"},
        {"huge size", edited([&](auto& b) {
             // 2048 cubed is 2^33 samples, which would wrap to 0 in a 32-bit product.
             put32(b, 8, 2048);
             put32(b, 12, 2048);
             put32(b, 16, 2048);
         }),
         "sample counts"},
        {"header promises more than the payload can hold", edited([&](auto& b) {
             // 2000 * 2000 * 60 is 240 million samples. The expected message differs from the one
             // for a bad count, so these counts must pass the size limit and fail against the
             // payload instead.
             put32(b, 8, 2000);
             put32(b, 12, 2000);
             put32(b, 16, 60);
         }),
         "cannot hold"},
        {"payload size lies", edited([&](auto& b) { put32(b, 20, 5); }), "wrong size"},
        {"fewer samples than the header",
         edited([&](auto& b) { put32(b, 16, std::uint32_t(b[16] + 1)); }), "wrong size"},
        {"more samples than the header",
         edited([&](auto& b) { put32(b, 16, std::uint32_t(b[16] - 1)); }), "wrong size"},
        {"run past the payload", edited([&](auto& b) { b[b.size() - 6] = 127; }), "wrong size"},
        {"damaged sample", edited([](auto& b) { b[30] ^= 0x01; }), ""},
    };
    for (const Case& c : cases) {
        VoxelFileResult r = DecodeVoxelFile(c.bytes, "islands/bad.vox");
        EXPECT_FALSE(r.Ok()) << c.name;
        // A failed decode must not hand back a partly filled grid.
        EXPECT_TRUE(r.grid.Empty()) << c.name;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(r.error.rfind("islands/bad.vox: ", 0), 0u) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.name << ": " << r.error;
    }
    // One path does not exist; the other exists but is a directory.
    const std::string unreadablePaths[] = {"/nonexistent/floe/island.vox",
                                           std::filesystem::temp_directory_path().string()};
    for (const std::string& path : unreadablePaths) {
        VoxelFileResult unreadable = ReadVoxelFile(path);
        EXPECT_FALSE(unreadable.Ok()) << path;
        EXPECT_EQ(unreadable.error.rfind(path + ": ", 0), 0u) << unreadable.error;
    }
    EXPECT_NE(WriteVoxelFile(VoxelGrid(), "/tmp/never.vox"), "");
    EXPECT_NE(WriteVoxelFile(SmallIsland(), "/nonexistent/floe/out.vox").find("cannot create"),
              std::string::npos);
}

TEST(VoxelRecipe, IslandIsSeededClosedAndFlatBottomed) {
    IslandRecipe recipe;
    recipe.footprintRadius = 20;
    recipe.height = 7;
    recipe.noiseAmplitude = 3;
    recipe.noiseSeed = 11;
    VoxelGrid island = BuildIsland(recipe);
    ASSERT_FALSE(island.Empty());
    // Building twice from one recipe must give identical samples; the next check shows that the
    // seed really has an effect.
    EXPECT_TRUE(SameSamples(island, BuildIsland(recipe)));
    IslandRecipe other = recipe;
    other.noiseSeed = 12;
    EXPECT_FALSE(SameSamples(island, BuildIsland(other)));

    glm::ivec3 n = island.SampleCounts();
    // Border empty on all six faces.
    for (int z = 0; z < n.z; ++z)
        for (int y = 0; y < n.y; ++y)
            for (int x = 0; x < n.x; ++x)
                if (x == 0 || y == 0 || z == 0 || x == n.x - 1 || y == n.y - 1 || z == n.z - 1) {
                    // Negative samples are snow, so 0 still counts as empty here.
                    ASSERT_GE(island.Sample({x, y, z}), 0) << x << "," << y << "," << z;
                }
    // Flat bottom: every column with snow starts at the same row; the footprint stays within
    // radius +- amplitude of the centre.
    int bottom = -1;
    // Integer division picks the middle sample of an odd count: 31 samples, 0 to 30, give 15.
    glm::vec2 centre(float(n.x / 2), float(n.z / 2));
    for (int z = 0; z < n.z; ++z)
        for (int x = 0; x < n.x; ++x) {
            // Stays -1 when the column holds no snow.
            int first = -1;
            for (int y = 0; y < n.y && first < 0; ++y)
                if (island.Sample({x, y, z}) < 0) first = y;
            float r = glm::length(glm::vec2(x, z) - centre);
            // With radius 20 and amplitude 3, columns nearer than 16 must hold snow and those
            // beyond 24 must not. Between the two the noise decides, so nothing is asserted.
            if (r < recipe.footprintRadius - recipe.noiseAmplitude - 1) {
                EXPECT_GE(first, 0) << "hole at " << x << "," << z;
            }
            if (r > recipe.footprintRadius + recipe.noiseAmplitude + 1) {
                EXPECT_LT(first, 0) << "snow at " << x << "," << z;
            }
            if (first < 0) continue;
            // The first snowy column found sets the row that all later ones must match.
            if (bottom < 0) bottom = first;
            EXPECT_EQ(first, bottom);
        }
    // The surface check reads mesh pieces, not samples, and a grid without pieces would pass it
    // with nothing checked.
    island.RebuildAllMeshes();
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(island), "");

    // Only flatBottom differs from the island above, so the extra height and volume come from the
    // underside.
    IslandRecipe dome = recipe;
    dome.flatBottom = false;
    VoxelGrid domed = BuildIsland(dome);
    domed.RebuildAllMeshes();
    EXPECT_GT(domed.SampleCounts().y, n.y);
    EXPECT_GT(voxel_test::EnclosedVolume(domed), voxel_test::EnclosedVolume(island));
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(domed), "");
}

TEST(VoxelRecipe, BadRecipesAreRefused) {
    // Every ordered comparison with NaN is false, so a plain "radius <= 0" test would let it
    // through.
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        IslandRecipe recipe;
        const char* field;
    };
    // Starts from the default recipe, so each case has one bad field and the error must name that
    // one.
    auto with = [](auto edit) {
        IslandRecipe r;
        edit(r);
        return r;
    };
    const Case cases[] = {
        {"zero radius", with([](IslandRecipe& r) { r.footprintRadius = 0; }), "footprintRadius"},
        {"NaN radius", with([&](IslandRecipe& r) { r.footprintRadius = nan; }), "footprintRadius"},
        {"huge radius", with([](IslandRecipe& r) { r.footprintRadius = 1e9f; }), "footprintRadius"},
        {"negative height", with([](IslandRecipe& r) { r.height = -2; }), "height"},
        {"negative noise", with([](IslandRecipe& r) { r.noiseAmplitude = -1; }), "noiseAmplitude"},
        {"noise as big as the island",
         with([](IslandRecipe& r) { r.noiseAmplitude = r.footprintRadius; }), "noiseAmplitude"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ValidateIslandRecipe(c.recipe).find(c.field), std::string::npos) << c.name;
        // Building has to refuse a bad recipe by itself, even if the caller never validated it.
        EXPECT_TRUE(BuildIsland(c.recipe).Empty()) << c.name;
    }
    // The defaults must be valid, or the cases above could fail for a reason other than their
    // edit.
    EXPECT_EQ(ValidateIslandRecipe(IslandRecipe{}), "");
}

}  // namespace
}  // namespace floe
