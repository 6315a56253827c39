// The batcher through the scene walk: what merges, what stays alone, and that a merged mesh holds
// exactly the geometry and colours its renderers would have drawn.
#include "engine/render/mesh_batcher.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <set>

#include "engine/render/render.hpp"
#include "engine/render/scene_draw_builder.hpp"

namespace floe {
namespace {

// Fixture with one world, one builder and one draw list. GoogleTest makes a new fixture for each
// test, so the batcher's memory of what held still starts empty. Within a test that memory carries
// over from fill to fill, which is why the number of fills before a check matters.
class MeshBatcherTest : public ::testing::Test {
  protected:
    // Adds one object with a default-shaped renderer. The position is local to the parent when one
    // is given, otherwise it is a world position.
    MeshRenderer* Box(const char* name, Vec3 position, Color colour, Transform* parent = nullptr) {
        GameObject* object = world.CreateGameObject(name, parent);
        object->transform().SetLocalPosition(position);
        auto* renderer = object->AddComponent<MeshRenderer>();
        renderer->color = colour;
        return renderer;
    }
    // Each pass counts as one frame for the batcher. The list and the statistics read afterwards
    // describe the last pass, so a test that needs totals must fill once at a time and add up.
    void Fill(int times = 1) {
        for (int i = 0; i < times; ++i) builder.Fill(world, list, {100, 100});
    }
    // Instances drawn with a merged mesh (more than one renderer's geometry).
    std::vector<const MeshInstance*> Merged() const {
        // These pointers go into list.meshes, so use them before the next Fill. A mesh counts as
        // merged when it has more vertices than one box, which works because the renderers here
        // all draw that same box.
        std::vector<const MeshInstance*> out;
        for (const MeshInstance& m : list.meshes)
            if (m.mesh && m.mesh->vertices.size() > box.vertices.size()) out.push_back(&m);
        return out;
    }
    static glm::vec3 Centre(const Mesh& mesh) { return (mesh.boundsMin + mesh.boundsMax) * 0.5f; }

    World world;
    SceneDrawBuilder builder;
    DrawList list;
    // The yardstick for vertex and index counts: a group of n renderers must hold n times its
    // numbers.
    const Mesh box = MakePrimitive({});
};

TEST_F(MeshBatcherTest, StillRenderersMergePerRegionWithTheirColoursAndPlaces) {
    // With 10 m regions the boxes at x = 0, 2 and 4 fall apart from those at x = 25 and 27.
    builder.BatchSettings().regionMeters = 10.0f;
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    for (int i = 0; i < 3; ++i) Box("Near", {static_cast<float>(i) * 2.0f, 0, 1}, red);
    Box("NearBlue", {0, 0, 4}, blue);
    for (int i = 0; i < 2; ++i) Box("Far", {25.0f + static_cast<float>(i) * 2.0f, 0, 1}, red);

    Fill();
    EXPECT_EQ(list.meshes.size(), 6u) << "new renderers are drawn alone until they hold still";
    Fill(3);
    ASSERT_EQ(list.meshes.size(), 2u) << "one merged mesh per region";
    EXPECT_EQ(builder.BatchStats().mergedRenderers, 6);

    const MeshInstance* near = &list.meshes[0];
    const MeshInstance* far = &list.meshes[1];
    // The order of instances in the list is not part of the contract, so the two are told apart by
    // place: the centres lie at x = 2 and x = 26.
    if (Centre(*near->mesh).x > Centre(*far->mesh).x) std::swap(near, far);
    EXPECT_EQ(near->mesh->vertices.size(), 4 * box.vertices.size());
    EXPECT_EQ(near->mesh->indices.size(), 4 * box.indices.size());
    EXPECT_EQ(far->mesh->vertices.size(), 2 * box.vertices.size());
    EXPECT_EQ(near->model, glm::mat4(1.0f)) << "static groups are in world space";
    // The colours are baked into the vertices, so the instance colour has to be white or it would
    // tint them a second time.
    EXPECT_EQ(near->colour, glm::vec4(1.0f));
    // Each part keeps its place and colour: the blue box's vertices sit around (0, 0, 4).
    int blueVertices = 0;
    for (const Vertex& v : near->mesh->vertices) {
        if (v.colour == glm::u8vec4(0, 0, 255, 255)) {
            ++blueVertices;
            EXPECT_NEAR(v.position.z, 4.0f, 0.5f + 1e-4f);
        } else {
            EXPECT_EQ(v.colour, glm::u8vec4(255, 0, 0, 255));
        }
    }
    EXPECT_EQ(blueVertices, static_cast<int>(box.vertices.size()));

    Fill();
    EXPECT_EQ(builder.BatchStats().groupsRebuilt, 0) << "nothing changed, nothing is merged again";
}

// The mover starts as the fourth box of the west region. Raising it by 1 m must cost one merge of
// the three boxes left behind, not of the three in the east.
TEST_F(MeshBatcherTest, AMovingRendererLeavesItsGroupAndOnlyThatRegionIsRebuilt) {
    builder.BatchSettings().regionMeters = 10.0f;
    for (int i = 0; i < 3; ++i) Box("West", {static_cast<float>(i), 0, 0}, {1, 1, 1, 1});
    MeshRenderer* mover = Box("Mover", {3, 0, 0}, {1, 1, 1, 1});
    for (int i = 0; i < 3; ++i) Box("East", {30.0f + static_cast<float>(i), 0, 0}, {1, 1, 1, 1});
    Fill(4);
    ASSERT_EQ(list.meshes.size(), 2u);

    mover->transform().SetLocalPosition({3, 1, 0});
    Fill();
    EXPECT_EQ(list.meshes.size(), 3u) << "two regions and the mover on its own";
    EXPECT_EQ(builder.BatchStats().groupsRebuilt, 1) << "the east region is untouched";
    EXPECT_EQ(builder.BatchStats().verticesRebuilt, static_cast<int64_t>(3 * box.vertices.size()));

    // Destroyed and deactivated renderers leave too.
    world.DestroyImmediate(world.FindByPath("/East"));
    // Several objects share each name, and the path lookup yields one of them. One box leaves each
    // region, which leaves 2 + 2 and the mover, 5 in all. Adding up vertices over the list gives
    // that total however the boxes are grouped at that moment.
    world.FindByPath("/West")->SetActive(false);
    Fill();
    size_t vertices = 0;
    for (const MeshInstance& m : list.meshes) vertices += m.mesh->vertices.size();
    EXPECT_EQ(vertices, 5 * box.vertices.size());
}

// The sleds get a new position before each fill, so nothing holds still in world space. The parts
// do hold still relative to their sled, and that is enough to merge them in the sled's frame. The
// turned body in between checks that inner rotations are baked in.
TEST_F(MeshBatcherTest, PartsOfAMovingObjectMergeInItsFrameAndEqualObjectsShareTheMesh) {
    // Two sleds of three parts each, driving every fill.
    std::vector<GameObject*> sleds;
    for (int s = 0; s < 2; ++s) {
        GameObject* sled = world.CreateGameObject("Sled");
        GameObject* body = world.CreateGameObject("Body", &sled->transform());
        body->transform().SetLocalRotation(EulerToQuat({0, 30, 0}));
        for (int i = 0; i < 3; ++i)
            Box("Part", {0, static_cast<float>(i), 0}, {0.2f, 0.4f, 0.6f, 1}, &body->transform());
        sleds.push_back(sled);
    }
    for (int frame = 0; frame < 6; ++frame) {
        for (size_t s = 0; s < sleds.size(); ++s)
            sleds[s]->transform().SetPosition(
                {static_cast<float>(frame), 0, static_cast<float>(s) * 10.0f});
        Fill();
    }
    ASSERT_EQ(list.meshes.size(), 2u);
    EXPECT_EQ(list.meshes[0].meshId, list.meshes[1].meshId) << "equal content, one mesh";
    EXPECT_EQ(list.meshes[0].mesh, list.meshes[1].mesh);
    for (size_t s = 0; s < sleds.size(); ++s) {
        // Drawn with the sled's matrix: a corner of the merged top part lands where the renderer
        // would put it.
        const glm::vec3 at = sleds[s]->transform().position();
        // Both instances share a mesh, so only the translation column of the matrix tells which
        // sled each one draws.
        const MeshInstance& m = glm::distance(glm::vec3(list.meshes[0].model[3]), at) < 1e-4f
                                    ? list.meshes[0]
                                    : list.meshes[1];
        EXPECT_NEAR(glm::distance(glm::vec3(m.model[3]), at), 0.0f, 1e-4f);
        // Child 0 is the body and its child 2 is the part at y = 2. The expected point is the
        // part's (0.5, 0.5, 0.5) corner taken through the full transform chain.
        const Transform& top = *sleds[s]->transform().GetChild(0)->GetChild(2);
        const glm::vec3 expected = top.localToWorldMatrix() * glm::vec4(0.5f, 0.5f, 0.5f, 1);
        // The nearest vertex is searched for because the order of vertices in a merged mesh is not
        // fixed by this test.
        float best = 1e9f;
        for (const Vertex& v : m.mesh->vertices)
            best = std::min(best,
                            glm::distance(glm::vec3(m.model * glm::vec4(v.position, 1)), expected));
        EXPECT_LT(best, 1e-3f);
    }
    EXPECT_EQ(builder.BatchStats().groupsRebuilt, 0) << "moving the sleds merges nothing again";
}

TEST_F(MeshBatcherTest, CargoComingAndGoingRebuildsOnlyTheCargoUntilItIsQuiet) {
    // The wait is set to 30 fills, so drive(40) outlasts it and drive(10) would not.
    builder.BatchSettings().busyBranchFills = 30;
    GameObject* sled = world.CreateGameObject("Sled");
    GameObject* body = world.CreateGameObject("Body", &sled->transform());
    GameObject* cargo = world.CreateGameObject("Cargo", &sled->transform());
    for (int i = 0; i < 4; ++i)
        Box("Part", {static_cast<float>(i), 0, 0}, {1, 1, 1, 1}, &body->transform());
    Box("Crate", {0, 1, 0}, {1, 0.5f, 0, 1}, &cargo->transform());
    Box("Crate", {0, 2, 0}, {1, 0.5f, 0, 1}, &cargo->transform());
    // The count runs on across calls to drive, so the sled moves on by 0.1 m per fill and does not
    // jump back.
    int frame = 0;
    auto drive = [&](int fills) {
        for (int i = 0; i < fills; ++i, ++frame) {
            sled->transform().SetPosition({0.1f * static_cast<float>(frame), 0, 0});
            Fill();
        }
    };
    drive(40);  // everything has been quiet longer than the busy time
    ASSERT_EQ(list.meshes.size(), 1u) << "the whole sled is one mesh";

    Box("Crate", {0, 3, 0}, {1, 0.5f, 0, 1}, &cargo->transform());  // a crate is loaded
    // The statistics cover one fill, so the loop drives one at a time and sums. The allowance is 7
    // boxes: 4 for the body merged without its cargo and 3 for the crates.
    int64_t rebuiltVertices = 0;
    for (int i = 0; i < 10; ++i) {
        drive(1);
        rebuiltVertices += builder.BatchStats().verticesRebuilt;
    }
    EXPECT_EQ(list.meshes.size(), 2u) << "the busy cargo apart from the rest";
    // The body (4 boxes) is merged once when the cargo leaves it; after that only the cargo.
    EXPECT_LE(rebuiltVertices, static_cast<int64_t>((4 + 3) * box.vertices.size()));
    drive(40);
    EXPECT_EQ(list.meshes.size(), 1u) << "quiet again: one mesh";
}

TEST_F(MeshBatcherTest, StopAndGoDoesNotRebuildEveryTime) {
    for (int i = 0; i < 4; ++i) Box("Still", {static_cast<float>(i), 0, 0}, {1, 1, 1, 1});
    MeshRenderer* flicker = Box("Flicker", {5, 0, 0}, {1, 1, 1, 1});
    Fill(4);
    int rebuilds = 0;
    for (int round = 0; round < 20; ++round) {
        // The starting colour is white and round 0 sets the tint, so the colour really changes in
        // each of the 20 rounds. The 6 fills that follow are longer than the pause after which new
        // renderers merged in the tests above.
        flicker->color = round % 2 ? Color{1, 1, 1, 1} : Color{1, 0.5f, 0.5f, 1};
        for (int i = 0; i < 6; ++i) {
            Fill();
            rebuilds += builder.BatchStats().groupsRebuilt;
        }
    }
    // Rejoining after every pause would merge the region twice per round (40 times).
    EXPECT_LE(rebuilds, 8);
}

TEST_F(MeshBatcherTest, TransparentAndDifferentlyFlaggedRenderersDoNotMix) {
    for (int i = 0; i < 2; ++i) Box("Lit", {static_cast<float>(i), 0, 0}, {1, 1, 1, 1});
    for (int i = 0; i < 2; ++i)
        Box("Flat", {static_cast<float>(i), 2, 0}, {1, 1, 1, 1})->unlit = true;
    for (int i = 0; i < 2; ++i)
        Box("Glass", {static_cast<float>(i), 4, 0}, {1, 1, 1, 0.5f})->transparent = true;
    Fill(4);
    // A multiset keeps duplicates, so the counts below show how many instances carry each flag
    // set: one merged lit, one merged unlit and two single glass boxes.
    std::multiset<uint32_t> flags;
    for (const MeshInstance& m : list.meshes) flags.insert(m.flags);
    EXPECT_EQ(Merged().size(), 2u);
    EXPECT_EQ(flags.count(MeshDefaultFlags), 1u);
    EXPECT_EQ(flags.count(MeshDefaultFlags | MeshUnlit), 1u);
    EXPECT_EQ(flags.count(MeshDefaultFlags | MeshTransparent), 2u) << "blended ones sort alone";
}

TEST(AppendMeshPartTest, MirroredPlacementKeepsTrianglesFacingOutwards) {
    const Mesh box = MakePrimitive({});
    // The first placement mirrors x, which reverses the winding unless the indices are reordered.
    // The second turns the box and then scales it unevenly, which skews it, so normals moved like
    // positions would no longer stand upright on their faces.
    for (const glm::mat4& place :
         {glm::scale(glm::mat4(1.0f), {-1, 1, 1}),
          glm::rotate(glm::scale(glm::mat4(1.0f), {2, 0.5f, 3}), 0.7f, glm::vec3(0, 1, 0))}) {
        Mesh out;
        AppendMeshPart(out, box, place, {10, 20, 30, 255});
        out.ComputeBounds();
        const glm::vec3 centre = (out.boundsMin + out.boundsMax) * 0.5f;
        for (size_t t = 0; t + 2 < out.indices.size(); t += 3) {
            const glm::vec3 a = out.vertices[out.indices[t]].position;
            const glm::vec3 b = out.vertices[out.indices[t + 1]].position;
            const glm::vec3 c = out.vertices[out.indices[t + 2]].position;
            // The box stays convex under both placements, so an outward face must point from the
            // centre towards its own middle.
            const glm::vec3 face = glm::cross(b - a, c - a);
            EXPECT_GT(glm::dot(face, (a + b + c) / 3.0f - centre), 0.0f) << "triangle " << t / 3;
            const glm::vec3 n = out.vertices[out.indices[t]].normal;
            EXPECT_GT(glm::dot(n, glm::normalize(face)), 0.9f) << "normal follows the face";
        }
        EXPECT_EQ(out.vertices[0].colour, glm::u8vec4(10, 20, 30, 255));
    }
}

}  // namespace
}  // namespace floe
