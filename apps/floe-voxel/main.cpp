// floe-voxel bake RECIPE.json OUT.vox   writes the voxel file of a procedural island recipe
// floe-voxel info FILE.vox              prints what a voxel file holds
//
// Recipe: {"footprintRadius": 24, "height": 8, "noiseAmplitude": 2, "noiseSeed": 7,
//          "flatBottom": true}; missing keys keep their defaults, lengths are in voxels.

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/voxel/voxel.hpp"

namespace {

using floe::IslandRecipe;
using Json = nlohmann::json;

// Exit code 2 marks a wrong command line, while Fail returns 1 for a command that was understood
// but could not be carried out.
int Usage() {
    std::fprintf(stderr,
                 "usage: floe-voxel bake RECIPE.json OUT.vox\n"
                 "       floe-voxel info FILE.vox\n");
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "floe-voxel: %s\n", message.c_str());
    return 1;
}

// Reads the recipe; returns an empty string or the error, naming the file and the key.
std::string ReadRecipe(const std::string& path, IslandRecipe& recipe) {
    std::ifstream file(path);
    if (!file) return path + ": cannot open file";
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, malformed text comes back as a discarded value, which has to be
    // tested before the type of the root.
    Json json = Json::parse(text.str(), nullptr, false);
    if (json.is_discarded()) return path + ": not valid JSON";
    if (!json.is_object()) return path + ": expected an object of recipe keys";
    // Keys are written straight into the recipe, so after an error the earlier keys have already
    // been changed. Bake gives up on the recipe in that case.
    for (auto item = json.begin(); item != json.end(); ++item) {
        const std::string key = item.key();
        const Json& value = item.value();
        // Accepts whole and fractional JSON numbers alike, so 24 and 24.5 both pass. The output is
        // left alone on an error.
        auto number = [&](float& out) -> std::string {
            if (!value.is_number()) return path + ": " + key + ": expected a number";
            out = value.get<float>();
            return {};
        };
        std::string error;
        if (key == "footprintRadius")
            error = number(recipe.footprintRadius);
        else if (key == "height")
            error = number(recipe.height);
        else if (key == "noiseAmplitude")
            error = number(recipe.noiseAmplitude);
        else if (key == "noiseSeed") {
            // The type test must come first, because get would throw on a string. The range is
            // checked in 64 bits before narrowing, otherwise -1 would wrap round to 4294967295.
            if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
                value.get<std::int64_t>() > 0xffffffffll)
                error = path + ": noiseSeed: expected a whole number in [0, 4294967295]";
            else
                recipe.noiseSeed = std::uint32_t(value.get<std::int64_t>());
        } else if (key == "flatBottom") {
            if (!value.is_boolean())
                error = path + ": flatBottom: expected true or false";
            else
                recipe.flatBottom = value.get<bool>();
        } else {
            error = path + ": unknown key \"" + key +
                    "\" (expected footprintRadius, height, noiseAmplitude, noiseSeed, flatBottom)";
        }
        if (!error.empty()) return error;
    }
    // Checked once all keys are in, so the values are judged together with the defaults of the
    // missing ones.
    std::string invalid = floe::ValidateIslandRecipe(recipe);
    return invalid.empty() ? std::string() : path + ": " + invalid;
}

int Bake(const std::string& recipePath, const std::string& outPath) {
    IslandRecipe recipe;
    if (std::string error = ReadRecipe(recipePath, recipe); !error.empty()) return Fail(error);
    floe::VoxelGrid grid = floe::BuildIsland(recipe);
    // BuildIsland reports an unusable size through an empty grid, so this test must precede
    // writing the file.
    if (grid.Empty()) return Fail(recipePath + ": the island does not fit a voxel grid");
    if (std::string error = floe::WriteVoxelFile(grid, outPath); !error.empty()) return Fail(error);
    glm::ivec3 n = grid.SampleCounts();
    std::printf("%s: %d x %d x %d samples\n", outPath.c_str(), n.x, n.y, n.z);
    return 0;
}

int Info(const std::string& path) {
    floe::VoxelFileResult file = floe::ReadVoxelFile(path);
    if (!file.Ok()) return Fail(file.error);
    floe::VoxelGrid& grid = file.grid;
    grid.RebuildAllMeshes();
    std::size_t snow = 0;
    // A negative sample is inside the snow and zero is not: -3, 0 and 5 add 1 to the count.
    for (std::int8_t s : grid.Samples()) snow += s < 0;
    glm::ivec3 n = grid.SampleCounts();
    // This is the size of the grid encoded anew, not the size of the file on disk.
    std::size_t fileBytes = floe::EncodeVoxelFile(grid).size();
    std::printf("file: %s\n", path.c_str());
    std::printf("samples: %d x %d x %d = %zu (%zu inside snow)\n", n.x, n.y, n.z,
                grid.SampleCount(), snow);
    std::printf("file bytes: %zu (%.3f per sample)\n", fileBytes,
                double(fileBytes) / double(grid.SampleCount()));
    // Three indices make a triangle, so 36 indices print as 12. The counts are read after the
    // rebuild above.
    std::printf("mesh: %zu triangles in %zu pieces\n", grid.TriangleIndexCount() / 3,
                grid.Pieces().size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    // argc includes the program name, so bake with its two paths makes 4. A missing or extra
    // argument ends in Usage.
    if (command == "bake" && argc == 4) return Bake(argv[2], argv[3]);
    if (command == "info" && argc == 3) return Info(argv[2]);
    return Usage();
}
