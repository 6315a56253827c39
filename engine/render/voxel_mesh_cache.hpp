#pragma once
// Voxel surfaces as render meshes: all of a grid's pieces in one mesh, rewritten in place.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace floe {

class VoxelGrid;
struct VoxelMeshPiece;

// Voxel surfaces: a grid's mesh pieces (grid units) in one mesh placed by `gridToWorld`, so an
// island is one draw per pass however much of it is in view. Each piece owns a slot of that mesh
// with room to grow, and the buffers keep room at the end:
//
//   vertices  | piece A ....... | piece B ..... | ... | room at the end ......... |
//   indices   | piece A 000000 | piece B 1111 | ... | 0000000000000000000000000 |
//                  (. = room to grow; 0, 1 = degenerate padding: (a, a, a) shows nothing)
//
// A carve rewrites only the slots of the pieces it changed and tells the renderer those ranges
// (MeshUpdate), so the GPU copy is patched, not uploaded whole. A piece that outgrows its slot,
// or a new one, takes room at the end; once that runs out, or padding outweighs what shows, the
// mesh is laid out afresh (a whole upload). SceneDrawBuilder keeps one per active
// VoxelVolume.
class VoxelMeshCache {
  public:
    VoxelMeshCache();
    // Appends one instance holding every piece's triangles; nothing when the grid has none.
    // `flags` as in MeshInstance.
    void Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                uint32_t flags, DrawList& list);
    // Pieces written by the last Append (0 when nothing changed).
    int PiecesRewritten() const { return piecesRewritten_; }
    // The last Append laid the mesh out afresh.
    bool Relaid() const { return relaid_; }
    size_t SlotCount() const { return slots_.size(); }
    // The mesh and its latest change, as the last Append gave them.
    const Mesh& CombinedMesh() const { return mesh_; }
    const MeshUpdate& LastUpdate() const { return update_; }

  private:
    struct Slot {
        glm::ivec3 chunk{0};
        uint64_t version = 0;  // of the piece written here; 0 = no piece (all padding)
        uint32_t firstVertex = 0, vertexCapacity = 0;
        uint32_t firstIndex = 0, indexCapacity = 0;
        uint32_t indicesUsed = 0;  // before the padding
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    // Writes `piece` (or, when null, nothing but padding) into `slot`; adds what it wrote to
    // `ranges` when given.
    void Write(Slot& slot, const VoxelMeshPiece* piece, MeshUpdate* ranges);
    // Every piece in a fresh layout with room to grow.
    void Relayout(const std::vector<const VoxelMeshPiece*>& pieces);
    // Rewrites the pieces that changed where they are; false when the room ran out.
    bool Patch(const std::vector<const VoxelMeshPiece*>& pieces);
    // Moves `slot` to room at the end for `piece`; false when there is none.
    bool Place(Slot& slot, const VoxelMeshPiece& piece, MeshUpdate& ranges);

    std::vector<Slot> slots_;  // sorted by chunk, as the pieces are walked
    uint32_t vertexEnd_ = 0, indexEnd_ = 0;  // where the room at the end starts
    MeshId id_ = 0;
    uint64_t version_ = 0;
    Mesh mesh_;
    MeshUpdate update_;
    int piecesRewritten_ = 0;
    bool relaid_ = false;
};

// One voxel piece as a render mesh (indices widened, uv = 0).
Mesh MeshFromVoxelPiece(const VoxelMeshPiece& piece);

}  // namespace floe
