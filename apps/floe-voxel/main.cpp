// floe-voxel bake RECIPE.json OUT.vox   writes the voxel file of an island recipe
// floe-voxel info FILE.vox              prints what a voxel file holds
//
// Recipe: {"footprintRadius": 24, "height": 8, "noiseAmplitude": 2, "noiseSeed": 7,
//          "flatBottom": true}; missing keys keep their defaults, lengths are in voxels.
// Or a shape of several: {"parts": [recipe + "offset": [x, z], ...], "cuts": [{"mode": "Dig",
//          "shape": "Sphere", "at": [x, z], "radius": r}, {"mode": "Add", "shape":
//          "RoundedBox", "at": [x, z], "size": [sx, sz], "radius": r, "yaw": deg}]}
//          (see island_shape.hpp).

#include <cstdio>
#include <string>

#include "apps/floe-voxel/island_shape.hpp"
#include "engine/voxel/voxel.hpp"

namespace {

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

int Bake(const std::string& recipePath, const std::string& outPath) {
    floe::IslandShape shape;
    if (std::string error = floe::ReadIslandShape(recipePath, shape); !error.empty())
        return Fail(error);
    floe::VoxelGrid grid = floe::BuildIslandShape(shape);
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
