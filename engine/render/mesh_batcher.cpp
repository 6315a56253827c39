/*
 * Merges mesh renderers that hold still into shared meshes and draws the rest one by one. A fill
 * runs BeginFill, then Visit for each transform (parents first) with Add for its renderers, then
 * EndFill. Visit picks the frame a renderer is merged in, and Add turns that into a group key and
 * a placement. EndFill sorts by key, reuses or rebuilds each group's mesh and drops state this
 * fill did not touch. Stillness and groups carry over between fills, while anchor and branch
 * indices hold for one fill only. Drawn instances point into meshes owned here, so the list has to
 * be drawn before the next fill.
 */
#include "engine/render/mesh_batcher.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/matrix.hpp>

#include "engine/render/render.hpp"

namespace floe {

namespace {

// The state flags a merged mesh can carry; anything else keeps a renderer out of groups.
constexpr uint32_t kGroupFlags =
    MeshCastShadow | MeshReceiveShadow | MeshUnlit | MeshDoubleSided | MeshSilhouette;

glm::u8vec4 ToBytes(glm::vec4 colour) {
    // Adding 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5, then 128, and
    // 1.0 becomes 255.5, which still fits as 255. The clamp must come first, as a larger value
    // would not fit in a byte.
    const glm::vec4 c = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b),
            static_cast<uint8_t>(c.a)};
}

// Placements a float rounding apart (a child's matrix recomputed under a moving parent) are the
// same placement.
bool Near(const glm::mat4& a, const glm::mat4& b) {
    // The tolerance grows with the value: 0.0001 around zero, about 0.01 at 100, because float
    // rounding grows with distance from the origin.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::abs(a[c][r] - b[c][r]) > 1e-4f * (1.0f + std::abs(a[c][r]))) return false;
    return true;
}

// Depends on order: the same values mixed in another sequence give another hash. That suits the
// callers, which also compare members position by position.
uint64_t Mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

}  // namespace

// Leaves the bounds of `out` alone, so the caller runs ComputeBounds once after the last part.
void AppendMeshPart(Mesh& out, const Mesh& part, const glm::mat4& toOut, glm::u8vec4 colour) {
    const glm::mat3 linear(toOut);
    const glm::mat3 normalMatrix = glm::inverseTranspose(linear);
    // One mirrored axis, as in scale (-1, 1, 1), gives a negative determinant; two mirrored axes
    // cancel out and need no swap.
    const bool mirrored = glm::determinant(linear) < 0.0f;
    // The part's indices start at zero, so they are shifted by the vertices already in `out`. Read
    // this before the loop below grows the array.
    const auto base = static_cast<uint32_t>(out.vertices.size());
    for (const Vertex& v : part.vertices) {
        Vertex placed = v;
        placed.position = glm::vec3(toOut * glm::vec4(v.position, 1.0f));
        const glm::vec3 n = normalMatrix * v.normal;
        const float length = glm::length(n);
        // A zero-length normal cannot be normalised, so it becomes straight up instead of NaN.
        placed.normal = length > 1e-12f ? n / length : glm::vec3(0, 1, 0);
        // Widened to 32 bits because a product of two bytes overflows one. Adding 127 rounds to
        // nearest, and a white tint leaves the colour as it was: (c * 255 + 127) / 255 = c.
        placed.colour = glm::u8vec4((glm::uvec4(v.colour) * glm::uvec4(colour) + 127u) / 255u);
        out.vertices.push_back(placed);
    }
    // Whole triangles only; one or two leftover indices are dropped.
    const size_t triangles = part.indices.size() / 3;
    for (size_t t = 0; t < triangles; ++t) {
        const uint32_t a = part.indices[t * 3], b = part.indices[t * 3 + 1],
                       c = part.indices[t * 3 + 2];
        // A triangle that points past the part's own vertices is left out, since after adding
        // `base` it could land on another part's vertices.
        if (a >= part.vertices.size() || b >= part.vertices.size() || c >= part.vertices.size())
            continue;
        // A mirroring matrix turns the winding inside out; swap two corners to keep it.
        if (mirrored)
            out.indices.insert(out.indices.end(), {base + a, base + c, base + b});
        else
            out.indices.insert(out.indices.end(), {base + a, base + b, base + c});
    }
}

// With the default settings the wait starts at 2 fills. Moving after having settled raises it to
// max(2 * 4, 60) = 60, then 240, then 960 capped to 600. A move before the wait is over only
// resets the count, so steady motion does not lengthen it.
bool MeshBatcher::Stillness::Track(bool unchanged, const Settings& settings) {
    // Zero marks a fresh state; the first wait is taken here, so later changes to the setting do
    // not affect states already tracked.
    if (settleFills == 0) settleFills = std::max(settings.settleFills, 1);
    if (unchanged) {
        if (stillFills < INT_MAX) ++stillFills;
    } else {
        // Something that moves at all waits a second before it counts as still again, and four
        // times longer after each time it moved on.
        if (stillFills >= settleFills)
            settleFills = std::min(std::max(settleFills * 4, settings.movedSettleFills),
                                   std::max(settings.maxSettleFills, 1));
        stillFills = 0;
    }
    return stillFills >= settleFills;
}

// The mesh pointer is left out on purpose: stored members outlive the fill in which it was valid,
// so id and version stand for the mesh.
bool MeshBatcher::Member::SameContent(const Member& other) const {
    return meshId == other.meshId && meshVersion == other.meshVersion && colour == other.colour &&
           Near(relative, other.relative);
}

MeshBatcher::MeshBatcher() = default;
MeshBatcher::~MeshBatcher() = default;

void MeshBatcher::BeginFill() {
    // The first fill is number 1, which leaves a lastFill of 0 free to mean "not seen yet".
    ++fill_;
    stats_ = {};
    anchors_.clear();
    // Index 0 is taken by the world here and by "no branch" below, so a default Place is valid for
    // scene roots.
    anchors_.push_back({});
    branches_.clear();
    branches_.push_back({});
    pending_.clear();
    alone_.clear();
}

MeshBatcher::Place MeshBatcher::Visit(const Transform& transform, Place parent) {
    const TransformSlot& slot = transform.slot();
    NodeState& node = nodes_[&slot];
    const Vec3 position = transform.localPosition(), scale = transform.localScale();
    const Quat rotation = transform.localRotation();
    // Compared before the state is overwritten. A reused slot has a new generation and a new entry
    // has lastFill 0; both count as changed, so new objects start out unsettled.
    const bool same = node.generation == slot.generation() && node.stillness.lastFill != 0 &&
                      node.position == position && node.rotation == rotation && node.scale == scale;
    if (node.generation != slot.generation()) node = {};
    node.generation = slot.generation();
    node.position = position;
    node.rotation = rotation;
    node.scale = scale;
    const bool settled = node.stillness.Track(same, settings);
    node.stillness.lastFill = fill_;

    const NodeKey key{&slot, slot.generation()};
    // A transform that is not settled becomes an anchor of its own. Its still children are then
    // merged in its frame and need no rebuild while it moves.
    if (!settled) {
        anchors_.push_back({&transform, key});
        return {static_cast<uint32_t>(anchors_.size() - 1), 0};
    }
    // Settled under the world: its parts merge by ground region.
    if (parent.anchor == 0) return {};
    // Already inside a branch: deeper settled transforms stay in it, so a branch covers the whole
    // still subtree below one child of the anchor.
    if (parent.branch != 0) return parent;
    branches_.push_back(key);
    return {parent.anchor, static_cast<uint32_t>(branches_.size() - 1)};
}

void MeshBatcher::MarkBusy(const NodeKey& branch) {
    // The world and the anchor itself have a null key and are not tracked as branches.
    if (branch.slot) busyBranches_[branch] = fill_;
}

bool MeshBatcher::Busy(const NodeKey& branch) const {
    auto it = busyBranches_.find(branch);
    // Marked in fill 100 with the default of 180, a branch stays busy through fill 279. A setting
    // of zero or less turns this off.
    return it != busyBranches_.end() &&
           fill_ - it->second < static_cast<uint64_t>(std::max(settings.busyBranchFills, 0));
}

// Computed on first use and kept for the fill, as many anchors have nothing to merge. The
// reference points into anchors_, so it holds only until Visit adds another anchor.
const glm::mat4& MeshBatcher::InverseOf(uint32_t anchor) {
    Anchor& a = anchors_[anchor];
    if (!a.haveInverse) {
        a.inverse = a.transform ? glm::inverse(glm::mat4(a.transform->localToWorldMatrix()))
                                : glm::mat4(1.0f);
        a.haveInverse = true;
    }
    return a.inverse;
}

void MeshBatcher::Add(const MeshRenderer& renderer, const MeshInstance& instance, Place place) {
    const TransformSlot& slot = renderer.transform().slot();
    RendererState& state = renderers_[&renderer];
    // Covers what the renderer looks like; movement is Visit's concern. A colour being tweened
    // therefore keeps its renderer out of groups until it stops changing.
    const bool same = state.generation == slot.generation() && state.stillness.lastFill != 0 &&
                      state.meshId == instance.meshId &&
                      state.meshVersion == instance.meshVersion &&
                      state.colour == instance.colour && state.flags == instance.flags;
    if (state.generation != slot.generation()) state = {};
    state.generation = slot.generation();
    state.meshId = instance.meshId;
    state.meshVersion = instance.meshVersion;
    state.colour = instance.colour;
    state.flags = instance.flags;
    const bool settled = state.stillness.Track(same, settings);
    state.stillness.lastFill = fill_;

    Pending item;
    item.alone = instance;
    // Transparent meshes fail the flag test and stay alone, so they can still be sorted one by
    // one.
    const bool grouped = settled && instance.mesh && (instance.flags & ~kGroupFlags) == 0;
    const NodeKey branch = grouped ? branches_[place.branch] : NodeKey{};
    const NodeKey anchor = grouped ? anchors_[place.anchor].key : NodeKey{};
    // A part that comes or goes makes its branch busy; a whole thing that starts or stops moving
    // (a new anchor) is merged again anyway.
    if (grouped != state.grouped) {
        // Marked before Busy is asked below, so the branch is split off in this same fill.
        MarkBusy(grouped ? branch : state.branch);
    } else if (grouped && branch != state.branch && anchor == state.anchor) {
        MarkBusy(state.branch);
        MarkBusy(branch);
    }
    state.grouped = grouped;
    state.branch = branch;
    state.anchor = anchor;
    if (!grouped) {
        alone_.push_back(item);
        return;
    }
    item.anchor = place.anchor;
    item.key.anchor = anchors_[place.anchor].key;
    // A quiet branch gets an empty key and merges with the rest of its anchor; a busy one keeps
    // its own key, so its rebuilds leave the other parts alone.
    item.key.branch = Busy(branch) ? branch : NodeKey{};
    item.key.flags = instance.flags;
    if (place.anchor == 0) {
        // By the parent's origin, so that the parts of one thing (a pine, a house) stay in one
        // region even when they straddle a border.
        const Transform* parent = renderer.transform().parent();
        const glm::vec3 centre =
            parent ? glm::vec3(parent->position()) : glm::vec3(renderer.transform().position());
        const float region = std::max(settings.regionMeters, 1.0f);
        // floor, not a cast: at 64 m, x = -10 falls in cell -1 and x = 10 in cell 0, where
        // truncation would put both in 0.
        item.key.cellX = static_cast<int32_t>(std::floor(centre.x / region));
        item.key.cellZ = static_cast<int32_t>(std::floor(centre.z / region));
    }
    item.member.renderer = &renderer;
    item.member.mesh = instance.mesh;
    item.member.meshId = instance.meshId;
    item.member.meshVersion = instance.meshVersion;
    item.member.colour = ToBytes(instance.colour);
    // Under a moving anchor this stays the same, up to rounding, while the whole thing moves. For
    // the world the inverse is the identity.
    item.member.relative = InverseOf(place.anchor) * instance.model;
    pending_.push_back(std::move(item));
}

std::shared_ptr<MeshBatcher::SharedMesh> MeshBatcher::MeshFor(Group& group,
                                                              std::vector<Member> members) {
    uint64_t hash = members.size();
    for (const Member& m : members) {
        hash = Mix(hash, m.meshId);
        hash = Mix(hash, m.meshVersion);
        hash = Mix(hash, (uint64_t(m.colour.r) << 24) | (uint64_t(m.colour.g) << 16) |
                             (uint64_t(m.colour.b) << 8) | m.colour.a);
        // Placements are rounded to 1/256 and the constant bottom row is skipped. Near-equal
        // matrices may still round apart; that costs a separate mesh, not a wrong one.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r)
                hash = Mix(hash, static_cast<uint64_t>(
                                     static_cast<int64_t>(std::lround(m.relative[c][r] * 256.0f))));
    }
    // Equal hashes do not prove equal content, so each candidate is compared in full.
    auto sameContent = [&](const SharedMesh& shared) {
        if (shared.content.size() != members.size()) return false;
        for (size_t i = 0; i < members.size(); ++i)
            if (!shared.content[i].SameContent(members[i])) return false;
        return true;
    };
    auto [begin, end] = shared_.equal_range(hash);
    for (auto it = begin; it != end; ++it)
        if (sameContent(*it->second)) return it->second;

    // Nobody else draws the old mesh: rebuild it in place, so the GPU keeps one buffer for it.
    std::shared_ptr<SharedMesh> mesh;
    // Two owners means this group and the entry in shared_. The entry is filed under the old hash,
    // so it has to go before the content changes.
    if (group.mesh && group.mesh.use_count() == 2) {
        mesh = group.mesh;
        auto [from, to] = shared_.equal_range(mesh->hash);
        for (auto it = from; it != to; ++it)
            if (it->second == mesh) {
                shared_.erase(it);
                break;
            }
        mesh->mesh.vertices.clear();
        mesh->mesh.indices.clear();
        // Same id with a new version makes the renderer upload the mesh again.
        ++mesh->version;
    } else {
        mesh = std::make_shared<SharedMesh>();
        mesh->id = NewMeshId();
        mesh->version = 1;
    }
    size_t vertices = 0, indices = 0;
    for (const Member& m : members) {
        vertices += m.mesh->vertices.size();
        indices += m.mesh->indices.size();
    }
    mesh->mesh.vertices.reserve(vertices);
    mesh->mesh.indices.reserve(indices);
    for (const Member& m : members) AppendMeshPart(mesh->mesh, *m.mesh, m.relative, m.colour);
    mesh->mesh.ComputeBounds();
    mesh->hash = hash;
    mesh->content = std::move(members);
    shared_.emplace(hash, mesh);
    ++stats_.groupsRebuilt;
    stats_.verticesRebuilt += static_cast<int64_t>(mesh->mesh.vertices.size());
    return mesh;
}

void MeshBatcher::EndFill(DrawList& list) {
    // Sorted by index: the entries are large, and the walk order within a group must stay.
    order_.resize(pending_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint32_t>(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](uint32_t a, uint32_t b) { return pending_[a].key < pending_[b].key; });
    auto at = [&](size_t sorted) -> const Pending& { return pending_[order_[sorted]]; };
    std::vector<Member> members;
    for (size_t begin = 0; begin < pending_.size();) {
        size_t end = begin + 1;
        while (end < pending_.size() && at(end).key == at(begin).key) ++end;
        const GroupKey& key = at(begin).key;
        if (end - begin == 1) {
            // A group of one is the renderer itself: instanced with its mesh's other users.
            list.meshes.push_back(at(begin).alone);
            // Dropping the group releases its merged mesh for the sweep below. `key` refers into
            // pending_, so it outlives the erase.
            groups_.erase(key);
            begin = end;
            continue;
        }
        Group& group = groups_[key];
        group.lastFill = fill_;
        bool same = group.mesh && group.members.size() == end - begin;
        // group.members is replaced only on a rebuild, so slow drift is measured from the stored
        // placement and cannot creep past the tolerance unseen.
        for (size_t i = begin; same && i < end; ++i) {
            const Member& now = at(i).member;
            const Member& before = group.members[i - begin];
            same = now.renderer == before.renderer && now.SameContent(before);
        }
        if (!same) {
            members.clear();
            for (size_t i = begin; i < end; ++i) members.push_back(at(i).member);
            // Copied first, as the next line moves the vector away.
            group.members = members;
            group.mesh = MeshFor(group, std::move(members));
            members = {};
        }
        const uint32_t anchor = at(begin).anchor;
        MeshInstance instance;
        instance.meshId = group.mesh->id;
        instance.meshVersion = group.mesh->version;
        instance.mesh = &group.mesh->mesh;
        // The anchor's current matrix carries the motion, while the colours are already in the
        // vertices and the instance stays white.
        instance.model = anchors_[anchor].transform
                             ? glm::mat4(anchors_[anchor].transform->localToWorldMatrix())
                             : glm::mat4(1.0f);
        instance.flags = key.flags;
        list.meshes.push_back(instance);
        ++stats_.groups;
        stats_.mergedRenderers += static_cast<int>(end - begin);
        begin = end;
    }
    for (const Pending& item : alone_) list.meshes.push_back(item.alone);

    // What this fill did not see is gone (destroyed, deactivated, or merged elsewhere).
    for (auto it = groups_.begin(); it != groups_.end();)
        it = it->second.lastFill == fill_ ? std::next(it) : groups_.erase(it);
    for (auto it = shared_.begin(); it != shared_.end();)
        it = it->second.use_count() == 1 ? shared_.erase(it) : std::next(it);
    std::erase_if(nodes_,
                  [&](const auto& entry) { return entry.second.stillness.lastFill != fill_; });
    // Must run before renderers_ is pruned, as the branch a vanished part belonged to is known
    // only from its state.
    for (const auto& [renderer, state] : renderers_)
        if (state.stillness.lastFill != fill_ && state.grouped) MarkBusy(state.branch);
    std::erase_if(renderers_,
                  [&](const auto& entry) { return entry.second.stillness.lastFill != fill_; });
    std::erase_if(busyBranches_, [&](const auto& entry) { return !Busy(entry.first); });
}

}  // namespace floe
