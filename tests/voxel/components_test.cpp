/*
 * Tests the voxel components inside a world: volumes that hold a grid, a modifier that carves the
 * volumes it reaches, stored shapes that load or build a grid, and border removal. Carves are
 * given in world space, so tests pick a sample, turn it into a world position through the volume's
 * matrix, carve there and read samples back from the grid. What a carve reached is read from the
 * modifier's reference volume, which each carve sets anew. Log output is captured, so load errors
 * can be checked by their text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/voxel/voxel.hpp"
#include "tests/voxel/voxel_checks.hpp"

namespace floe {
namespace {

// A slab of snow, samples 5..35 x 4..14 x 5..35 inside, in a 41 x 20 x 41 grid.
VoxelGrid Slab() {
    // Distance to a box with half sizes 15, 5 and 15 around (20, 9, 20). The meshes are not
    // brought up to date here; the tests read triangles from the volume that receives the grid.
    VoxelGrid grid({41, 20, 41});
    grid.FillFromDistance([](glm::vec3 p) {
        glm::vec3 q = glm::abs(p - glm::vec3(20, 9, 20)) - glm::vec3(15, 5, 15);
        return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
    });
    return grid;
}

class VoxelComponents : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterVoxelComponents(TypeRegistry::Global());
        // Capturing starts before each test and ends in TearDown().
        Log::StartCapture(true);
    }
    void TearDown() override { Log::StopCapture(); }

    // At the default voxel size of 0.5, a world length of 1 covers 2 grid units, as long as the
    // object is not scaled.
    VoxelVolume* MakeVolume(const char* name, Vec3 position, float voxelSize = 0.5f) {
        GameObject* go = world.CreateGameObject(name);
        go->transform().SetLocalPosition(position);
        VoxelVolume* volume = go->AddComponent<VoxelVolume>();
        volume->voxelSize = voxelSize;
        volume->SetGrid(Slab());
        return volume;
    }
    VoxelModifier* MakeModifier(float radius) {
        VoxelModifier* m = world.CreateGameObject("Cutter")->AddComponent<VoxelModifier>();
        m->radius = radius;
        return m;
    }
    // World position of a sample of a volume.
    static Vec3 WorldOf(VoxelVolume* v, glm::ivec3 sample) {
        // Reads the matrix at the time of the call, so the result follows later moves of the
        // volume and has to be fetched again after one. The w of 1 makes the translation count.
        return Vec3(v->GridToWorld() * glm::vec4(Vec3(sample), 1));
    }

    World world;
};

TEST_F(VoxelComponents, SunkAndTurnedVolumesAreCarvedInTheirOwnFrame) {
    VoxelVolume* volume = MakeVolume("Volume", {10, 0, 0});
    // 1.2 world units are 2.4 grid units here.
    VoxelModifier* modifier = MakeModifier(1.2f);
    const glm::ivec3 target(20, 13, 20);
    // Remembers the place in the world, not the sample: after the volume sinks, this point no
    // longer matches the target.
    Vec3 before = WorldOf(volume, target);
    // Sink the volume as an island does: its local height drops by 5.
    volume->transform().SetLocalPosition({10, -5, 0});
    // Makes sure there is snow at the target, or the check after the carve would prove nothing.
    ASSERT_LT(volume->grid().Sample(target), 0);
    modifier->Carve(WorldOf(volume, target));
    EXPECT_GE(volume->grid().Sample(target), 0);
    EXPECT_EQ(modifier->ReferenceVolume(), volume);
    // Where that sample used to be is now 10 samples above the slab: nothing to reach.
    modifier->Carve(before);
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);

    // A volume turned by yaw 90 and scaled 2: a box long along world Z lies along the grid's X
    // (its +X turned to world -Z), and sizes shrink by the scale.
    volume->transform().SetLocalEulerAngles({0, 90, 0});
    volume->transform().SetLocalScale({2, 2, 2});
    modifier->shape = VoxelShape::Box;
    modifier->boxSize = {1, 2, 12};  // world units = 1 x 2 x 12 grid units at voxel size 0.5 x 2
    // In the grid the box now reaches 6 units along x and 0.5 along z. Samples 5 units away in x
    // are dug out, those 5 units away in z stay. The first carve reached 2.4 units, so it cannot
    // have touched any of these four.
    modifier->Carve(WorldOf(volume, {20, 13, 20}));
    EXPECT_EQ(modifier->ReferenceVolume(), volume);
    EXPECT_GE(volume->grid().Sample({25, 13, 20}), 0);
    EXPECT_GE(volume->grid().Sample({15, 13, 20}), 0);
    EXPECT_LT(volume->grid().Sample({20, 13, 25}), 0);
    EXPECT_LT(volume->grid().Sample({20, 13, 15}), 0);
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(volume->grid()), "");
}

TEST_F(VoxelComponents, InactiveDisabledMaskedAndDegenerateVolumesAreNotReached) {
    VoxelVolume* volume = MakeVolume("Volume", {0, 0, 0});
    VoxelModifier* modifier = MakeModifier(1.5f);
    const glm::ivec3 target(20, 13, 20);
    struct Case {
        const char* name;
        // The pair makes the volume unreachable and then reachable again.
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"deactivated object", [&] { volume->gameObject().SetActive(false); },
         [&] { volume->gameObject().SetActive(true); }},
        {"disabled component", [&] { volume->SetEnabled(false); },
         [&] { volume->SetEnabled(true); }},
        {"layer outside the mask",
         [&] {
             volume->gameObject().SetLayer(3);
             modifier->layerMask.bits = 1u << 2;
         },
         [&] { modifier->layerMask.bits = 1u << 3; }},
        {"voxel size 0", [&] { volume->voxelSize = 0; }, [&] { volume->voxelSize = 0.5f; }},
        {"voxel size NaN", [&] { volume->voxelSize = std::nanf(""); },
         [&] { volume->voxelSize = 0.5f; }},
        {"object scaled to nothing",
         [&] {
             volume->transform().SetLocalScale({0, 0, 0});
         },
         [&] {
             volume->transform().SetLocalScale({1, 1, 1});
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::int8_t> samples(volume->grid().Samples().begin(),
                                         volume->grid().Samples().end());
        // Worked out while the volume is still intact, since a voxel size of 0 or NaN or a zero
        // scale leaves no usable matrix.
        const Vec3 spot = WorldOf(volume, target);
        c.hide();
        modifier->Carve(spot);
        EXPECT_EQ(modifier->ReferenceVolume(), nullptr) << c.name;
        EXPECT_EQ(modifier->lastCarveVolumeCount(), 0) << c.name;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), volume->grid().Samples().begin()))
            << c.name;
        c.show();
        // The same carve must succeed once the volume is back, which proves that the hidden state
        // alone stopped it.
        modifier->Carve(spot);
        EXPECT_EQ(modifier->ReferenceVolume(), volume) << c.name;
        // The successful carve dug out the target, so the next case gets a full slab again.
        volume->SetGrid(Slab());
    }
}

TEST_F(VoxelComponents, ReferenceVolumeIsTheFirstThatHeldSnowAndStaysUntilTheNextCarve) {
    // Two volumes overlap everywhere; the first enabled holds only air.
    VoxelVolume* air = MakeVolume("Air", {0, 0, 0});
    // A grid made without filling holds no snow, so a carve there changes nothing.
    air->SetGrid(VoxelGrid({41, 20, 41}));
    VoxelVolume* snow = MakeVolume("Snow", {0, 0, 0});
    VoxelModifier* modifier = MakeModifier(1.5f);
    Vec3 spot = WorldOf(snow, {20, 12, 20});
    // Guards the setup: the air volume has to come first in the order, or the test would not show
    // that it is passed over.
    ASSERT_EQ(VoxelVolume::Active(world).front(), air);

    // Radius 1.5 is 3 grid units at this voxel size, so all snow within 3 samples of the spot
    // goes.
    modifier->Carve(spot);
    EXPECT_EQ(modifier->ReferenceVolume(), snow);
    world.Frame(0.016f);
    EXPECT_EQ(modifier->ReferenceVolume(), snow) << "kept across frames";
    // The same spot again: its snow is gone, so the carve reaches nothing and clears it.
    modifier->Carve(spot);
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
    // Bad positions reach nothing either.
    modifier->Carve(WorldOf(snow, {10, 10, 10}));
    ASSERT_EQ(modifier->ReferenceVolume(), snow);
    modifier->Carve({std::nanf(""), 0, 0});
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
    // A destroyed reference reads as empty.
    modifier->Carve(WorldOf(snow, {12, 10, 12}));
    ASSERT_EQ(modifier->ReferenceVolume(), snow);
    world.DestroyImmediate(&snow->gameObject());
    // The modifier outlives the volume it refers to, so asking for the reference after the
    // destruction has to give null and not a stale pointer.
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
}

TEST_F(VoxelComponents, ACarveThatOnlyShavesTheSurfaceReachesTheVolume) {
    VoxelVolume* volume = MakeVolume("Volume", {0, 0, 0});
    VoxelModifier* modifier = MakeModifier(1.5f);  // 3 grid units
    // The sphere dips 0.4 units into the slab's top (y = 14) between the samples.
    const glm::vec3 centre(20, 16.6f, 20);
    // A copy of the grid, so the trial carve leaves the volume as it was for the modifier.
    VoxelGrid probe = volume->grid();
    VoxelCarve carve;
    carve.centre = centre;
    carve.radius = 3;
    const VoxelCarveResult result = probe.Carve(carve);
    ASSERT_TRUE(result.changed);
    ASSERT_FALSE(result.hadSnowInside) << "no snow sample lies strictly inside the sphere";

    modifier->Carve(Vec3(volume->GridToWorld() * glm::vec4(centre, 1)));
    // A changed grid is enough to count as reached, even when no snow sample was inside the shape.
    EXPECT_EQ(modifier->ReferenceVolume(), volume);
    EXPECT_EQ(modifier->lastCarveVolumeCount(), 1);
}

TEST_F(VoxelComponents, CarvingLowersTheCountTheGameReads) {
    VoxelVolume* volume = MakeVolume("Volume", {0, 0, 0});
    VoxelModifier* modifier = MakeModifier(3);
    std::size_t before = volume->TriangleIndexCount();
    ASSERT_GT(before, 0u);
    modifier->shape = VoxelShape::Box;
    // 30 world units are 60 grid units, more than the 41 samples of the longest side, so nothing
    // of the slab remains.
    modifier->boxSize = {30, 30, 30};
    modifier->Carve(WorldOf(volume, {20, 9, 20}));
    EXPECT_EQ(volume->TriangleIndexCount(), 0u);
    EXPECT_TRUE(volume->Pieces().empty());
}

TEST_F(VoxelComponents, SceneDataBuildsAnIslandThatTheModifierCarves) {
    // The root is shared state, so a test that loads files sets it for itself first.
    SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/voxel/fixtures");
    BuildSettings settings;
    std::string error;
    ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
    // The settings are applied to the world before the scene is loaded into it.
    ApplyBuildSettings(world, settings);
    std::vector<std::string> errors;
    ASSERT_TRUE(LoadSceneFile(world, "scenes/island.json", errors))
        << (errors.empty() ? "" : errors.front());
    // One frame runs before the scene is examined, so its components have had their start step.
    world.Frame(0.016f);

    GameObject* volumeObject = world.FindByPath("/Island/Volume");
    ASSERT_NE(volumeObject, nullptr);
    VoxelVolume* volume = volumeObject->GetComponent<VoxelVolume>();
    ASSERT_NE(volume, nullptr);
    EXPECT_FLOAT_EQ(volume->voxelSize, 0.5f);
    EXPECT_TRUE(volume->grid().KeepBorderEmpty());
    std::size_t before = volume->TriangleIndexCount();
    ASSERT_GT(before, 0u);
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(volume->grid()), "");

    VoxelModifier* modifier = world.FindByPath("/Cutter")->GetComponent<VoxelModifier>();
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->shape, VoxelShape::RoundedBox);
    glm::ivec3 n = volume->grid().SampleCounts();
    // A sample over the middle of the footprint, five layers up from the bottom of the grid.
    Vec3 top = WorldOf(volume, {n.x / 2, 5, n.z / 2});
    modifier->SetEulerAngles({0, 30, 0});
    modifier->Carve(top);
    EXPECT_EQ(modifier->ReferenceVolume(), volume);
    // Digging can add triangles as well as remove them, so the count just has to differ.
    EXPECT_NE(volume->TriangleIndexCount(), before);
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(volume->grid()), "");
    // The same volume answers on another layer's mask: not at all.
    modifier->layerMask.bits = 1u << 1;
    modifier->Carve(top);
    EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
}

TEST_F(VoxelComponents, StoredShapeLoadsFilesAndReportsBadOnes) {
    auto root = std::filesystem::temp_directory_path() / "floe_voxel_assets";
    std::filesystem::create_directories(root / "islands");
    SetAssetRoot(root.string());
    IslandRecipe recipe;
    recipe.footprintRadius = 9;
    recipe.height = 4;
    VoxelGrid island = BuildIsland(recipe);
    ASSERT_EQ(WriteVoxelFile(island, (root / "islands/good.vox").string()), "");
    std::vector<std::uint8_t> bytes = EncodeVoxelFile(island);
    {
        // The inner block closes the stream, so the half file is completely written before
        // anything tries to load it.
        std::ofstream cut(root / "islands/cut.vox", std::ios::binary);
        cut.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size() / 2));
    }

    struct Case {
        const char* filePath;
        bool ok;
        const char* mentions;
    };
    const Case cases[] = {
        {"islands/good.vox", true, ""},
        {"islands/cut.vox", false, "islands/cut.vox: truncated"},
        {"islands/missing.vox", false, "islands/missing.vox: cannot open"},
        {"../outside.vox", false, "inside the assets folder"},
    };
    for (const Case& c : cases) {
        // Throws away lines from earlier steps, so that exactly one line can be demanded for a
        // failing case.
        Log::TakeCaptured();
        // The object is held back from activation until filePath is set, because loading happens
        // once in the creation step.
        GameObject* go = world.CreateUnderConstruction("Volume", nullptr, true);
        VoxelVolume* volume = go->AddComponent<VoxelVolume>();
        VoxelStoredShape* stored = go->AddComponent<VoxelStoredShape>();
        stored->filePath = c.filePath;
        world.ActivateConstructed(go);  // the creation step loads
        EXPECT_EQ(stored->error().empty(), c.ok) << c.filePath << ": " << stored->error();
        std::vector<Log::Line> lines = Log::TakeCaptured();
        if (c.ok) {
            EXPECT_TRUE(lines.empty());
            // Compares with the grid that was written, so the file has to bring back the same
            // samples.
            EXPECT_TRUE(std::equal(island.Samples().begin(), island.Samples().end(),
                                   volume->grid().Samples().begin()));
        } else {
            ASSERT_EQ(lines.size(), 1u) << c.filePath;
            EXPECT_EQ(lines[0].level, Log::Level::Error);
            EXPECT_NE(lines[0].text.find(c.mentions), std::string::npos) << lines[0].text;
            // The message names the object's path and the property at fault, which is what lets
            // someone find the bad entry in a scene.
            EXPECT_NE(lines[0].text.find("/Volume: VoxelStoredShape.filePath"), std::string::npos)
                << lines[0].text;
            EXPECT_TRUE(volume->grid().Empty());
            EXPECT_TRUE(volume->Pieces().empty());
            VoxelModifier* modifier = MakeModifier(2);
            modifier->Carve(go->transform().position());  // an empty volume is carved safely
            EXPECT_EQ(modifier->ReferenceVolume(), nullptr);
        }
        // Removes this case's object, so the next one does not share the path /Volume with it.
        world.DestroyImmediate(go);
    }
    // A bad recipe is reported the same way.
    Log::TakeCaptured();
    GameObject* go = world.CreateUnderConstruction("Recipe", nullptr, true);
    go->AddComponent<VoxelVolume>();
    VoxelStoredShape* stored = go->AddComponent<VoxelStoredShape>();
    // With no file path set, the shape is built from the recipe properties, and a negative
    // amplitude is refused there.
    stored->noiseAmplitude = -1;
    world.ActivateConstructed(go);
    std::vector<Log::Line> lines = Log::TakeCaptured();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("/Recipe: VoxelStoredShape: noiseAmplitude"), std::string::npos)
        << lines[0].text;
    std::filesystem::remove_all(root);
}

TEST_F(VoxelComponents, BorderRemovalOnASiblingClosesAFullVolume) {
    GameObject* island = world.CreateGameObject("Island");
    GameObject* child0 = world.CreateGameObject("Volume", &island->transform());
    VoxelVolume* volume = child0->AddComponent<VoxelVolume>();
    volume->SetGrid(VoxelGrid({20, 12, 20}, kDensitySolid));  // snow right up to every face
    // A mesh needs a change from snow to air between samples, and a completely solid grid has
    // none. That is why snow touching the faces leaves the volume open, with no triangles.
    EXPECT_EQ(volume->TriangleIndexCount(), 0u);
    GameObject* child1 = world.CreateGameObject("Border", &island->transform());
    VoxelBorderRemoval* border = child1->AddComponent<VoxelBorderRemoval>();
    // The target is a sibling under the same parent, and it is found before any frame has run.
    EXPECT_EQ(border->Target(), volume);
    world.Frame(0.016f);  // start step
    EXPECT_GT(volume->TriangleIndexCount(), 0u);
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(volume->grid()), "");
    // Adding snow at the edge, or replacing the content, leaves the border empty.
    VoxelModifier* modifier = MakeModifier(3);
    modifier->mode = VoxelCarveMode::Add;
    // The shape is centred on the outermost layer at x 0, so without the border rule this sample
    // would be filled.
    modifier->Carve(WorldOf(volume, {0, 6, 10}));
    EXPECT_GE(volume->grid().Sample({0, 6, 10}), 0);
    // The new grid is solid at its faces again. The volume has to apply the border rule to
    // replaced content as well, without another frame or start step.
    volume->SetGrid(VoxelGrid({20, 12, 20}, kDensitySolid));
    EXPECT_GE(volume->grid().Sample({0, 0, 0}), 0);
    EXPECT_EQ(voxel_test::ClosedSurfaceProblem(volume->grid()), "");
}

}  // namespace
}  // namespace floe
