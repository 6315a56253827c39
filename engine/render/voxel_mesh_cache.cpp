#include "engine/render/voxel_mesh_cache.hpp"

#include <algorithm>

#include "engine/voxel/voxel.hpp"

namespace floe {

namespace {

bool ChunkLess(glm::ivec3 a, glm::ivec3 b) {
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

// Room to grow, so that most carves fit the slot they already have.
uint32_t WithRoom(size_t count) {
    return static_cast<uint32_t>(count + count / 2 + 12);
}

// Room at the end of the buffers for pieces that outgrow their slot or appear.
uint32_t TailRoom(size_t count) {
    return static_cast<uint32_t>(count / 4 + 1024);
}

// A mesh carries at most three times the indices that show before it is laid out afresh: carved
// away and moved pieces leave padding behind.
constexpr size_t kMaxPaddingFactor = 3;
constexpr size_t kPaddingAllowanceIndices = 3 * 1024;

}  // namespace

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

VoxelMeshCache::VoxelMeshCache() : id_(NewMeshId()) {}

void VoxelMeshCache::Write(Slot& slot, const VoxelMeshPiece* piece, MeshUpdate* ranges) {
    uint32_t used = 0;
    slot.version = 0;
    if (piece) {
        const VoxelMesh& source = piece->mesh;
        const auto count = static_cast<uint32_t>(source.positions.size());
        for (uint32_t i = 0; i < count; ++i) {
            Vertex& v = mesh_.vertices[slot.firstVertex + i];
            v = Vertex{};
            v.position = source.positions[i];
            if (i < source.normals.size()) v.normal = source.normals[i];
        }
        uint32_t* out = mesh_.indices.data() + slot.firstIndex;
        for (size_t t = 0; t + 2 < source.indices.size(); t += 3) {
            const uint32_t a = source.indices[t], b = source.indices[t + 1],
                           c = source.indices[t + 2];
            if (a >= count || b >= count || c >= count) continue;
            out[used++] = slot.firstVertex + a;
            out[used++] = slot.firstVertex + b;
            out[used++] = slot.firstVertex + c;
        }
        slot.version = piece->version;
        slot.boundsMin = piece->boundsMin;
        slot.boundsMax = piece->boundsMax;
        if (ranges && count > 0) ranges->vertexRanges.push_back({slot.firstVertex, count});
    }
    // What the last piece here used beyond the new one becomes degenerate triangles.
    const uint32_t end = std::max(used, slot.indicesUsed);
    std::fill(mesh_.indices.begin() + slot.firstIndex + used,
              mesh_.indices.begin() + slot.firstIndex + end, slot.firstVertex);
    if (ranges && end > 0) ranges->indexRanges.push_back({slot.firstIndex, end});
    slot.indicesUsed = used;
}

void VoxelMeshCache::Relayout(const std::vector<const VoxelMeshPiece*>& pieces) {
    slots_.clear();
    uint32_t vertices = 0, indices = 0;
    for (const VoxelMeshPiece* piece : pieces) {
        Slot slot;
        slot.chunk = piece->chunk;
        slot.firstVertex = vertices;
        slot.vertexCapacity = WithRoom(piece->mesh.positions.size());
        slot.firstIndex = indices;
        slot.indexCapacity = WithRoom(piece->mesh.indices.size() / 3) * 3;
        vertices += slot.vertexCapacity;
        indices += slot.indexCapacity;
        slots_.push_back(slot);
    }
    vertexEnd_ = vertices;
    indexEnd_ = indices;
    // Zeros everywhere: (0, 0, 0) is a degenerate triangle, so free room is padding already.
    mesh_.vertices.assign(vertices + TailRoom(vertices), Vertex{});
    mesh_.indices.assign(indices + TailRoom(indices / 3) * 3, 0);
    for (size_t i = 0; i < slots_.size(); ++i) Write(slots_[i], pieces[i], nullptr);
}

bool VoxelMeshCache::Place(Slot& slot, const VoxelMeshPiece& piece, MeshUpdate& ranges) {
    const uint32_t vertices = WithRoom(piece.mesh.positions.size());
    const uint32_t indices = WithRoom(piece.mesh.indices.size() / 3) * 3;
    if (vertexEnd_ + vertices > mesh_.vertices.size() ||
        indexEnd_ + indices > mesh_.indices.size())
        return false;
    // The old place turns to padding.
    if (slot.indicesUsed > 0) {
        std::fill_n(mesh_.indices.begin() + slot.firstIndex, slot.indicesUsed, slot.firstVertex);
        ranges.indexRanges.push_back({slot.firstIndex, slot.indicesUsed});
    }
    slot.firstVertex = vertexEnd_;
    slot.vertexCapacity = vertices;
    slot.firstIndex = indexEnd_;
    slot.indexCapacity = indices;
    slot.indicesUsed = 0;
    vertexEnd_ += vertices;
    indexEnd_ += indices;
    return true;
}

bool VoxelMeshCache::Patch(const std::vector<const VoxelMeshPiece*>& pieces) {
    MeshUpdate next;
    next.baseVersion = version_;
    size_t s = 0;
    for (const VoxelMeshPiece* piece : pieces) {
        // Slots whose piece is gone turn to padding.
        for (; s < slots_.size() && ChunkLess(slots_[s].chunk, piece->chunk); ++s) {
            if (slots_[s].version == 0) continue;
            Write(slots_[s], nullptr, &next);
            ++piecesRewritten_;
        }
        if (s == slots_.size() || slots_[s].chunk != piece->chunk) {
            Slot slot;
            slot.chunk = piece->chunk;
            slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(s), slot);
        }
        Slot& slot = slots_[s++];
        if (slot.version == piece->version) continue;
        const bool fits = piece->mesh.positions.size() <= slot.vertexCapacity &&
                          piece->mesh.indices.size() <= slot.indexCapacity;
        if (!fits && !Place(slot, *piece, next)) return false;
        Write(slot, piece, &next);
        ++piecesRewritten_;
    }
    for (; s < slots_.size(); ++s) {
        if (slots_[s].version == 0) continue;
        Write(slots_[s], nullptr, &next);
        ++piecesRewritten_;
    }
    if (piecesRewritten_ > 0) {
        ++version_;
        update_ = std::move(next);
    }
    return true;
}

void VoxelMeshCache::Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                            uint32_t flags, DrawList& list) {
    piecesRewritten_ = 0;
    relaid_ = false;
    std::vector<const VoxelMeshPiece*> pieces;
    pieces.reserve(grid.Pieces().size());
    size_t shownIndices = 0;
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        pieces.push_back(&piece);
        shownIndices += piece.mesh.indices.size();
    }
    std::sort(pieces.begin(), pieces.end(), [](const VoxelMeshPiece* a, const VoxelMeshPiece* b) {
        return ChunkLess(a->chunk, b->chunk);
    });

    // A patch that runs out of room leaves the mesh half written; laying it out afresh writes
    // every piece again.
    const bool tooMuchPadding =
        mesh_.indices.size() > kMaxPaddingFactor * shownIndices + kPaddingAllowanceIndices;
    if (tooMuchPadding || !Patch(pieces)) {
        Relayout(pieces);
        relaid_ = true;
        piecesRewritten_ = static_cast<int>(pieces.size());
        ++version_;
        update_ = {};  // base 0: no renderer holds it, so the mesh goes up whole
    }

    size_t triangles = 0;
    bool any = false;
    for (const Slot& slot : slots_) {
        if (slot.version == 0) continue;
        triangles += slot.indicesUsed / 3;
        mesh_.boundsMin = any ? glm::min(mesh_.boundsMin, slot.boundsMin) : slot.boundsMin;
        mesh_.boundsMax = any ? glm::max(mesh_.boundsMax, slot.boundsMax) : slot.boundsMax;
        any = true;
    }
    update_.triangles = triangles;
    if (triangles == 0) return;
    MeshInstance instance;
    instance.meshId = id_;
    instance.meshVersion = version_;
    instance.mesh = &mesh_;
    instance.update = &update_;
    instance.model = gridToWorld;
    instance.colour = colour;
    instance.flags = flags;
    list.meshes.push_back(instance);
}

}  // namespace floe
