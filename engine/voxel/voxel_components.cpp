// Scene glue: each component converts between the world and a grid, then calls the grid code.

#include "engine/voxel/voxel_components.hpp"

#include <algorithm>
#include <cmath>

#include "engine/voxel/voxel_file.hpp"
#include "engine/voxel/voxel_island.hpp"

namespace floe {
namespace {

// False if even one component is NaN or infinite. Such a value would spread through the matrix
// maths into the carve.
bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// ---- VoxelVolumes ----------------------------------------------------------------------------

void VoxelVolumes::Add(VoxelVolume* volume) {
    // Adding a volume that is already listed does nothing, so a carve visits it once and it keeps
    // its place in the order.
    if (std::find(volumes_.begin(), volumes_.end(), volume) == volumes_.end())
        volumes_.push_back(volume);
}

// std::remove keeps the remaining volumes in order, which matters because the order decides which
// volume a carve reports as its reference. Removing an unlisted volume changes nothing.
void VoxelVolumes::Remove(VoxelVolume* volume) {
    volumes_.erase(std::remove(volumes_.begin(), volumes_.end(), volume), volumes_.end());
}

// ---- VoxelVolume -----------------------------------------------------------------------------

void VoxelVolume::SetGrid(VoxelGrid grid) {
    // The move replaces the whole grid, so the border setting is remembered in the volume and
    // applied again afterwards. In the other order it would go to the grid being thrown away.
    grid_ = std::move(grid);
    if (keepBorderLayers_ > 0) grid_.SetKeepBorderEmpty(true, keepBorderLayers_);
}

// Counts below 1 become 1, so after the first call keepBorderLayers_ stays above zero and SetGrid
// repeats the setting for later grids.
void VoxelVolume::KeepBorderEmpty(int layers) {
    keepBorderLayers_ = std::max(layers, 1);
    grid_.SetKeepBorderEmpty(true, keepBorderLayers_);
}

const std::vector<VoxelMeshPiece>& VoxelVolume::Pieces() {
    grid_.UpdateMeshes();
    return grid_.Pieces();
}

std::size_t VoxelVolume::TriangleIndexCount() {
    grid_.UpdateMeshes();
    return grid_.TriangleIndexCount();
}

Mat4 VoxelVolume::GridToLocal() const {
    return glm::scale(Mat4(1), Vec3(voxelSize));
}

// Read the product from right to left: a grid point is scaled to local units, then taken into the
// world. With voxelSize 0.5, sample (4, 0, 0) lies at local (2, 0, 0).
Mat4 VoxelVolume::GridToWorld() const {
    return transform().localToWorldMatrix() * GridToLocal();
}

// Brings the shape into grid space instead of taking the samples into the world. An empty grid or
// an unusable scale returns a default result and leaves the grid untouched.
VoxelCarveResult VoxelVolume::CarveWorld(const VoxelCarve& worldShape, Quat worldRotation) {
    if (!std::isfinite(voxelSize) || voxelSize <= 0 || grid_.Empty()) return {};
    Mat4 gridToWorld = GridToWorld();
    glm::mat3 linear(gridToWorld);
    // World units per grid unit along each grid axis.
    Vec3 axisScale(glm::length(linear[0]), glm::length(linear[1]), glm::length(linear[2]));
    // A zero axis would make the matrix singular, and both the inverse and the divisions by
    // axisScale below rely on non-zero lengths.
    if (!Finite(axisScale) || axisScale.x <= 0 || axisScale.y <= 0 || axisScale.z <= 0) return {};
    // Lengths get one factor for all axes. With voxelSize 0.5 on an object scaled (2, 2, 5), the
    // axis scales are 1, 1 and 2.5 and the mean is 1.5, so a radius of 3 becomes 2 grid units.
    float scale = (axisScale.x + axisScale.y + axisScale.z) / 3;

    VoxelCarve carve = worldShape;
    // The centre goes through the full inverse, not the mean scale, so it lands in the right place
    // under uneven scaling too. The 1 in the fourth component makes the translation count.
    carve.centre = Vec3(glm::inverse(gridToWorld) * glm::vec4(worldShape.centre, 1));
    // Grid axes in the world (unit length), then the shape's axes in the grid.
    glm::mat3 gridAxes(linear[0] / axisScale.x, linear[1] / axisScale.y, linear[2] / axisScale.z);
    // For unit axes at right angles the transpose is the inverse, so this turns the shape's axes
    // from world to grid. The scale was divided out first because the radius, box size and depth
    // carry it separately.
    carve.rotation = glm::transpose(gridAxes) * glm::mat3_cast(worldRotation);
    carve.radius = worldShape.radius / scale;
    carve.boxSize = worldShape.boxSize / scale;
    carve.depth = worldShape.depth / scale;
    return grid_.Carve(carve);
}

const std::vector<VoxelVolume*>& VoxelVolume::Active(World& world) {
    return world.System<VoxelVolumes>().volumes();
}

void VoxelVolume::OnEnable() {
    world().System<VoxelVolumes>().Add(this);
}

// The list holds raw pointers, so a volume has to leave it before it is destroyed.
void VoxelVolume::OnDisable() {
    world().System<VoxelVolumes>().Remove(this);
}

// The renderer reads the grid as it is, so the meshes are brought up to date every frame.
void VoxelVolume::Update() {
    grid_.UpdateMeshes();
}

void VoxelVolume::Describe(TypeBuilder<VoxelVolume>& t) {
    t.Field("voxelSize", &VoxelVolume::voxelSize).Field("color", &VoxelVolume::color);
}

// ---- VoxelModifier ---------------------------------------------------------------------------

void VoxelModifier::SetEulerAngles(Vec3 eulerDegrees) {
    eulerAngles_ = eulerDegrees;
}

void VoxelModifier::Carve(Vec3 worldPosition) {
    // Cleared before the input check, so a refused position leaves no reference and a count of 0
    // instead of the previous carve's results.
    reference_.Reset();
    lastCarveVolumeCount_ = 0;
    if (!Finite(worldPosition) || !Finite(eulerAngles_)) return;
    VoxelCarve shapeInWorld;
    shapeInWorld.shape = shape;
    shapeInWorld.mode = mode;
    shapeInWorld.centre = worldPosition;
    shapeInWorld.radius = radius;
    shapeInWorld.boxSize = boxSize;
    shapeInWorld.depth = depth;
    Quat rotation = EulerToQuat(eulerAngles_);
    // A copy: nothing here enables or disables volumes, but the list must not move under us.
    std::vector<VoxelVolume*> volumes = VoxelVolume::Active(world());
    for (VoxelVolume* volume : volumes) {
        if (!volume->isActiveAndEnabled() || !layerMask.Contains(volume->gameObject().layer()))
            continue;
        VoxelCarveResult result = volume->CarveWorld(shapeInWorld, rotation);
        // Volumes come in enable order, so the first one changed becomes the reference and later
        // ones only add to the count.
        lastCarveVolumeCount_ += result.changed;
        // Any change counts: a carve that only shaves the surface, with no snow sample strictly
        // inside the shape, has still reached the volume.
        if (result.changed && !reference_) reference_ = Ref<VoxelVolume>(volume);
    }
}

void VoxelModifier::Describe(TypeBuilder<VoxelModifier>& t) {
    t.Field("shape", &VoxelModifier::shape).Field("radius", &VoxelModifier::radius);
    t.Field("boxSize", &VoxelModifier::boxSize).Field("depth", &VoxelModifier::depth);
    t.Field("mode", &VoxelModifier::mode).Field("layerMask", &VoxelModifier::layerMask);
    t.Method("SetEulerAngles", &VoxelModifier::SetEulerAngles);
    t.Method("Carve", &VoxelModifier::Carve);
}

// ---- VoxelStoredShape ------------------------------------------------------------------------

bool VoxelStoredShape::Load() {
    // Cleared first so that error() speaks of this call alone. A missing volume returns early; the
    // other failures still run on to SetGrid.
    error_.clear();
    VoxelVolume* volume = GetComponent<VoxelVolume>();
    std::string where = gameObject().Path() + ": VoxelStoredShape";
    if (!volume) {
        error_ = where + ": needs a VoxelVolume on the same object";
        Log::Error(error_);
        return false;
    }
    // Stays empty unless a branch below succeeds, and is handed over either way, so a failed load
    // also clears what the volume held before.
    VoxelGrid grid;
    if (!filePath.empty()) {
        // The search for two dots covers the whole string, so a file name such as "a..b" is
        // refused as well.
        if (filePath.front() == '/' || filePath.find("..") != std::string::npos) {
            error_ =
                where + ".filePath: " + filePath + ": expected a path inside the assets folder";
        } else {
            VoxelFileResult file = ReadVoxelFile(AssetPath(filePath));
            if (file.Ok())
                grid = std::move(file.grid);
            else
                error_ = where + ".filePath: " + file.error;
        }
    } else {
        IslandRecipe recipe;
        recipe.footprintRadius = footprintRadius;
        recipe.height = height;
        recipe.noiseAmplitude = noiseAmplitude;
        // A seed of -1 would wrap to 4294967295, so it is clamped for the conversion. The recipe
        // then no longer shows the bad value, which is why the test below looks at the field
        // itself.
        recipe.noiseSeed = std::uint32_t(std::max(noiseSeed, 0));
        recipe.flatBottom = flatBottom;
        std::string invalid = noiseSeed < 0 ? std::string("noiseSeed must be 0 or more")
                                            : ValidateIslandRecipe(recipe);
        if (invalid.empty())
            grid = BuildIsland(recipe);
        else
            error_ = where + ": " + invalid;
    }
    if (!error_.empty()) Log::Error(error_);
    volume->SetGrid(std::move(grid));
    return error_.empty();
}

// The result can be dropped here because Load has already logged the reason and kept it in error_.
void VoxelStoredShape::Awake() {
    Load();
}

void VoxelStoredShape::Describe(TypeBuilder<VoxelStoredShape>& t) {
    t.Field("filePath", &VoxelStoredShape::filePath);
    t.Field("footprintRadius", &VoxelStoredShape::footprintRadius);
    t.Field("height", &VoxelStoredShape::height);
    t.Field("noiseAmplitude", &VoxelStoredShape::noiseAmplitude);
    t.Field("noiseSeed", &VoxelStoredShape::noiseSeed);
    t.Field("flatBottom", &VoxelStoredShape::flatBottom);
}

// ---- VoxelBorderRemoval ----------------------------------------------------------------------

VoxelVolume* VoxelBorderRemoval::Target() const {
    if (VoxelVolume* v = volume.Get()) return v;
    if (VoxelVolume* v = GetComponent<VoxelVolume>()) return v;
    // The children include this object, which was just found to have no volume, so the search goes
    // on to the real siblings. Without a parent there is nothing more to search.
    if (Transform* parent = transform().parent()) {
        for (Transform* sibling : parent->children())
            if (VoxelVolume* v = sibling->gameObject().GetComponent<VoxelVolume>()) return v;
    }
    return nullptr;
}

void VoxelBorderRemoval::Start() {
    VoxelVolume* target = Target();
    if (!target) {
        Log::Error(gameObject().Path() + ": VoxelBorderRemoval: no VoxelVolume to look after");
        return;
    }
    // The volume remembers the setting, so content loaded later keeps its empty border too.
    // Changing the layers field after this point has no effect, as it is read only here.
    target->KeepBorderEmpty(std::max(layers, 1));
}

void VoxelBorderRemoval::Describe(TypeBuilder<VoxelBorderRemoval>& t) {
    t.Field("volume", &VoxelBorderRemoval::volume).Field("layers", &VoxelBorderRemoval::layers);
}

void RegisterVoxelComponents(TypeRegistry& registry) {
    registry.Add<VoxelVolume>();
    registry.Add<VoxelModifier>();
    registry.Add<VoxelStoredShape>();
    registry.Add<VoxelBorderRemoval>();
}

}  // namespace floe
