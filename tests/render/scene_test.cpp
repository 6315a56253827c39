#include <gtest/gtest.h>

#include <map>

#include "engine/fx/fx.hpp"
#include "engine/render/render.hpp"
#include "engine/render/scene_draw_builder.hpp"
#include "engine/render/voxel_mesh_cache.hpp"
#include "engine/voxel/voxel.hpp"

namespace floe {
namespace {

class SceneDrawTest : public ::testing::Test {
  protected:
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
    EXPECT_NEAR(a.mesh->boundsMax.x, 0.5f, 1e-4f);
    EXPECT_EQ(glm::vec3(a.model[3]), glm::vec3(1, 0, 0));
    EXPECT_EQ(glm::vec3(b.model[3]), glm::vec3(3, 0, 0));
    EXPECT_NEAR(a.colour.r, 0xC0 / 255.0f, 1e-4f);
    EXPECT_EQ(a.flags, MeshCastShadow | MeshReceiveShadow);

    const MeshInstance& glass = list.meshes[2];
    EXPECT_EQ(glass.flags, MeshTransparent | MeshReceiveShadow);
    EXPECT_NEAR(glass.colour.a, 100 / 255.0f, 1e-4f);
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
    RenderQuality::SetShadows(true);
    builder.Fill(world, list, {540, 960});
    EXPECT_TRUE(list.light.castShadows);

    ASSERT_TRUE(list.water.has_value());
    EXPECT_FLOAT_EQ(list.water->heightMeters, -0.5f);
    EXPECT_EQ(list.water->centreWorld, glm::vec2(4, 6));
    EXPECT_FLOAT_EQ(list.water->sizeMeters, 120.0f);

    ASSERT_EQ(list.worldSprites.size(), 1u);
    EXPECT_EQ(list.worldSprites[0].shape, SpriteShape::Arrow);
    EXPECT_TRUE(list.worldSprites[0].billboard);
    EXPECT_EQ(builder.PrimitiveMeshCount(), 2u);
}

TEST_F(SceneDrawTest, BadPrimitiveNameIsAClearDataError) {
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(world, "bad_primitive.json", errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("MeshRenderer.primitive"), std::string::npos) << errors.front();
    EXPECT_NE(errors.front().find("Teapot"), std::string::npos) << errors.front();
}

TEST_F(SceneDrawTest, FollowsActivationEnablingAndMovesBetweenFills) {
    GameObject* parent = world.CreateGameObject("Parent");
    GameObject* child = world.CreateGameObject("Child", &parent->transform());
    auto* renderer = child->AddComponent<MeshRenderer>();
    child->transform().SetLocalPosition({0, 1, 0});
    parent->transform().SetPosition({5, 0, 0});
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 1u);
    EXPECT_EQ(glm::vec3(list.meshes[0].model[3]), glm::vec3(5, 1, 0));

    renderer->SetEnabled(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
    renderer->SetEnabled(true);
    parent->SetActive(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
    parent->SetActive(true);
    world.DestroyImmediate(child);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
}

TEST_F(SceneDrawTest, CodeMeshesCarryTheirOwnIdAndVersion) {
    auto* renderer = world.CreateGameObject("Custom")->AddComponent<MeshRenderer>();
    renderer->SetMesh(std::make_shared<Mesh>(MakeCone(1.0f, 2.0f)));
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.meshes.size(), 1u);
    const MeshId id = list.meshes[0].meshId;
    const uint64_t version = list.meshes[0].meshVersion;
    EXPECT_EQ(list.meshes[0].mesh, renderer->mesh().get());
    renderer->MarkMeshChanged();
    builder.Fill(world, list, {100, 100});
    EXPECT_EQ(list.meshes[0].meshId, id);
    EXPECT_GT(list.meshes[0].meshVersion, version);
    EXPECT_EQ(builder.PrimitiveMeshCount(), 0u);
}

TEST_F(SceneDrawTest, UnknownSpriteWarnsOnceAndDrawsSolid) {
    auto* sprite = world.CreateGameObject("Odd")->AddComponent<SpriteRenderer>();
    sprite->sprite.name = "unicorn";
    builder.Fill(world, list, {100, 100});
    builder.Fill(world, list, {100, 100});
    ASSERT_EQ(list.worldSprites.size(), 1u);
    EXPECT_EQ(list.worldSprites[0].shape, SpriteShape::Solid);
    int warnings = 0;
    for (const Log::Line& line : Log::TakeCaptured())
        if (line.text.find("unicorn") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(SceneDrawTest, LiveParticlesBecomeParticleInstances) {
    GameObject* object = world.CreateGameObject("Snow");
    auto* particles = object->AddComponent<ParticleSystem>();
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

TEST(VoxelMeshCacheTest, RegionsMergePiecesAndOnlyTouchedRegionsRebuild) {
    VoxelGrid grid({64, 20, 64});
    grid.FillFromDistance([](glm::vec3 p) {
        return std::max(glm::length(glm::vec2(p.x - 32, p.z - 32)) - 28.0f,
                        std::abs(p.y - 10) - 5.0f);
    });
    grid.RebuildAllMeshes();
    ASSERT_GT(grid.Pieces().size(), 4u);
    VoxelMeshCache cache({2, 2, 2});
    DrawList list;
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    EXPECT_LT(list.meshes.size(), grid.Pieces().size());
    EXPECT_EQ(list.meshes.size(), cache.RegionCount());
    size_t triangles = 0;
    for (const MeshInstance& m : list.meshes) triangles += m.mesh->TriangleCount();
    EXPECT_EQ(triangles * 3, grid.TriangleIndexCount()) << "every piece's triangles, once";
    std::map<MeshId, uint64_t> before;
    for (const MeshInstance& m : list.meshes) before[m.meshId] = m.meshVersion;

    list.Clear();
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    EXPECT_EQ(cache.RegionsRebuilt(), 0) << "nothing changed";

    VoxelCarve carve;
    carve.centre = {10.0f, 15.0f, 32.0f};
    carve.radius = 2.0f;
    ASSERT_TRUE(grid.Carve(carve).changed);
    list.Clear();
    cache.Append(grid, glm::mat4(1.0f), glm::vec4(1.0f), MeshDefaultFlags, list);
    int changed = 0;
    for (const MeshInstance& m : list.meshes)
        if (!before.count(m.meshId) || before[m.meshId] != m.meshVersion) ++changed;
    EXPECT_EQ(changed, cache.RegionsRebuilt());
    EXPECT_GE(changed, 1);
    EXPECT_LE(changed, 2) << "a small carve touches one region, two at a border";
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
    volume->SetGrid(std::move(grid));
    builder.Fill(world, list, {100, 100});
    ASSERT_FALSE(list.meshes.empty());
    size_t indices = 0;
    for (const MeshInstance& m : list.meshes) indices += m.mesh->indices.size();
    EXPECT_EQ(indices, volume->TriangleIndexCount());
    const glm::vec3 centre = list.meshes[0].model * glm::vec4(20, 10, 20, 1);
    EXPECT_NEAR(glm::distance(centre, glm::vec3(15, 2.5f, 5)), 0.0f, 1e-4f);
    EXPECT_NEAR(list.meshes[0].colour.b, 1.0f, 1e-5f);

    island->SetActive(false);
    builder.Fill(world, list, {100, 100});
    EXPECT_TRUE(list.meshes.empty());
}

}  // namespace
}  // namespace floe
