#pragma once
// The voxel grid: a chunked grid of one-byte density samples, marching-cubes mesh pieces per
// chunk and carving with simple shapes. Plain data and functions in grid units: one unit is the
// spacing between samples and sample (x, y, z) sits at position (x, y, z). GLM and the standard
// library only; the scene components that place grids in the world are in voxel_components.hpp.

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace floe {

namespace voxel_detail {
struct ChunkSigns;
}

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
    void RemeshChunkIfTouched(const CarveBox& box, glm::ivec3 chunk, VoxelCarveResult& result);
    bool ChangeShapesVertices(const CarveBox& box, const voxel_detail::ChunkSigns& signs) const;
    std::uint64_t ChangedBits(const CarveBox& box, int x0, int width, int y, int z) const;
    // `boundsMin` and `boundsMax`: the box around the mesh's vertices.
    void StorePiece(int chunkIndex, glm::ivec3 chunk, VoxelMesh&& mesh, glm::vec3 boundsMin,
                    glm::vec3 boundsMax);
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

}  // namespace floe
