#pragma once
// Voxel surfaces as render meshes: a grid's pieces merged into regions.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace floe {

class VoxelGrid;
struct VoxelMeshPiece;

// Voxel surfaces: merges a grid's mesh pieces (grid units) into region meshes placed by
// `gridToWorld`. One region holds `regionChunks` chunks, so an island costs a few draw calls
// instead of one per chunk; a carve rebuilds and re-uploads only the regions whose pieces
// changed. SceneDrawBuilder keeps one per active VoxelVolume.
class VoxelMeshCache {
  public:
    explicit VoxelMeshCache(glm::ivec3 regionChunks = {4, 2, 4});
    // Appends one instance per region that has triangles. `flags` as in MeshInstance.
    void Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                uint32_t flags, DrawList& list);
    size_t RegionCount() const { return regions_.size(); }
    // Regions rebuilt by the last Append.
    int RegionsRebuilt() const { return regionsRebuilt_; }

  private:
    struct Source {
        glm::ivec3 chunk;
        uint64_t version;
        bool operator==(const Source&) const = default;
    };
    struct Region {
        glm::ivec3 key{0};
        std::vector<Source> sources;  // the pieces merged into `mesh`, sorted
        MeshId id = 0;
        uint64_t version = 0;
        Mesh mesh;
        bool seen = false;
    };
    glm::ivec3 regionChunks_;
    std::vector<Region> regions_;
    int regionsRebuilt_ = 0;
};
// One voxel piece as a render mesh (indices widened, uv = 0).
Mesh MeshFromVoxelPiece(const VoxelMeshPiece& piece);

}  // namespace floe
