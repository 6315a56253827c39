#pragma once
// The voxel scene components: VoxelVolume places a grid in the world, VoxelModifier carves it,
// VoxelStoredShape gives it its first content and VoxelBorderRemoval keeps its border empty. Thin
// glue over the grid (voxel_grid.hpp), the islands (voxel_island.hpp) and the file format
// (voxel_file.hpp).

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/data.hpp"
#include "engine/voxel/voxel_grid.hpp"

namespace floe {

class VoxelVolume;

// Keeps the enabled, active volumes of a world in the order they were enabled, so that carving
// never walks the scene. Created by the first volume enabled.
class VoxelVolumes : public WorldSystem {
  public:
    void Add(VoxelVolume* volume);
    void Remove(VoxelVolume* volume);
    const std::vector<VoxelVolume*>& volumes() const { return volumes_; }

  private:
    std::vector<VoxelVolume*> volumes_;
};

// A voxel volume: a grid of samples placed by its object's transform, sample (x, y, z) at local
// position (x, y, z) * voxelSize. Disabled or inactive volumes are not reached by carving.
class VoxelVolume : public Component {
  public:
    FLOE_COMPONENT(VoxelVolume)
    float voxelSize =
        1;          // local units between neighbouring samples; <= 0 or not finite: unreachable
    Color32 color;  // colour of the snow surface

    const VoxelGrid& grid() const { return grid_; }
    VoxelGrid& grid() { return grid_; }
    // Replaces the content (the meshes follow on the next Pieces() or frame). An empty grid makes
    // an empty volume. A border kept empty by VoxelBorderRemoval stays empty.
    void SetGrid(VoxelGrid grid);
    // Keeps the outermost `layers` of samples empty from now on (VoxelBorderRemoval calls it).
    void KeepBorderEmpty(int layers);

    // The surface's mesh pieces (grid units), brought up to date first; what the game counts.
    const std::vector<VoxelMeshPiece>& Pieces();
    // Sum of the pieces' index list lengths (three per triangle).
    std::size_t TriangleIndexCount();

    // Grid units to the object's local frame, and to the world.
    Mat4 GridToLocal() const;
    Mat4 GridToWorld() const;

    // Edits the volume with a shape given in world units at a world position and rotation,
    // converted into the volume's frame (volumes are meant to be scaled uniformly; an uneven
    // scale uses the mean). Remeshes before returning. Unreachable volumes change nothing.
    VoxelCarveResult CarveWorld(const VoxelCarve& worldShape, Quat worldRotation);

    // The enabled, active volumes of a world, in the order they were enabled.
    static const std::vector<VoxelVolume*>& Active(World& world);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Describe(TypeBuilder<VoxelVolume>& t);

  private:
    VoxelGrid grid_;
    int keepBorderLayers_ = 0;
};

// The carving tool: a shape with its settings and an orientation; Carve edits every reachable
// volume it overlaps.
class VoxelModifier : public Component {
  public:
    FLOE_COMPONENT(VoxelModifier)
    VoxelShape shape = VoxelShape::Sphere;
    float radius = 1;       // world units: sphere radius, or the rounded box's corner radius
    Vec3 boxSize{1, 1, 1};  // world units: full side lengths of the box shapes
    float depth = 0;        // world units the shape is swept down its own -Y (negative = 0)
    VoxelCarveMode mode = VoxelCarveMode::Dig;
    LayerMask layerMask{~0u};  // layers of the volumes it reaches (all by default)

    // Orientation of the shape in the world, Euler degrees (yaw turns +Z towards +X).
    void SetEulerAngles(Vec3 eulerDegrees);
    Vec3 eulerAngles() const { return eulerAngles_; }

    // Carves at a world position every active volume on the mask's layers that the shape
    // overlaps, each re-meshed before this returns. Non-finite positions reach nothing.
    void Carve(Vec3 worldPosition);
    // The first volume (in enable order) that the last carve reached: it changed a sample of it
    // or found snow inside the shape; nullptr when it reached none. Unchanged until the next Carve.
    VoxelVolume* ReferenceVolume() const { return reference_.Get(); }
    // Volumes the last carve changed.
    int lastCarveVolumeCount() const { return lastCarveVolumeCount_; }

    static void Describe(TypeBuilder<VoxelModifier>& t);

  private:
    Vec3 eulerAngles_{0, 0, 0};
    Ref<VoxelVolume> reference_;
    int lastCarveVolumeCount_ = 0;
};

// The first content of the VoxelVolume on the same object, made in the creation step: the file
// `filePath` (relative to the assets folder) when set, otherwise the island recipe of the other
// fields (lengths in grid units). Bad files or recipes log one error naming the object and the
// file; the volume then starts empty.
class VoxelStoredShape : public Component {
  public:
    FLOE_COMPONENT(VoxelStoredShape)
    std::string filePath;
    float footprintRadius = 24;
    float height = 8;
    float noiseAmplitude = 2;
    int noiseSeed = 1;
    bool flatBottom = true;

    // Builds the content again and hands it to the volume; false (after logging) on bad data.
    bool Load();
    // Why the last Load failed; empty after a good one.
    const std::string& error() const { return error_; }

    void Awake() override;
    static void Describe(TypeBuilder<VoxelStoredShape>& t);

  private:
    std::string error_;
};

// Keeps the outermost `layers` of a volume's samples empty so every surface closes at the
// volume's edges. The volume is `volume` when set, else one on this object, else the first among
// this object's siblings. Applied in the start step and kept from then on.
class VoxelBorderRemoval : public Component {
  public:
    FLOE_COMPONENT(VoxelBorderRemoval)
    Ref<VoxelVolume> volume;
    int layers = 1;

    // The volume it looks after, or nullptr.
    VoxelVolume* Target() const;
    void Start() override;
    static void Describe(TypeBuilder<VoxelBorderRemoval>& t);
};

// Registers VoxelVolume, VoxelModifier, VoxelStoredShape and VoxelBorderRemoval.
void RegisterVoxelComponents(TypeRegistry& registry);

template <>
struct EnumNames<VoxelShape> {
    static constexpr std::array<std::pair<const char*, int>, 3> entries{
        {{"Sphere", 0}, {"Box", 1}, {"RoundedBox", 2}}};
};
template <>
struct EnumNames<VoxelCarveMode> {
    static constexpr std::array<std::pair<const char*, int>, 2> entries{{{"Dig", 0}, {"Add", 1}}};
};

}  // namespace floe
