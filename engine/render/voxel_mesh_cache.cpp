#include "engine/render/voxel_mesh_cache.hpp"

#include <algorithm>

#include "engine/voxel/voxel.hpp"

namespace floe {

Mesh MeshFromVoxelPiece(const VoxelMeshPiece& piece) {
    Mesh mesh;
    const VoxelMesh& source = piece.mesh;
    mesh.vertices.resize(source.positions.size());
    for (size_t i = 0; i < source.positions.size(); ++i) {
        mesh.vertices[i].position = source.positions[i];
        mesh.vertices[i].normal =
            i < source.normals.size() ? source.normals[i] : glm::vec3(0, 1, 0);
    }
    mesh.indices.reserve(source.indices.size());
    for (std::uint16_t index : source.indices)
        if (index < source.positions.size()) mesh.indices.push_back(index);
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    mesh.ComputeBounds();
    return mesh;
}

VoxelMeshCache::VoxelMeshCache(glm::ivec3 regionChunks)
    : regionChunks_(glm::max(regionChunks, glm::ivec3(1))) {}

void VoxelMeshCache::Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                            uint32_t flags, DrawList& list) {
    regionsRebuilt_ = 0;
    // Group the pieces by region (chunk coordinates are never negative).
    std::vector<std::pair<glm::ivec3, const VoxelMeshPiece*>> byRegion;
    byRegion.reserve(grid.Pieces().size());
    for (const VoxelMeshPiece& piece : grid.Pieces())
        byRegion.push_back({piece.chunk / regionChunks_, &piece});
    auto less = [](glm::ivec3 a, glm::ivec3 b) {
        if (a.z != b.z) return a.z < b.z;
        if (a.y != b.y) return a.y < b.y;
        return a.x < b.x;
    };
    std::sort(byRegion.begin(), byRegion.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return less(a.first, b.first);
        return less(a.second->chunk, b.second->chunk);
    });

    for (Region& region : regions_) region.seen = false;
    std::vector<Source> sources;
    for (size_t begin = 0; begin < byRegion.size();) {
        size_t end = begin;
        sources.clear();
        while (end < byRegion.size() && byRegion[end].first == byRegion[begin].first) {
            sources.push_back({byRegion[end].second->chunk, byRegion[end].second->version});
            ++end;
        }
        const glm::ivec3 key = byRegion[begin].first;
        auto it = std::find_if(regions_.begin(), regions_.end(),
                               [&](const Region& r) { return r.key == key; });
        if (it == regions_.end()) {
            regions_.push_back({});
            it = regions_.end() - 1;
            it->key = key;
            it->id = NewMeshId();
        }
        if (it->sources != sources) {
            Mesh& mesh = it->mesh;
            mesh.vertices.clear();
            mesh.indices.clear();
            for (size_t i = begin; i < end; ++i) {
                const Mesh part = MeshFromVoxelPiece(*byRegion[i].second);
                const auto base = static_cast<uint32_t>(mesh.vertices.size());
                mesh.vertices.insert(mesh.vertices.end(), part.vertices.begin(),
                                     part.vertices.end());
                for (uint32_t index : part.indices) mesh.indices.push_back(base + index);
            }
            mesh.ComputeBounds();
            it->sources = sources;
            ++it->version;
            ++regionsRebuilt_;
        }
        it->seen = true;
        begin = end;
    }
    // Regions carved empty drop out.
    regions_.erase(
        std::remove_if(regions_.begin(), regions_.end(), [](const Region& r) { return !r.seen; }),
        regions_.end());
    for (const Region& region : regions_) {
        MeshInstance instance;
        instance.meshId = region.id;
        instance.meshVersion = region.version;
        instance.mesh = &region.mesh;
        instance.model = gridToWorld;
        instance.colour = colour;
        instance.flags = flags;
        list.meshes.push_back(instance);
    }
}

}  // namespace floe
