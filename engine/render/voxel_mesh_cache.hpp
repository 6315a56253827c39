#pragma once
// Voxel surfaces as render meshes: the pieces of one grid, or of several, in one mesh rewritten
// in place.
#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace floe {

class VoxelGrid;
struct VoxelMeshPiece;

// Voxel surfaces: grids' mesh pieces in one mesh, so islands cost one draw per pass however many
// are in view. Each piece owns a slot of that mesh with room to grow, and the buffers keep room
// at the end:
//
//   vertices  | piece A ....... | piece B ..... | ... | room at the end ......... |
//   indices   | piece A 000000 | piece B 1111 | ... | 0000000000000000000000000 |
//                  (. = room to grow; 0, 1 = degenerate padding: (a, a, a) shows nothing)
//
// A carve rewrites only the slots of the pieces it changed and tells the renderer those ranges
// (MeshUpdate), so the GPU copy is patched, not uploaded whole. A piece that outgrows its slot,
// or a new one, takes room at the end; once that runs out, or padding outweighs what shows, the
// mesh is laid out afresh (a whole upload). A grid added with another placement or colour than
// last time has all its slots written again, so only grids that hold still belong in a shared
// mesh. SceneDrawBuilder keeps one for the volumes that hold still and one per moving volume.
class VoxelMeshCache {
  public:
    VoxelMeshCache();
    // One grid by itself: its pieces in grid units, the instance placed by `gridToWorld`.
    // Appends nothing when the grid has no triangles. `flags` as in MeshInstance.
    void Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                uint32_t flags, DrawList& list);

    // Several grids in one mesh: Begin, Add each, End. `key` tells a grid from the others
    // between fills (the volume); its placement and colour are written into the vertices.
    void Begin();
    void Add(const void* key, const VoxelGrid& grid, const glm::mat4& gridToMesh, glm::vec4 colour);
    // Appends the mesh placed by `model`; nothing when no grid added has triangles.
    void End(const glm::mat4& model, glm::vec4 colour, uint32_t flags, DrawList& list);

    // Pieces written by the last fill (0 when nothing changed).
    int PiecesRewritten() const { return piecesRewritten_; }
    // The last fill laid the mesh out afresh.
    bool Relaid() const { return relaid_; }
    size_t SlotCount() const { return slots_.size(); }

  private:
    struct Source {
        const void* key = nullptr;
        glm::mat4 toMesh{1.0f};
        glm::u8vec4 colour{255};
        uint64_t stamp = 0;  // changes with the placement or colour
        bool seen = false;
    };
    struct Entry {
        uint32_t source = 0;  // index into sources_
        const VoxelMeshPiece* piece = nullptr;
    };
    struct Slot {
        const void* key = nullptr;
        glm::ivec3 chunk{0};
        uint64_t version = 0;  // of the piece written here; 0 = no piece (all padding)
        uint64_t stamp = 0;    // of its source when written
        uint32_t firstVertex = 0, vertexCapacity = 0;
        uint32_t firstIndex = 0, indexCapacity = 0;
        uint32_t indicesUsed = 0;  // before the padding
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    // Writes the entry's piece (or, when null, nothing but padding) into `slot`; adds what it
    // wrote to `ranges` when given.
    void Write(Slot& slot, const Entry* entry, MeshUpdate* ranges);
    // Every piece in a fresh layout with room to grow.
    void Relayout();
    // Rewrites the pieces that changed where they are; false when the room ran out.
    bool Patch();
    // Moves `slot` to room at the end for `piece`; false when there is none.
    bool Place(Slot& slot, const VoxelMeshPiece& piece, MeshUpdate& ranges);
    bool Less(const Slot& slot, const Entry& entry) const;
    bool Less(const Entry& entry, const Slot& slot) const;
    bool Same(const Slot& slot, const Entry& entry) const;

    std::vector<Source> sources_;
    std::vector<Entry> entries_;             // this fill's pieces, sorted as the slots are
    std::vector<Slot> slots_;                // sorted by source key, then chunk
    uint32_t vertexEnd_ = 0, indexEnd_ = 0;  // where the room at the end starts
    uint64_t stamps_ = 0;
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
