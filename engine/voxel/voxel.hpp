#pragma once
// Voxel terrain: a chunked grid of one-byte density samples, marching-cubes mesh pieces per
// chunk, carving with simple shapes, procedural islands and a compact file format; then the scene
// components that place grids in the world (VoxelVolume), carve them (VoxelModifier), give them
// their first content (VoxelStoredShape) and keep their border empty (VoxelBorderRemoval).
//
// The grid part (up to "Scene components") is plain data and functions in grid units: one unit is
// the spacing between samples and sample (x, y, z) sits at position (x, y, z). It uses no scene
// types, so it can be tested and measured on its own.

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// ---- Density samples -------------------------------------------------------------------------

// A sample is a signed distance to the snow surface, negative inside snow, quantised to
// 1/kDensityStepsPerVoxel of a grid unit and clamped to +-kDensityLimit steps (about 4 units).
inline constexpr int kDensityStepsPerVoxel = 32;
inline constexpr int kDensityLimit = 127;
// Value of a sample that is plainly empty (outside snow, far from any surface).
inline constexpr std::int8_t kDensityEmpty = kDensityLimit;
// Value of a sample deep inside snow.
inline constexpr std::int8_t kDensitySolid = -kDensityLimit;

// Quantises a signed distance in grid units; keeps the sign exactly (a negative distance never
// becomes 0, and 0 counts as outside). NaN gives kDensityEmpty.
std::int8_t QuantiseDensity(float distanceVoxels);
// The distance in grid units that a sample stands for.
inline float DensityToVoxels(std::int8_t sample) {
    return float(sample) / kDensityStepsPerVoxel;
}

// ---- Mesh pieces -----------------------------------------------------------------------------

// Cells per chunk side; one mesh piece is built per chunk that holds some surface. Eight keeps a
// typical carve to about ten small pieces; renderers may batch neighbouring pieces.
inline constexpr int kVoxelChunkCells = 8;

// The triangles of one chunk. Vertices are welded within the piece; a vertex on a chunk face is
// repeated, bit for bit, in the neighbouring piece. Positions in grid units; normals are unit
// length, from the density gradient, pointing out of the snow. Triangle (a, b, c) has
// cross(b - a, c - a) pointing out of the snow.
struct VoxelMesh {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<std::uint16_t> indices;  // three entries per triangle
};

struct VoxelMeshPiece {
    glm::ivec3 chunk{0};  // chunk coordinates (chunk size kVoxelChunkCells cells)
    // Changes each time this piece's mesh is rebuilt; unique across all grids.
    std::uint64_t version = 0;
    glm::vec3 boundsMin{0}, boundsMax{0};  // box around the vertices, grid units
    VoxelMesh mesh;
};

// ---- Carving ---------------------------------------------------------------------------------

enum class VoxelShape : std::int32_t { Sphere = 0, Box = 1, RoundedBox = 2 };
enum class VoxelCarveMode : std::int32_t { Dig = 0, Add = 1 };

// One carve, in grid units. The shape sits at `centre`, turned by `rotation` (an orthonormal
// matrix whose columns are the shape's axes in the grid), and is swept `depth` units down its own
// -Y axis (a sphere becomes a capsule, a box grows downwards). Dig removes snow inside the swept
// shape, Add fills it. Non-finite values, a radius (sphere) or any box side <= 0 make the carve
// do nothing; a negative depth counts as 0; a rounded box's corner radius is clamped to
// [0, half its smallest side].
struct VoxelCarve {
    VoxelShape shape = VoxelShape::Sphere;
    VoxelCarveMode mode = VoxelCarveMode::Dig;
    glm::vec3 centre{0};
    glm::mat3 rotation{1.0f};
    float radius = 1;      // sphere radius, or the rounded box's corner radius
    glm::vec3 boxSize{1};  // full side lengths of the box shapes
    float depth = 0;
};

// Rotation matrix from Euler angles in degrees (x = pitch, y = yaw, z = roll), composed
// yaw * pitch * roll; positive yaw turns +Z towards +X.
glm::mat3 VoxelRotationFromEulerDegrees(glm::vec3 eulerDegrees);

struct VoxelCarveResult {
    bool hadSnowInside = false;  // some sample inside the shape was inside snow before the carve
    bool changed = false;        // at least one sample changed
    int chunksRebuilt = 0;       // mesh pieces rebuilt (0 when the meshes were out of date anyway)
};

// ---- The grid --------------------------------------------------------------------------------

class VoxelGrid {
  public:
    VoxelGrid() = default;
    // A grid of sampleCounts samples per axis (each 2..kMaxSamplesPerAxis), all set to `fill`.
    // Sizes out of range give an empty grid (SampleCounts() == 0).
    explicit VoxelGrid(glm::ivec3 sampleCounts, std::int8_t fill = kDensityEmpty);

    static constexpr int kMaxSamplesPerAxis = 2048;
    static constexpr std::size_t kMaxSamples = std::size_t(1) << 28;

    bool Empty() const { return sampleCount_ == 0; }
    glm::ivec3 SampleCounts() const { return counts_; }
    glm::ivec3 ChunkCounts() const { return chunkCounts_; }
    std::size_t SampleCount() const { return sampleCount_; }
    // Index of sample (x, y, z) in Samples(): x fastest, then y, then z.
    std::size_t IndexOf(int x, int y, int z) const {
        return std::size_t(x) +
               std::size_t(counts_.x) * (std::size_t(y) + std::size_t(counts_.y) * std::size_t(z));
    }
    bool Contains(glm::ivec3 p) const {
        return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < counts_.x && p.y < counts_.y &&
               p.z < counts_.z;
    }
    // Sample at p; outside the grid reads as kDensityEmpty.
    std::int8_t Sample(glm::ivec3 p) const {
        return Contains(p) ? samples_[IndexOf(p.x, p.y, p.z)] : kDensityEmpty;
    }
    std::span<const std::int8_t> Samples() const { return {samples_.data(), sampleCount_}; }

    // Bulk edits. They leave the meshes out of date until UpdateMeshes() or RebuildAllMeshes().
    void SetSample(glm::ivec3 p, std::int8_t value);
    // Replaces every sample; `samples` must hold SampleCount() values (otherwise nothing changes
    // and false is returned).
    bool AssignSamples(std::span<const std::int8_t> samples);
    // Fills every sample from a signed distance function of the sample position (grid units).
    template <class DistanceFn>
    void FillFromDistance(DistanceFn&& distanceVoxels) {
        for (int z = 0; z < counts_.z; ++z)
            for (int y = 0; y < counts_.y; ++y)
                for (int x = 0; x < counts_.x; ++x)
                    samples_[IndexOf(x, y, z)] =
                        QuantiseDensity(float(distanceVoxels(glm::vec3(x, y, z))));
        AfterBulkEdit();
    }

    // Border removal: makes the outermost `layers` of samples empty, so that every surface inside
    // is closed (meshes go out of date only if a sample changed). With keep set, later edits (Add
    // carves, bulk edits) never fill the border again.
    void ClearBorder(int layers = 1);
    void SetKeepBorderEmpty(bool keep, int layers = 1);
    bool KeepBorderEmpty() const { return keepBorderLayers_ > 0; }

    // Carves and, unless the meshes are out of date, rebuilds exactly the pieces whose triangles
    // the edit can change, before returning. Bad or far-away carves change nothing.
    VoxelCarveResult Carve(const VoxelCarve& carve);
    // Carves without touching the meshes (they are then out of date).
    VoxelCarveResult CarveSamplesOnly(const VoxelCarve& carve);

    // Meshes. Pieces() lists one piece per chunk that holds triangles (in no fixed order; the list
    // may be reordered by a carve, so keep chunk coordinates, not indices or pointers).
    bool MeshesOutOfDate() const { return meshesOutOfDate_; }
    void UpdateMeshes() {
        if (meshesOutOfDate_) RebuildAllMeshes();
    }
    // Full extraction of every chunk, on `threadCount` threads (1 = the calling thread only).
    void RebuildAllMeshes(int threadCount = 1);
    const std::vector<VoxelMeshPiece>& Pieces() const { return pieces_; }
    // Sum of the pieces' index list lengths (three per triangle).
    std::size_t TriangleIndexCount() const;
    // The piece of a chunk, or nullptr when it has no triangles.
    const VoxelMeshPiece* PieceOfChunk(glm::ivec3 chunk) const;

    // Memory held for the field (samples plus per-chunk bookkeeping), in bytes.
    std::size_t FieldBytes() const;
    // Memory held by the meshes' vertices and indices, in bytes.
    std::size_t MeshBytes() const;

  private:
    struct CarveBox;
    struct RowEdit;
    int ChunkIndex(glm::ivec3 chunk) const {
        return chunk.x + chunkCounts_.x * (chunk.y + chunkCounts_.y * chunk.z);
    }
    void AfterBulkEdit();
    VoxelCarveResult EditSamples(const VoxelCarve& carve, CarveBox& box);
    void RemeshTouchedChunks(const CarveBox& box, VoxelCarveResult& result);
    void StorePiece(int chunkIndex, glm::ivec3 chunk, VoxelMesh&& mesh);
    bool ApplyBorder(glm::ivec3 lo, glm::ivec3 hi);

    glm::ivec3 counts_{0};
    glm::ivec3 chunkCounts_{0};
    std::size_t sampleCount_ = 0;
    std::vector<std::int8_t> samples_;      // sampleCount_ values plus padding for wide reads
    std::vector<std::int32_t> chunkPiece_;  // per chunk: index in pieces_, or -1
    std::vector<VoxelMeshPiece> pieces_;
    std::vector<std::uint64_t> changedBits_;  // scratch of Carve: which samples of the box changed
    int keepBorderLayers_ = 0;
    bool meshesOutOfDate_ = true;
};

// Builds the mesh of one chunk from the grid's current samples (no state is kept). Used by the
// grid; also handy for checks that compare against a fresh extraction.
VoxelMesh ExtractChunkMesh(const VoxelGrid& grid, glm::ivec3 chunk);

// ---- Procedural islands ----------------------------------------------------------------------

// An island: a rounded outline of `footprintRadius` around the grid's vertical axis, a top
// `height` above its bottom, both pushed in and out by smooth noise of `noiseAmplitude` (seeded
// by `noiseSeed`). With flatBottom the underside is a flat plane; otherwise a dome as deep as the
// island is high. All lengths in grid units.
struct IslandRecipe {
    float footprintRadius = 24;
    float height = 8;
    float noiseAmplitude = 2;
    std::uint32_t noiseSeed = 1;
    bool flatBottom = true;
};

// Checks a recipe: finite values, radius and height in [1, 500], amplitude in [0, radius / 2).
// Returns an empty string when it is fine, or what is wrong.
std::string ValidateIslandRecipe(const IslandRecipe& recipe);
// Builds the island in a grid just big enough for it, with an empty border. A recipe that fails
// validation gives an empty grid.
VoxelGrid BuildIsland(const IslandRecipe& recipe);

// ---- File format -----------------------------------------------------------------------------

// Encodes the samples as a little-endian binary file: a 24-byte header (magic "FVOX", version,
// quantisation, sample counts, payload size), a run-length payload and a checksum.
std::vector<std::uint8_t> EncodeVoxelFile(const VoxelGrid& grid);

struct VoxelFileResult {
    VoxelGrid grid;     // empty on failure
    std::string error;  // empty on success; otherwise names the file and what is wrong
    bool Ok() const { return error.empty(); }
};
// Decodes a file's bytes; `fileName` is only used in error messages.
VoxelFileResult DecodeVoxelFile(std::span<const std::uint8_t> bytes, std::string_view fileName);
VoxelFileResult ReadVoxelFile(const std::string& path);
// Writes the file; returns an empty string, or the error naming the file.
std::string WriteVoxelFile(const VoxelGrid& grid, const std::string& path);

// ---- Scene components ------------------------------------------------------------------------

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
