#pragma once
// Draw-call batching for the scene walk. Mesh renderers that hold still are merged into shared
// meshes, so a frame draws a handful of buffers instead of one per renderer:
//  - still in the world: merged per square region of the ground (static batching);
//  - still on a moving ancestor (the player's sled, a crate of parts in flight): merged in that
//    ancestor's frame and drawn with the ancestor's matrix; a child branch of it whose parts
//    came or went lately (the cargo while boxes are loaded) is a group of its own until it has
//    been quiet for a while, so that only it is merged again;
//  - groups with the same content (helpers, crates in flight) share one mesh, so they draw as
//    instances of it.
// Stillness is observed, not declared: a transform whose local placement has not changed for a
// few fills has settled. One that moves again after settling must hold still longer the next
// time, so something that stops and starts does not rebuild its group over and over.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/core.hpp"
#include "engine/render/draw_list.hpp"

namespace floe {

class MeshRenderer;

class MeshBatcher {
  public:
    struct Settings {
        float regionMeters = 64.0f;  // side of the ground squares that static meshes merge by
        int settleFills = 2;         // unchanged fills before a transform counts as still
        int movedSettleFills = 60;   // the same, once it has moved after holding still
        int maxSettleFills = 600;    // the longest wait after repeated moves
        int busyBranchFills = 180;   // a branch whose parts came or went stays apart this long
    };
    struct Stats {
        int groups = 0;  // merged meshes drawn this fill
        int mergedRenderers = 0;
        int groupsRebuilt = 0;  // merged again this fill because their content changed
        int64_t verticesRebuilt = 0;
    };

    // Where a transform's renderers and children are placed from: a moving ancestor (or the
    // world) and, under a moving ancestor, which of its children the branch starts at.
    struct Place {
        uint32_t anchor = 0;  // index into this fill's anchors; 0 = the world
        uint32_t branch = 0;  // index into this fill's branches; 0 = the anchor itself
    };

    // Whether something has held still long enough to merge (per `settings`: a first wait, then
    // longer ones after each move); also used for the islands (SceneDrawBuilder).
    struct Stillness {
        int stillFills = 0;
        int settleFills = 0;
        uint64_t lastFill = 0;
        // Counts one more fill; true while settled.
        bool Track(bool unchanged, const Settings& settings);
    };

    MeshBatcher();
    ~MeshBatcher();

    Settings settings;

    void BeginFill();
    // Visits a transform in the walk, parents before children, with the place of its parent
    // (a default Place for scene roots); returns the place of the transform itself.
    Place Visit(const Transform& transform, Place parent);
    // A renderer as it would be drawn alone (mesh, world model, colour, flags), on a transform
    // visited with `place`.
    void Add(const MeshRenderer& renderer, const MeshInstance& instance, Place place);
    // Appends the merged groups and the renderers left alone to `list`.
    void EndFill(DrawList& list);

    const Stats& stats() const { return stats_; }

  private:
    struct NodeKey {
        const void* slot = nullptr;
        uint32_t generation = 0;
        auto operator<=>(const NodeKey&) const = default;
    };
    struct NodeState {
        uint32_t generation = 0;
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
        Stillness stillness;
    };
    struct RendererState {
        uint32_t generation = 0;
        MeshId meshId = 0;
        uint64_t meshVersion = 0;
        glm::vec4 colour{1.0f};
        uint32_t flags = 0;
        Stillness stillness;
        bool grouped = false;  // in a group last fill, under `anchor` and `branch`
        NodeKey anchor;
        NodeKey branch;
    };
    struct Anchor {
        const Transform* transform = nullptr;  // null: the world
        NodeKey key;
        bool haveInverse = false;
        glm::mat4 inverse{1.0f};
    };
    struct GroupKey {
        NodeKey anchor;
        NodeKey branch;
        int32_t cellX = 0, cellZ = 0;  // world groups only
        uint32_t flags = 0;
        auto operator<=>(const GroupKey&) const = default;
    };
    struct Member {
        const MeshRenderer* renderer = nullptr;
        const Mesh* mesh = nullptr;
        MeshId meshId = 0;
        uint64_t meshVersion = 0;
        glm::u8vec4 colour{255};
        glm::mat4 relative{1.0f};  // mesh space to the anchor's space
        // Same drawn content (renderer identity aside).
        bool SameContent(const Member& other) const;
    };
    struct Pending {
        GroupKey key;
        uint32_t anchor = 0;
        MeshInstance alone;  // how it is drawn when it ends up by itself
        Member member;
    };
    struct SharedMesh {
        MeshId id = 0;
        uint64_t version = 0;
        uint64_t hash = 0;
        Mesh mesh;
        // What it was merged from, compared by content only (the parts' mesh pointers are
        // not kept valid past the fill that merged them).
        std::vector<Member> content;
    };
    struct Group {
        std::vector<Member> members;
        std::shared_ptr<SharedMesh> mesh;
        uint64_t lastFill = 0;
    };

    const glm::mat4& InverseOf(uint32_t anchor);
    // A branch whose parts came or went within busyBranchFills.
    void MarkBusy(const NodeKey& branch);
    bool Busy(const NodeKey& branch) const;
    std::shared_ptr<SharedMesh> MeshFor(Group& group, std::vector<Member> members);

    uint64_t fill_ = 0;
    std::unordered_map<const void*, NodeState> nodes_;
    std::unordered_map<const MeshRenderer*, RendererState> renderers_;
    std::vector<Anchor> anchors_;
    std::vector<NodeKey> branches_;
    std::vector<Pending> pending_;
    std::vector<uint32_t> order_;
    std::vector<Pending> alone_;
    std::map<GroupKey, Group> groups_;
    std::map<NodeKey, uint64_t> busyBranches_;  // the fill of the last change
    std::unordered_multimap<uint64_t, std::shared_ptr<SharedMesh>> shared_;
    Stats stats_;
};

// Appends `part` to `out`, placed by `toOut` (normals by its inverse transpose, winding kept
// outwards under a mirroring matrix), every vertex coloured `colour`.
void AppendMeshPart(Mesh& out, const Mesh& part, const glm::mat4& toOut, glm::u8vec4 colour);

}  // namespace floe
