/*
 * Draws a voxel grid as one mesh instance per chunk. Append keeps converted meshes between calls,
 * rebuilds those whose source version changed and drops chunks the grid no longer lists. Instances
 * point into the cache, so the draw list must be used before the next Append or the cache's end.
 */
#include <algorithm>

#include "engine/render/render.hpp"
#include "engine/voxel/voxel.hpp"

namespace floe {

Mesh MeshFromVoxelPiece(const VoxelMeshPiece& piece) {
  Mesh mesh;
  const VoxelMesh& source = piece.mesh;
  mesh.vertices.resize(source.positions.size());
  for (size_t i = 0; i < source.positions.size(); ++i) {
    mesh.vertices[i].position = source.positions[i];
    // Vertices without a normal get straight up.
    mesh.vertices[i].normal = i < source.normals.size() ? source.normals[i] : glm::vec3(0, 1, 0);
  }
  mesh.indices.reserve(source.indices.size());
  for (std::uint16_t index : source.indices)
    if (index < source.positions.size()) mesh.indices.push_back(index);
  // Cuts an incomplete last triangle, so the index count is a multiple of three.
  mesh.indices.resize(mesh.indices.size() / 3 * 3);
  mesh.ComputeBounds();
  return mesh;
}

void VoxelMeshCache::Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour, uint32_t flags,
                            DrawList& list) {
  for (Piece& piece : pieces_) piece.seen = false;
  for (const VoxelMeshPiece& source : grid.Pieces()) {
    auto it = std::find_if(pieces_.begin(), pieces_.end(), [&](const Piece& p) { return p.chunk == source.chunk; });
    if (it == pieces_.end()) {
      pieces_.push_back({source.chunk, 0, NewMeshId(), {}, false});
      it = pieces_.end() - 1;
    }
    if (it->sourceVersion != source.version) {
      it->mesh = MeshFromVoxelPiece(source);
      it->sourceVersion = source.version;
    }
    it->seen = true;
  }
  // Chunks carved empty drop out.
  pieces_.erase(std::remove_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return !p.seen; }), pieces_.end());
  // Runs after all insertions and removals, since either can move the pieces and leave the stored
  // mesh pointers dangling.
  for (const Piece& piece : pieces_) {
    MeshInstance instance;
    instance.meshId = piece.id;
    instance.meshVersion = piece.sourceVersion;
    instance.mesh = &piece.mesh;
    instance.model = gridToWorld;
    instance.colour = colour;
    instance.flags = flags;
    list.meshes.push_back(instance);
  }
}

}  // namespace floe
