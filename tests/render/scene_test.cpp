/*
 * Checks how a World becomes a DrawList, and how a cached voxel mesh keeps up with the grid behind
 * it. The fixture tests set up objects or load a scene, call Fill, and read the list; a second
 * Fill into the same list replaces what the first one wrote, which is how a change is observed.
 * The VoxelMeshCacheTest cases work below the builder: they call Append themselves and clear the
 * list by hand. ShownTriangles turns a mesh or a whole grid into a sorted triangle list, so that
 * meshes laid out differently can be compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "engine/fx/fx.hpp"
#include "engine/render/mesh_batcher.hpp"
#include "engine/render/render.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/voxel_mesh_cache.hpp"
#include "engine/voxel/voxel.hpp"

namespace floe {
namespace {

// gtest constructs a new fixture for each test, so world, builder and list start fresh. The type
// registry, asset root and log capture are reached through static or free functions and are shared
// by the whole process.
class SceneDrawTest : public ::testing::Test {
  protected:
    // Runs before each fixture test, so the registration has to bear being repeated on the same
    // global registry. The asset root must be set before a scene is loaded, because the tests name
    // their scene files without a directory.
    void SetUp() override {
        RegisterRenderComponents(TypeRegistry::Global());
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/render/fixtures");
        Log::StartCapture(true);
    }
    void TearDown() override { Log::StopCapture(); }

    World world;
    SceneDrawBuilder builder;
    DrawList list;
};

TEST_F(SceneDrawTest, SceneDataBecomesLightWaterMeshesAndSprites) {
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneFile(world, "visible_scene.json", errors))
        << (errors.empty() ? "" : errors.front());
    builder.Fill(world, list, {540, 960});

    // The inactive sphere is left out; the two crates share one primitive mesh, so they instance.
    ASSERT_EQ(list.meshes.size(), 3u);
    const MeshInstance& a = list.meshes[0];
    const MeshInstance& b = list.meshes[1];
    EXPECT_EQ(a.meshId, b.meshId);
    EXPECT_EQ(a.mesh, b.mesh);
    // The mesh keeps its unscaled size, reaching 0.5 along x; scale belongs to the instance's
    // matrix, as the glass shows below.
    EXPECT_NEAR(a.mesh->boundsMax.x, 0.5f, 1e-4f);
    // Column 3 of a glm matrix holds the translation, so this reads the world position.
    EXPECT_EQ(glm::vec3(a.model[3]), glm::vec3(1, 0, 0));
    EXPECT_EQ(glm::vec3(b.model[3]), glm::vec3(3, 0, 0));
    // Eight-bit channels arrive divided by 255: 0xC0 is 192, which gives about 0.753.
    EXPECT_NEAR(a.colour.r, 0xC0 / 255.0f, 1e-4f);
    EXPECT_EQ(a.flags, MeshCastShadow | MeshReceiveShadow);

    const MeshInstance& glass = list.meshes[2];
    // The whole mask is compared, so this also proves that the glass casts no shadow.
    EXPECT_EQ(glass.flags, MeshTransparent | MeshReceiveShadow);
    EXPECT_NEAR(glass.colour.a, 100 / 255.0f, 1e-4f);
    // This element equals the x scale only while the object has no rotation.
    EXPECT_NEAR(glass.model[0][0], 2.0f, 1e-5f);  // the transform's scale

    // The light shines along the object's forward axis.
    const GameObject* sun = world.FindByPath("/Sun");
    EXPECT_NEAR(glm::distance(list.light.directionWorld, sun->transform().forward()), 0.0f, 1e-5f);
    EXPECT_TRUE(list.light.castShadows);
    EXPECT_FLOAT_EQ(list.light.intensity, 1.2f);
    EXPECT_FLOAT_EQ(list.light.shadowHalfExtentMeters, 30.0f);
    // The player's shadow switch overrides the light.
    RenderQuality::SetShadows(false);
    builder.Fill(world, list, {540, 960});
    EXPECT_FALSE(list.light.castShadows);
    // The switch is static and outlives this test, so it must be on again before the test ends.
    // The check above is an EXPECT, which carries on after a failure and so still reaches this
    // line.
    RenderQuality::SetShadows(true);
    builder.Fill(world, list, {540, 960});
    EXPECT_TRUE(list.light.castShadows);

    // ASSERT leaves the test here when there is no water; reading the empty optional below would
    // be undefined behaviour.
    ASSERT_TRUE(list.water.has_value());
    EXPECT_FLOAT_EQ(list.water->heightMeters, -0.5f);
    EXPECT_EQ(list.water->centreWorld, glm::vec2(4, 6));
    EXPECT_FLOAT_EQ(list.water->sizeMeters, 120.0f);

    ASSERT_EQ(list.worldSprites.size(), 1u);
    EXPECT_EQ(list.worldSprites[0].shape, SpriteShape::Arrow);
    EXPECT_TRUE(list.worldSprites[0].billboard);
    // Three mesh instances but two primitive meshes: the count follows distinct shapes, not draws.
    EXPECT_EQ(builder.PrimitiveMeshCount(), 2u);
}

TEST_F(SceneDrawTest, BadPrimitiveNameIsAClearDataError) {
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(world, "bad_primitive.json", errors));
    ASSERT_FALSE(errors.empty());
    // The first message must hold both the component field and the rejected value, so that someone
    // editing scene data can find the entry from the log alone.
    EXPECT_NE(errors.front().find("MeshRenderer.primitive"), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find("Teapot"), std::string::npos) << errors.front();
}

TEST_F(SceneDrawTest, FollowsActivationEnablingAndMovesBetweenFills) {
    GameObject* parent = world.CreateGameObject("Parent");
    GameObject* child = world.CreateGameObject("Child", &parent->transform());
    auto* renderer = child->AddComponent<MeshRenderer>();
    child->transform().SetLocalPosition({0, 1, 0});
    // The parent moves after the child was attached, so the child's place has to be worked out
    // from both: (5, 0, 0) plus the local (0, 1, 0) gives (5, 1, 0).
    parent->transform().SetPosition({5, 0, 0});
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(glm::vec3(list.meshes[0].model[3]), glm::vec3(5, 1, 0));

    // Three separate causes empty the list in turn: a disabled component, an inactive parent and a
    // destroyed object. Each is undone before the next, so a failure points to one cause.
    renderer->SetEnabled(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
    renderer->SetEnabled(true);
    parent->SetActive(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
    parent->SetActive(true);
    // The object goes at once, so child and renderer dangle from here on and must not be used
    // again.
    world.DestroyImmediate(child);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
}

TEST_F(SceneDrawTest, CodeMeshesCarryTheirOwnIdAndVersion) {
    auto* renderer = world.CreateGameObject("Custom")->AddComponent<MeshRenderer>();
    renderer->SetMesh(std::make_shared<Mesh>(MakeCone(1.0f, 2.0f)));
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 1u);
    // Id and version are copied out because the next Fill rewrites the list. The id names the mesh
    // and must stay; the version must grow, since that is the sign that the contents changed.
    const MeshId id = list.meshes[0].meshId;
    const uint64_t version = list.meshes[0].meshVersion;
    // The list points at the renderer's own mesh, not at a copy, so the mesh has to stay alive
    // while the list is in use.
    EXPECT_EQ(list.meshes[0].mesh, renderer->mesh().get());
    renderer->MarkMeshChanged();
    builder.Fill(world, list, {100, 100});
    EXPECT_EQ(list.meshes[0].meshId, id);
    EXPECT_GT(list.meshes[0].meshVersion, version);
    // A mesh set from code is not counted among the primitives.
    EXPECT_EQ(builder.PrimitiveMeshCount(), 0u);
}

TEST_F(SceneDrawTest, UnknownSpriteWarnsOnceAndDrawsSolid) {
    auto* sprite = world.CreateGameObject("Odd")->AddComponent<SpriteRenderer>();
    sprite->sprite.name = "unicorn";
    // Filled twice on purpose: the name is unknown both times, but only the first may warn, or a
    // running game would log it every frame.
    builder.Fill(world, list, {100, 100});
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.worldSprites.size(), 1u);
    EXPECT_EQ(list.worldSprites[0].shape, SpriteShape::Solid);
    int warnings = 0;
    // Only lines with the sprite's name are counted, so other log output cannot upset the result.
    // The lines are there because SetUp started the capture.
    for (const Log::Line& line : Log::TakeCaptured())
        if (line.text.find("unicorn") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SceneDrawTest, LiveParticlesBecomeParticleInstances) {
    GameObject* object = world.CreateGameObject("Snow");
    auto* particles = object->AddComponent<ParticleSystem>();
    // With automatic play off, the five particles from Emit are the only ones that can appear.
    particles->playOnAwake = false;
    particles->startSize = 0.3f;
    particles->startColor = {1.0f, 1.0f, 1.0f, 0.5f};
    particles->Emit(5);
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.particles.size(), 5u);
    EXPECT_EQ(list.particles[0].positionWorld, particles->positions()[0]);
    EXPECT_FLOAT_EQ(list.particles[0].sizeMeters, particles->sizes()[0]);
    object->SetActive(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.particles.empty());
}

// The triangles that show (padding left out), each as its three corners in order.
std::vector<std::array<float, 9>> ShownTriangles(const Mesh& mesh) {
    std::vector<std::array<float, 9>> out;
    // Written as t + 2 < size because size - 2 would wrap round for an empty mesh, the size being
    // unsigned.
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const uint32_t* i = &mesh.indices[t];
        // A padding triangle repeats one index three times, so it covers no area.
        if (i[0] == i[1] && i[1] == i[2]) continue;
        std::array<float, 9> corners;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) corners[c * 3 + k] = mesh.vertices[i[c]].position[k];
        out.push_back(corners);
    }
    // Sorting takes the triangle order out of the comparison. The corners keep theirs, so the same
    // triangle started from another corner counts as different.
    std::sort(out.begin(), out.end());
    return out;
}

// Joins the grid's pieces into one mesh and hands it to the overload above.
std::vector<std::array<float, 9>> ShownTriangles(const VoxelGrid& grid) {
    Mesh all;
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        const Mesh part = MeshFromVoxelPiece(piece);
        // Each piece numbers its vertices from zero, so its indices are shifted by the vertices
        // already there: after a first piece of 100 vertices, index 5 of the second becomes 105.
        // The base must be read before the insert.
        const auto base = static_cast<uint32_t>(all.vertices.size());
        all.vertices.insert(all.vertices.end(), part.vertices.begin(), part.vertices.end());
        for (uint32_t index : part.indices) all.indices.push_back(base + index);
    }
    return ShownTriangles(all);
}

// The renderer's side: a copy patched with each update that starts from the version it holds.
// After varied carves it must hold what the cache holds, and that must be what the grid's pieces
// hold, while most carves travel as a few small ranges.
TEST(VoxelMeshCacheTest, PatchedCopyFollowsCarvesAndShowsEveryPieceOnce) {
    VoxelGrid grid({64, 20, 64});
    // A flat disc: radius 28 around x = z = 32, and 5 above and below y = 10. The larger of the
    // two distances is below zero only where both are, which gives their intersection. Its top is
    // at y = 15, the height the carves use.
    grid.FillFromDistance([](glm::vec3 p) {
        return std::max(glm::length(glm::vec2(p.x - 32, p.z - 32)) - 28.0f,
                        std::abs(p.y - 10) - 5.0f);
    });
    grid.RebuildAllMeshes();
    // Several pieces are needed so that a carve can leave some of them untouched.
    ASSERT_GT(grid.Pieces().size(), 4u);
    VoxelMeshCache cache;
    DrawList list;
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    ASSERT_EQ(list.meshes.size(), 1u) << "one draw for the whole island";
    EXPECT_TRUE(cache.Relaid());
    ASSERT_NE(list.meshes[0].update, nullptr);
    // The update counts triangles and the grid counts indices, hence the factor of three. Padding
    // in the cached mesh is not part of this number.
    EXPECT_EQ(list.meshes[0].update->triangles * 3, grid.TriangleIndexCount());
    EXPECT_EQ(ShownTriangles(*list.meshes[0].mesh), ShownTriangles(grid));
    // From here on the copy changes only through the ranges of an update or, after a new layout,
    // by being replaced whole. The held version must move along with it.
    Mesh copy = *list.meshes[0].mesh;
    uint64_t held = list.meshes[0].meshVersion;

    list.Clear();
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    EXPECT_EQ(cache.PiecesRewritten(), 0) << "nothing changed";
    EXPECT_EQ(list.meshes[0].meshVersion, held);

    int patched = 0, carves = 0;
    size_t patchedIndices = 0;
    // Steps of 0.4 radians make about two and a half turns, so later carves cut into earlier ones.
    // Radius runs from 1.5 to 4.5 and depth over 0, 2 and 4, and every seventh step adds material:
    // step 6 has radius 3.5, depth 0 and mode Add.
    for (int i = 0; i < 40; ++i) {
        VoxelCarve carve;
        const float angle = 0.4f * static_cast<float>(i);
        carve.centre = {32.0f + 20.0f * std::cos(angle), 15.0f, 32.0f + 20.0f * std::sin(angle)};
        carve.radius = 1.5f + static_cast<float>(i % 4);
        carve.depth = static_cast<float>(i % 3) * 2.0f;
        carve.mode = i % 7 == 6 ? VoxelCarveMode::Add : VoxelCarveMode::Dig;
        std::map<std::array<int, 3>, uint64_t> before;
        for (const VoxelMeshPiece& piece : grid.Pieces())
            before[{piece.chunk.x, piece.chunk.y, piece.chunk.z}] = piece.version;
        // A carve that changed nothing is skipped, as the check for a new mesh version below would
        // fail for it.
        if (!grid.Carve(carve).changed) continue;
        int changedPieces = 0;
        // Counts new, altered and vanished pieces. With A, B and C before and A, a newer B and D
        // after, B and D are counted here, while C is left in the map and added below, making 3.
        for (const VoxelMeshPiece& piece : grid.Pieces()) {
            auto it = before.find({piece.chunk.x, piece.chunk.y, piece.chunk.z});
            if (it == before.end() || it->second != piece.version) ++changedPieces;
            if (it != before.end()) before.erase(it);
        }
        changedPieces += static_cast<int>(before.size());  // carved away
        ++carves;
        list.Clear();
        cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
        ASSERT_EQ(list.meshes.size(), 1u);
        const MeshInstance& m = list.meshes[0];
        ASSERT_NE(m.meshVersion, held);
        if (!cache.Relaid()) {
            // A patch is correct only on top of the exact version it was computed from.
            ASSERT_EQ(m.update->baseVersion, held);
            // The ranges are written in place and the copy never grows, so both sizes must already
            // agree.
            ASSERT_EQ(copy.vertices.size(), m.mesh->vertices.size());
            ASSERT_EQ(copy.indices.size(), m.mesh->indices.size());
            for (const MeshUpdate::Range& r : m.update->vertexRanges)
                std::copy_n(m.mesh->vertices.begin() + r.first, r.count,
                            copy.vertices.begin() + r.first);
            for (const MeshUpdate::Range& r : m.update->indexRanges) {
                std::copy_n(m.mesh->indices.begin() + r.first, r.count,
                            copy.indices.begin() + r.first);
                patchedIndices += r.count;
            }
            EXPECT_EQ(cache.PiecesRewritten(), changedPieces) << "carve " << i;
            ++patched;
        } else {
            // A base version other than the held one tells the holder that ranges are not enough
            // and the whole mesh must be taken.
            EXPECT_NE(m.update->baseVersion, held) << "a new layout never patches";
            copy = *m.mesh;
        }
        held = m.meshVersion;
        // Indices must match exactly, padding included. Vertices are compared through the shown
        // triangles, so those that no triangle uses may differ.
        ASSERT_EQ(copy.indices, m.mesh->indices) << "carve " << i;
        ASSERT_EQ(ShownTriangles(copy), ShownTriangles(grid)) << "carve " << i;
        EXPECT_EQ(m.update->triangles * 3, grid.TriangleIndexCount());
    }
    EXPECT_GT(patched, carves / 2) << "most carves fit the slots they have";
    // The average number of indices per patch, against a quarter of the mesh. The max avoids
    // dividing by zero if no patch happened, since the EXPECT above does not stop the test.
    EXPECT_LT(patchedIndices / std::max(patched, 1), copy.indices.size() / 4)
        << "a patch is a small part of the mesh";
}

TEST(VoxelMeshCacheTest, AnIslandCarvedAwayDrawsNothing) {
    VoxelGrid grid({20, 12, 20});
    grid.FillFromDistance([](glm::vec3 p) { return glm::length(p - glm::vec3(10, 6, 10)) - 4.0f; });
    grid.RebuildAllMeshes();
    VoxelMeshCache cache;
    DrawList list;
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    ASSERT_EQ(list.meshes.size(), 1u);
    VoxelCarve carve;
    carve.centre = {10, 6, 10};
    // The ball has radius 4 around the same centre, so a radius of 9 covers it entirely.
    carve.radius = 9.0f;
    ASSERT_TRUE(grid.Carve(carve).changed);
    // Carve alone brings the pieces up to date; RebuildAllMeshes is not called again.
    ASSERT_EQ(grid.TriangleIndexCount(), 0u);
    list.Clear();
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    EXPECT_TRUE(list.meshes.empty());
}

TEST_F(SceneDrawTest, ActiveVoxelVolumesAreDrawnPlacedByTheirTransform) {
    GameObject* island = world.CreateGameObject("Island");
    island->transform().SetPosition({10, 0, 0});
    auto* volume = island->AddComponent<VoxelVolume>();
    volume->voxelSize = 0.25f;
    volume->color = {250, 250, 255, 255};
    VoxelGrid grid({40, 20, 40});
    grid.FillFromDistance(
        [](glm::vec3 p) { return glm::length(p - glm::vec3(20, 10, 20)) - 7.0f; });
    // The grid is moved into the volume, so the test reads through the volume afterwards. No mesh
    // rebuild is asked for here, yet the next Fill has to draw it.
    volume->SetGrid(std::move(grid));
    builder.Fill(world, list, {100, 100});
    ASSERT_FALSE(list.meshes.empty());
    ASSERT_EQ(list.meshes.size(), 1u);
    ASSERT_NE(list.meshes[0].update, nullptr);
    EXPECT_EQ(list.meshes[0].update->triangles * 3, volume->TriangleIndexCount());
    // The grid's point (20, 10, 20) times the voxel size 0.25 is (5, 2.5, 5); the island's
    // position (10, 0, 0) brings it to (15, 2.5, 5).
    const glm::vec3 centre = list.meshes[0].model * glm::vec4(20, 10, 20, 1);
    EXPECT_NEAR(glm::distance(centre, glm::vec3(15, 2.5f, 5)), 0.0f, 1e-4f);
    EXPECT_NEAR(list.meshes[0].colour.b, 1.0f, 1e-5f);

    island->SetActive(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
}

// Islands that hold still are one draw between them, placed and coloured in the vertices as
// each would be drawn alone; one that starts moving (sinking when done) is drawn by itself.
TEST_F(SceneDrawTest, StillVolumesShareOneMeshAndAMovingOneGoesAlone) {
    struct Island {
        GameObject* object;
        VoxelVolume* volume;
    };
    std::vector<Island> islands;
    const glm::vec3 positions[] = {{-12, 0, 4}, {9, 1, -3}};
    const Color32 colours[] = {{255, 224, 102, 255}, {142, 227, 245, 255}};
    for (int i = 0; i < 2; ++i) {
        GameObject* object = world.CreateGameObject("Island" + std::to_string(i));
        object->transform().SetPosition(positions[i]);
        // The second island is turned by 30 degrees, so the shared mesh must apply rotation as
        // well as position.
        object->transform().SetEulerAngles({0, 30.0f * static_cast<float>(i), 0});
        auto* volume = object->AddComponent<VoxelVolume>();
        volume->voxelSize = 0.5f;
        volume->color = colours[i];
        VoxelGrid grid({24, 12, 24});
        grid.FillFromDistance(
            [](glm::vec3 p) { return glm::length(p - glm::vec3(12, 6, 12)) - 5.0f; });
        volume->SetGrid(std::move(grid));
        islands.push_back({object, volume});
    }
    // Each island as it is drawn alone: its pieces placed by its instance's matrix.
    auto placedAlone = [](const VoxelVolume& volume) {
        Mesh placed;
        for (const VoxelMeshPiece& piece : volume.grid().Pieces())
            AppendMeshPart(placed, MeshFromVoxelPiece(piece), volume.GridToWorld(),
                           glm::u8vec4(255));
        return ShownTriangles(placed);
    };
    // Compares entry by entry, so both lists must be sorted. The tolerance allows for rounding
    // when the two sides reach a position by different arithmetic.
    auto near = [](const std::vector<std::array<float, 9>>& a,
                   const std::vector<std::array<float, 9>>& b) {
        if (a.size() != b.size()) return false;
        for (size_t t = 0; t < a.size(); ++t)
            for (int k = 0; k < 9; ++k)
                if (std::abs(a[t][k] - b[t][k]) > 1e-4f) return false;
        return true;
    };
    // Nothing moves during these four fills, which lets the builder treat both islands as still.
    // After a single fill, as in the test above, a volume is still placed by its own matrix.
    for (int i = 0; i < 4; ++i) builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 1u) << "two still islands, one draw";
    const MeshInstance& shared = list.meshes[0];
    // The vertices are already in world space, so the matrix must not move them again.
    EXPECT_EQ(shared.model, glm::mat4(1.0f));
    EXPECT_EQ(shared.update->triangles * 3,
              islands[0].volume->TriangleIndexCount() + islands[1].volume->TriangleIndexCount());
    std::vector<std::array<float, 9>> both = placedAlone(*islands[0].volume);
    const auto second = placedAlone(*islands[1].volume);
    both.insert(both.end(), second.begin(), second.end());
    // Two sorted lists joined end to end are not sorted, so the result is sorted again before the
    // comparison.
    std::sort(both.begin(), both.end());
    EXPECT_TRUE(near(ShownTriangles(*shared.mesh), both)) << "the same triangles, in the world";
    std::set<std::array<int, 4>> seen;
    for (const Vertex& v : shared.mesh->vertices)
        if (v.colour != glm::u8vec4(0))
            seen.insert({v.colour.r, v.colour.g, v.colour.b, v.colour.a});
    for (const Color32& c : colours) EXPECT_TRUE(seen.count({c.r, c.g, c.b, c.a})) << "its colour";

    islands[1].object->transform().SetPosition(positions[1] + glm::vec3(0, -1, 0));
    // This rewrites the list, so the shared reference taken above must not be used after it.
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 2u);
    const MeshInstance* alone = nullptr;
    // Found by its matrix, so the order of the two draws does not matter. The second island is
    // moved and turned, so its matrix cannot be the identity.
    for (const MeshInstance& m : list.meshes)
        if (m.model != glm::mat4(1.0f)) alone = &m;
    ASSERT_NE(alone, nullptr) << "the moving island is placed by its own matrix";
    EXPECT_EQ(alone->model, islands[1].volume->GridToWorld());
    for (const MeshInstance& m : list.meshes)
        if (&m != alone) {
            // What is left must hold the first island alone: triangles of the moving one left
            // behind would draw it twice.
            EXPECT_TRUE(near(ShownTriangles(*m.mesh), placedAlone(*islands[0].volume)));
        }
}

}  // namespace
}  // namespace floe
