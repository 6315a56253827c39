/*
 * Keeps the surface pieces of voxel grids in one vertex and index buffer and rewrites only what
 * changed between fills. A fill gathers pieces as entries, sorts them by source and chunk, and
 * merges them against the slots, which are held in the same order. Piece versions and source
 * stamps decide whether a slot is still current. If patching runs out of room or padding grows too
 * large, everything is laid out again. The result is a draw instance that points at the cache's
 * own mesh and update record.
 */
#include "engine/render/voxel_mesh_cache.hpp"

#include <algorithm>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/matrix.hpp>
#include <limits>

#include "engine/voxel/voxel.hpp"

namespace floe {

namespace {

// Orders by z, then y, then x, so (5, 0, 0) comes before (0, 1, 0). The sort in End and the merge
// in Patch both depend on this one order.
bool ChunkLess(glm::ivec3 a, glm::ivec3 b) {
    if (a.z != b.z) return a.z < b.z;
    if (a.y != b.y) return a.y < b.y;
    return a.x < b.x;
}

// Room to grow, so that most carves fit the slot they already have.
uint32_t WithRoom(size_t count) {
    // 100 becomes 162 and 0 becomes 12. For indices the callers pass triangles and multiply by
    // three, which keeps every slot's start and capacity on a triangle boundary.
    return static_cast<uint32_t>(count + count / 2 + 12);
}

// Room at the end of the buffers for pieces that outgrow their slot or appear.
uint32_t TailRoom(size_t count) {
    // A quarter more plus 1024, so even a small mesh can take in several new pieces before a fresh
    // layout.
    return static_cast<uint32_t>(count / 4 + 1024);
}

// A mesh carries at most three times the indices that show before it is laid out afresh: carved
// away and moved pieces leave padding behind.
constexpr size_t kMaxPaddingFactor = 3;
// Keeps small meshes from being laid out over and over. A layout with no pieces still has 3072
// tail indices, which is just within this allowance. For 10000 shown indices the limit is 33072.
constexpr size_t kPaddingAllowanceIndices = 3 * 1024;

}  // namespace

// Makes a standalone copy that has no tie to the cache's slots. Vertices without a normal point
// up.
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
    // Cuts a trailing partial triangle: 7 indices become 6.
    mesh.indices.resize(mesh.indices.size() / 3 * 3);
    mesh.ComputeBounds();
    return mesh;
}

// The id stays the same for the cache's lifetime; changes to the content show in `version_` alone.
VoxelMeshCache::VoxelMeshCache() : id_(NewMeshId()) {}

// std::less gives unrelated pointers a total order, which a plain < does not promise. The order
// must match the sort in End.
bool VoxelMeshCache::Less(const Slot& slot, const Entry& entry) const {
    const void* key = sources_[entry.source].key;
    if (slot.key != key) return std::less<const void*>()(slot.key, key);
    return ChunkLess(slot.chunk, entry.piece->chunk);
}

bool VoxelMeshCache::Less(const Entry& entry, const Slot& slot) const {
    const void* key = sources_[entry.source].key;
    if (slot.key != key) return std::less<const void*>()(key, slot.key);
    return ChunkLess(entry.piece->chunk, slot.chunk);
}

bool VoxelMeshCache::Same(const Slot& slot, const Entry& entry) const {
    return slot.key == sources_[entry.source].key && slot.chunk == entry.piece->chunk;
}

// The piece must fit the slot's capacity: Patch checks that or moves the slot first, and Relayout
// sizes slots from the pieces. With a null entry the slot keeps its room but has version 0, which
// marks it empty.
void VoxelMeshCache::Write(Slot& slot, const Entry* entry, MeshUpdate* ranges) {
    uint32_t used = 0;
    slot.version = 0;
    if (entry) {
        const Source& from = sources_[entry->source];
        const VoxelMeshPiece& piece = *entry->piece;
        const VoxelMesh& source = piece.mesh;
        // Grids already in mesh space skip the transform, so their positions and normals are
        // copied unchanged.
        const bool placed = from.toMesh != glm::mat4(1.0f);
        // The inverse transpose keeps normals perpendicular to the surface under uneven scaling,
        // where the plain matrix would tilt them.
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(from.toMesh));
        // A mirroring placement turns the winding inside out; two corners swap to keep it.
        const bool mirrored = glm::determinant(glm::mat3(from.toMesh)) < 0.0f;
        const auto count = static_cast<uint32_t>(source.positions.size());
        for (uint32_t i = 0; i < count; ++i) {
            Vertex& v = mesh_.vertices[slot.firstVertex + i];
            // Clears whatever the slot's previous piece left in fields not set below.
            v = Vertex{};
            v.position = source.positions[i];
            if (i < source.normals.size()) v.normal = source.normals[i];
            if (placed) {
                v.position = glm::vec3(from.toMesh * glm::vec4(v.position, 1.0f));
                const glm::vec3 n = normalMatrix * v.normal;
                const float length = glm::length(n);
                // A collapsed normal cannot be normalised, so it falls back to up instead of
                // dividing by almost zero.
                v.normal = length > 1e-12f ? n / length : glm::vec3(0, 1, 0);
            }
            v.colour = from.colour;
        }
        uint32_t* out = mesh_.indices.data() + slot.firstIndex;
        for (size_t t = 0; t + 2 < source.indices.size(); t += 3) {
            const uint32_t a = source.indices[t], b = source.indices[t + 1],
                           c = source.indices[t + 2];
            // One bad index drops the whole triangle, so `used` stays a multiple of three and the
            // later triangles keep their corners.
            if (a >= count || b >= count || c >= count) continue;
            out[used++] = slot.firstVertex + a;
            out[used++] = slot.firstVertex + (mirrored ? c : b);
            out[used++] = slot.firstVertex + (mirrored ? b : c);
        }
        slot.version = piece.version;
        slot.stamp = from.stamp;
        slot.boundsMin = piece.boundsMin;
        slot.boundsMax = piece.boundsMax;
        if (placed) {
            // Each bit of `corner` picks min or max on one axis: 5 is max x, min y, max z. All
            // eight are needed because a rotation can make any corner the extreme one.
            glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec3 p((corner & 1) ? piece.boundsMax.x : piece.boundsMin.x,
                                  (corner & 2) ? piece.boundsMax.y : piece.boundsMin.y,
                                  (corner & 4) ? piece.boundsMax.z : piece.boundsMin.z);
                const glm::vec3 q(from.toMesh * glm::vec4(p, 1.0f));
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
            slot.boundsMin = lo;
            slot.boundsMax = hi;
        }
        if (ranges && count > 0) ranges->vertexRanges.push_back({slot.firstVertex, count});
    }
    // What the last piece here used beyond the new one becomes degenerate triangles.
    const uint32_t end = std::max(used, slot.indicesUsed);
    std::fill(mesh_.indices.begin() + slot.firstIndex + used,
              mesh_.indices.begin() + slot.firstIndex + end, slot.firstVertex);
    if (ranges && end > 0) ranges->indexRanges.push_back({slot.firstIndex, end});
    slot.indicesUsed = used;
}

// Needs `entries_` sorted already, since the slots take over its order and Patch later merges
// against it.
void VoxelMeshCache::Relayout() {
    slots_.clear();
    uint32_t vertices = 0, indices = 0;
    for (const Entry& entry : entries_) {
        const VoxelMeshPiece& piece = *entry.piece;
        Slot slot;
        slot.key = sources_[entry.source].key;
        slot.chunk = piece.chunk;
        slot.firstVertex = vertices;
        slot.vertexCapacity = WithRoom(piece.mesh.positions.size());
        slot.firstIndex = indices;
        slot.indexCapacity = WithRoom(piece.mesh.indices.size() / 3) * 3;
        vertices += slot.vertexCapacity;
        indices += slot.indexCapacity;
        slots_.push_back(slot);
    }
    vertexEnd_ = vertices;
    indexEnd_ = indices;
    // Zeros everywhere: (0, 0, 0) is a degenerate triangle, so free room is padding already.
    mesh_.vertices.assign(vertices + TailRoom(vertices), Vertex{});
    mesh_.indices.assign(indices + TailRoom(indices / 3) * 3, 0);
    // No ranges are collected, because End follows a new layout with an empty update that makes
    // the whole mesh go up.
    for (size_t i = 0; i < slots_.size(); ++i) Write(slots_[i], &entries_[i], nullptr);
}

// The room is checked before anything changes, so a false return leaves the slot as it was. The
// room given up is not used again until the next Relayout.
bool VoxelMeshCache::Place(Slot& slot, const VoxelMeshPiece& piece, MeshUpdate& ranges) {
    const uint32_t vertices = WithRoom(piece.mesh.positions.size());
    const uint32_t indices = WithRoom(piece.mesh.indices.size() / 3) * 3;
    if (vertexEnd_ + vertices > mesh_.vertices.size() || indexEnd_ + indices > mesh_.indices.size())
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
    // Nothing has been written at the new place yet, so Write has no leftovers to pad there.
    slot.indicesUsed = 0;
    vertexEnd_ += vertices;
    indexEnd_ += indices;
    return true;
}

// Walks slots and entries together in their shared order, so one pass finds the pieces that
// vanished, appeared or changed. End must reset `piecesRewritten_` first, because the count
// decides whether there is a new version.
bool VoxelMeshCache::Patch() {
    MeshUpdate next;
    next.baseVersion = version_;
    auto clear = [&](Slot& slot) {
        // The slot is padding already. Emptied slots stay in the list, so a chunk that comes back
        // can reuse its room.
        if (slot.version == 0) return;
        Write(slot, nullptr, &next);
        ++piecesRewritten_;
    };
    size_t s = 0;
    for (const Entry& entry : entries_) {
        // Slots whose piece is gone turn to padding.
        for (; s < slots_.size() && Less(slots_[s], entry); ++s) clear(slots_[s]);
        if (s == slots_.size() || !Same(slots_[s], entry)) {
            // The new slot has no capacity, so any piece with geometry fails the fit test below
            // and gets its room from Place.
            Slot slot;
            slot.key = sources_[entry.source].key;
            slot.chunk = entry.piece->chunk;
            slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(s), slot);
        }
        // Taken only after the insert, which can move the slots in memory.
        Slot& slot = slots_[s++];
        const VoxelMeshPiece& piece = *entry.piece;
        // The version covers the piece's geometry and the stamp covers placement and colour; a
        // change in either means writing the vertices again.
        if (slot.version == piece.version && slot.stamp == sources_[entry.source].stamp) continue;
        const bool fits = piece.mesh.positions.size() <= slot.vertexCapacity &&
                          piece.mesh.indices.size() <= slot.indexCapacity;
        if (!fits && !Place(slot, piece, next)) return false;
        Write(slot, &entry, &next);
        ++piecesRewritten_;
    }
    for (; s < slots_.size(); ++s) clear(slots_[s]);
    // When nothing was written, version and update both stay, so the update still describes the
    // step that led to the current version.
    if (piecesRewritten_ > 0) {
        ++version_;
        update_ = std::move(next);
    }
    return true;
}

void VoxelMeshCache::Append(const VoxelGrid& grid, const glm::mat4& gridToWorld, glm::vec4 colour,
                            uint32_t flags, DrawList& list) {
    Begin();
    // The identity placement and white stay the same from call to call, so moving or tinting the
    // grid changes only the instance and rewrites no vertices.
    Add(nullptr, grid, glm::mat4(1.0f), glm::vec4(1.0f));
    End(gridToWorld, colour, flags, list);
}

void VoxelMeshCache::Begin() {
    // Sources outlive the fill so that Add can compare placement and colour with last time; the
    // flag finds those not added again.
    for (Source& source : sources_) source.seen = false;
    entries_.clear();
}

// Each grid needs its own key within a fill: two under one key would share a source, and the later
// placement and colour would apply to both. The grid's pieces must stay in place until End has
// run, as entries only point to them.
void VoxelMeshCache::Add(const void* key, const VoxelGrid& grid, const glm::mat4& gridToMesh,
                         glm::vec4 colour) {
    auto it = std::find_if(sources_.begin(), sources_.end(),
                           [&](const Source& s) { return s.key == key; });
    if (it == sources_.end()) {
        sources_.push_back({});
        it = sources_.end() - 1;
        it->key = key;
    }
    // Rounds to the nearest byte: 0.5 becomes 128. Comparing bytes means a colour change too small
    // to show causes no rewrite.
    const glm::vec4 c = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
    const glm::u8vec4 bytes(static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g),
                            static_cast<uint8_t>(c.b), static_cast<uint8_t>(c.a));
    // A new source still has stamp 0. The counter is shared by all sources, so one that is dropped
    // and added again gets a stamp its old slots do not carry.
    if (it->stamp == 0 || it->toMesh != gridToMesh || it->colour != bytes) {
        it->toMesh = gridToMesh;
        it->colour = bytes;
        it->stamp = ++stamps_;
    }
    it->seen = true;
    // An index, not a pointer, because a later Add can grow `sources_` and move it.
    const auto index = static_cast<uint32_t>(it - sources_.begin());
    for (const VoxelMeshPiece& piece : grid.Pieces()) entries_.push_back({index, &piece});
}

void VoxelMeshCache::End(const glm::mat4& model, glm::vec4 colour, uint32_t flags, DrawList& list) {
    piecesRewritten_ = 0;
    relaid_ = false;
    // The same order as Less, with the sources' keys first; Patch would misjudge slots as gone or
    // new if the two differed.
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
        const void* ka = sources_[a.source].key;
        const void* kb = sources_[b.source].key;
        if (ka != kb) return std::less<const void*>()(ka, kb);
        return ChunkLess(a.piece->chunk, b.piece->chunk);
    });
    size_t shownIndices = 0;
    for (const Entry& entry : entries_) shownIndices += entry.piece->mesh.indices.size();

    // A patch that runs out of room leaves the mesh half written; laying it out afresh writes
    // every piece again.
    const bool tooMuchPadding =
        mesh_.indices.size() > kMaxPaddingFactor * shownIndices + kPaddingAllowanceIndices;
    // With too much padding Patch is not even tried. A failed Patch has not raised the version, so
    // it goes up once per fill on either path.
    if (tooMuchPadding || !Patch()) {
        Relayout();
        relaid_ = true;
        // Replaces the partial count a failed Patch may have left.
        piecesRewritten_ = static_cast<int>(entries_.size());
        ++version_;
        update_ = {};  // base 0: no renderer holds it, so the mesh goes up whole
    }
    // Grids not added this time are gone from the slots now.
    std::erase_if(sources_, [](const Source& s) { return !s.seen; });
    entries_.clear();

    size_t triangles = 0;
    bool any = false;
    // Bounds are rebuilt from the filled slots on each fill, so they shrink again when pieces go
    // away; emptied slots still hold old bounds and are skipped.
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
    // The list gets pointers into this cache, so the cache must stay alive and must not be filled
    // again until the list has been drawn.
    instance.mesh = &mesh_;
    instance.update = &update_;
    instance.model = model;
    instance.colour = colour;
    instance.flags = flags;
    list.meshes.push_back(instance);
}

}  // namespace floe
