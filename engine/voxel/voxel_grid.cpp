#include "engine/voxel/voxel.hpp"
#include "engine/voxel/voxel_mesher.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace floe {

using voxel_detail::ChunkReach;
using voxel_detail::ChunkSigns;

namespace {

constexpr int kReadPadding = 16;             // wide sign reads may run past the last sample
constexpr std::int8_t kBorderValue = kDensityStepsPerVoxel;  // one voxel outside
// Farthest a shape reaches: past this distance a quantised edit equals the clamp.
constexpr float kBandVoxels = float(kDensityLimit) / kDensityStepsPerVoxel + 0.05f;
// Larger carves skip the per-sample change record and rebuild every chunk they touch.
constexpr std::size_t kMaxTrackedBoxSamples = std::size_t(1) << 22;

inline std::int8_t QuantiseFast(float distanceVoxels) {
  float steps = distanceVoxels * float(kDensityStepsPerVoxel);
  if (steps >= float(kDensityLimit)) return kDensityLimit;
  if (steps <= -float(kDensityLimit)) return -kDensityLimit;
  if (steps < 0) {
    int q = int(steps - 0.5f);
    return std::int8_t(q < 0 ? q : -1);
  }
  return std::int8_t(int(steps + 0.5f));
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(glm::vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// Signed distance of a shape in its own frame, after the downward sweep.
struct ShapeDistance {
  VoxelShape shape;
  float radius;
  glm::vec3 half;
  float corner;
  float depth;

  float operator()(glm::vec3 p) const {
    p.y -= std::clamp(p.y, -depth, 0.0f);
    switch (shape) {
      case VoxelShape::Sphere: return glm::length(p) - radius;
      case VoxelShape::Box: {
        glm::vec3 q = glm::abs(p) - half;
        return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
      }
      case VoxelShape::RoundedBox: {
        glm::vec3 q = glm::abs(p) - (half - corner);
        return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f) - corner;
      }
    }
    return std::numeric_limits<float>::infinity();
  }
};

bool BoxesOverlap(glm::ivec3 aLo, glm::ivec3 aHi, glm::ivec3 bLo, glm::ivec3 bHi) {
  return aLo.x <= bHi.x && bLo.x <= aHi.x && aLo.y <= bHi.y && bLo.y <= aHi.y && aLo.z <= bHi.z && bLo.z <= aHi.z;
}

}  // namespace

std::int8_t QuantiseDensity(float distanceVoxels) {
  if (std::isnan(distanceVoxels)) return kDensityEmpty;
  return QuantiseFast(distanceVoxels);
}

glm::mat3 VoxelRotationFromEulerDegrees(glm::vec3 eulerDegrees) {
  glm::vec3 r = glm::radians(eulerDegrees);
  float cx = std::cos(r.x), sx = std::sin(r.x);
  float cy = std::cos(r.y), sy = std::sin(r.y);
  float cz = std::cos(r.z), sz = std::sin(r.z);
  // Column-major: columns are the images of the X, Y, Z axes.
  glm::mat3 yaw(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
  glm::mat3 pitch(1, 0, 0, 0, cx, sx, 0, -sx, cx);
  glm::mat3 roll(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
  return yaw * pitch * roll;
}

// ---- Grid basics -----------------------------------------------------------------------------

VoxelGrid::VoxelGrid(glm::ivec3 sampleCounts, std::int8_t fill) {
  if (glm::any(glm::lessThan(sampleCounts, glm::ivec3(2))) ||
      glm::any(glm::greaterThan(sampleCounts, glm::ivec3(kMaxSamplesPerAxis))))
    return;
  std::size_t total = std::size_t(sampleCounts.x) * std::size_t(sampleCounts.y) * std::size_t(sampleCounts.z);
  if (total > kMaxSamples) return;
  counts_ = sampleCounts;
  sampleCount_ = total;
  chunkCounts_ = (counts_ - 1 + kVoxelChunkCells - 1) / kVoxelChunkCells;
  samples_.assign(total + kReadPadding, fill);
  chunkPiece_.assign(std::size_t(chunkCounts_.x) * chunkCounts_.y * chunkCounts_.z, -1);
}

void VoxelGrid::AfterBulkEdit() {
  if (keepBorderLayers_ > 0) ApplyBorder(glm::ivec3(0), counts_ - 1);
  meshesOutOfDate_ = true;
}

void VoxelGrid::SetSample(glm::ivec3 p, std::int8_t value) {
  if (!Contains(p)) return;
  samples_[IndexOf(p.x, p.y, p.z)] = value;
  if (keepBorderLayers_ > 0) ApplyBorder(p, p);
  meshesOutOfDate_ = true;
}

bool VoxelGrid::AssignSamples(std::span<const std::int8_t> samples) {
  if (samples.size() != sampleCount_) return false;
  std::copy(samples.begin(), samples.end(), samples_.begin());
  AfterBulkEdit();
  return true;
}

// Raises the border samples inside [lo, hi] to at least kBorderValue; true if any changed.
bool VoxelGrid::ApplyBorder(glm::ivec3 lo, glm::ivec3 hi) {
  bool changed = false;
  int layers = std::max(keepBorderLayers_, 1);
  for (int z = lo.z; z <= hi.z; ++z) {
    bool zBorder = z < layers || z >= counts_.z - layers;
    for (int y = lo.y; y <= hi.y; ++y) {
      bool yzBorder = zBorder || y < layers || y >= counts_.y - layers;
      std::int8_t* row = samples_.data() + IndexOf(0, y, z);
      for (int x = lo.x; x <= hi.x; ++x) {
        if (yzBorder || x < layers || x >= counts_.x - layers) {
          if (row[x] < kBorderValue) {
            row[x] = kBorderValue;
            changed = true;
          }
        } else {
          x = std::max(x, counts_.x - layers - 1);  // jump over the inner run
        }
      }
    }
  }
  return changed;
}

void VoxelGrid::ClearBorder(int layers) {
  if (Empty() || layers <= 0) return;
  int saved = keepBorderLayers_;
  keepBorderLayers_ = layers;
  if (ApplyBorder(glm::ivec3(0), counts_ - 1)) meshesOutOfDate_ = true;
  keepBorderLayers_ = saved;
}

void VoxelGrid::SetKeepBorderEmpty(bool keep, int layers) {
  keepBorderLayers_ = keep ? std::max(layers, 1) : 0;
  if (keep) ClearBorder(keepBorderLayers_);
}

std::size_t VoxelGrid::TriangleIndexCount() const {
  std::size_t total = 0;
  for (const VoxelMeshPiece& piece : pieces_) total += piece.mesh.indices.size();
  return total;
}

const VoxelMeshPiece* VoxelGrid::PieceOfChunk(glm::ivec3 chunk) const {
  if (glm::any(glm::lessThan(chunk, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(chunk, chunkCounts_))) return nullptr;
  int index = chunkPiece_[std::size_t(ChunkIndex(chunk))];
  return index < 0 ? nullptr : &pieces_[std::size_t(index)];
}

std::size_t VoxelGrid::FieldBytes() const {
  return samples_.capacity() * sizeof(std::int8_t) + chunkPiece_.capacity() * sizeof(std::int32_t) + sizeof(*this);
}

std::size_t VoxelGrid::MeshBytes() const {
  std::size_t total = 0;
  for (const VoxelMeshPiece& piece : pieces_) {
    total += piece.mesh.positions.size() * sizeof(glm::vec3) + piece.mesh.normals.size() * sizeof(glm::vec3) +
             piece.mesh.indices.size() * sizeof(std::uint16_t);
  }
  return total;
}

// ---- Meshes ----------------------------------------------------------------------------------

void VoxelGrid::StorePiece(int chunkIndex, glm::ivec3 chunk, VoxelMesh&& mesh) {
  std::int32_t& slot = chunkPiece_[std::size_t(chunkIndex)];
  if (mesh.indices.empty()) {
    if (slot >= 0) {
      // Swap-remove; the moved piece's chunk now points at its new place.
      std::size_t last = pieces_.size() - 1;
      if (std::size_t(slot) != last) {
        pieces_[std::size_t(slot)] = std::move(pieces_[last]);
        chunkPiece_[std::size_t(ChunkIndex(pieces_[std::size_t(slot)].chunk))] = slot;
      }
      pieces_.pop_back();
      slot = -1;
    }
    return;
  }
  if (slot < 0) {
    slot = std::int32_t(pieces_.size());
    pieces_.emplace_back();
    pieces_.back().chunk = chunk;
  }
  VoxelMeshPiece& piece = pieces_[std::size_t(slot)];
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  for (const glm::vec3& p : mesh.positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  piece.boundsMin = lo;
  piece.boundsMax = hi;
  piece.mesh = std::move(mesh);  // the whole mesh changes in one step
  piece.version = nextVersion_++;
}

namespace {
VoxelMesh CopyExact(const VoxelMesh& scratch) {
  VoxelMesh mesh;
  mesh.positions.assign(scratch.positions.begin(), scratch.positions.end());
  mesh.normals.assign(scratch.normals.begin(), scratch.normals.end());
  mesh.indices.assign(scratch.indices.begin(), scratch.indices.end());
  return mesh;
}

VoxelMesh& MeshScratch() {
  thread_local VoxelMesh scratch;
  return scratch;
}
}  // namespace

void VoxelGrid::RebuildAllMeshes(int threadCount) {
  meshesOutOfDate_ = false;
  if (Empty()) return;
  int chunkTotal = chunkCounts_.x * chunkCounts_.y * chunkCounts_.z;
  std::vector<VoxelMesh> built(static_cast<std::size_t>(chunkTotal));
  auto work = [&](int first, int step) {
    ChunkSigns signs;
    VoxelMesh& scratch = MeshScratch();
    for (int i = first; i < chunkTotal; i += step) {
      glm::ivec3 chunk(i % chunkCounts_.x, (i / chunkCounts_.x) % chunkCounts_.y, i / (chunkCounts_.x * chunkCounts_.y));
      voxel_detail::BuildChunkSigns(*this, chunk, signs);
      if (!signs.mixed) continue;
      voxel_detail::MeshChunk(*this, signs, scratch);
      built[std::size_t(i)] = CopyExact(scratch);
    }
  };
#if defined(__EMSCRIPTEN__)
  threadCount = 1;
#endif
  threadCount = std::clamp(threadCount, 1, 64);
  if (threadCount == 1) {
    work(0, 1);
  } else {
    std::vector<std::thread> threads;
    for (int t = 1; t < threadCount; ++t) threads.emplace_back(work, t, threadCount);
    work(0, threadCount);
    for (std::thread& t : threads) t.join();
  }
  pieces_.clear();
  std::fill(chunkPiece_.begin(), chunkPiece_.end(), -1);
  for (int i = 0; i < chunkTotal; ++i) {
    if (built[std::size_t(i)].indices.empty()) continue;
    glm::ivec3 chunk(i % chunkCounts_.x, (i / chunkCounts_.x) % chunkCounts_.y, i / (chunkCounts_.x * chunkCounts_.y));
    StorePiece(i, chunk, std::move(built[std::size_t(i)]));
  }
}

VoxelMesh ExtractChunkMesh(const VoxelGrid& grid, glm::ivec3 chunk) {
  VoxelMesh mesh;
  glm::ivec3 counts = grid.ChunkCounts();
  if (glm::any(glm::lessThan(chunk, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(chunk, counts))) return mesh;
  ChunkSigns signs;
  voxel_detail::BuildChunkSigns(grid, chunk, signs);
  voxel_detail::MeshChunk(grid, signs, mesh);
  return mesh;
}

// ---- Carving ---------------------------------------------------------------------------------

struct VoxelGrid::CarveBox {
  glm::ivec3 lo{0}, hi{-1};  // samples the shape can change (inclusive)
  bool tracked = false;      // changedBits_ holds which samples changed
  int wordsPerRow = 0;
  glm::ivec3 changedLo{std::numeric_limits<int>::max()}, changedHi{std::numeric_limits<int>::min()};
  glm::ivec3 flippedLo{std::numeric_limits<int>::max()}, flippedHi{std::numeric_limits<int>::min()};
  bool AnyChanged() const { return changedLo.x <= changedHi.x; }
};

VoxelCarveResult VoxelGrid::EditSamples(const VoxelCarve& carve, CarveBox& box) {
  VoxelCarveResult result;
  if (Empty()) return result;
  if (!Finite(carve.centre) || !Finite(carve.boxSize) || !Finite(carve.radius) || !Finite(carve.depth)) return result;
  for (int c = 0; c < 3; ++c)
    if (!Finite(carve.rotation[c])) return result;

  ShapeDistance distance{carve.shape, carve.radius, carve.boxSize * 0.5f, 0.0f, std::max(carve.depth, 0.0f)};
  glm::vec3 extent;
  switch (carve.shape) {
    case VoxelShape::Sphere:
      if (!(carve.radius > 0)) return result;
      extent = glm::vec3(carve.radius);
      break;
    case VoxelShape::Box:
    case VoxelShape::RoundedBox:
      if (!(carve.boxSize.x > 0 && carve.boxSize.y > 0 && carve.boxSize.z > 0)) return result;
      extent = distance.half;
      if (carve.shape == VoxelShape::RoundedBox)
        distance.corner = std::clamp(carve.radius, 0.0f, std::min(distance.half.x, std::min(distance.half.y, distance.half.z)));
      break;
    default:
      return result;
  }
  // The swept shape's bounds in its own frame, widened by the band, then turned into the grid.
  glm::vec3 localLo = -extent - kBandVoxels, localHi = extent + kBandVoxels;
  localLo.y -= distance.depth;
  glm::vec3 gridLo(std::numeric_limits<float>::max()), gridHi(std::numeric_limits<float>::lowest());
  for (int corner = 0; corner < 8; ++corner) {
    glm::vec3 p((corner & 1) ? localHi.x : localLo.x, (corner & 2) ? localHi.y : localLo.y, (corner & 4) ? localHi.z : localLo.z);
    glm::vec3 g = carve.centre + carve.rotation * p;
    gridLo = glm::min(gridLo, g);
    gridHi = glm::max(gridHi, g);
  }
  if (!Finite(gridLo) || !Finite(gridHi)) return result;
  glm::vec3 maxIndex = glm::vec3(counts_ - 1);
  // Clamp in float first: far-away values must not overflow the integer conversion.
  gridLo = glm::clamp(glm::ceil(gridLo), glm::vec3(0), maxIndex + 1.0f);
  gridHi = glm::clamp(glm::floor(gridHi), glm::vec3(-1), maxIndex);
  box.lo = glm::ivec3(gridLo);
  box.hi = glm::ivec3(gridHi);
  if (glm::any(glm::greaterThan(box.lo, box.hi))) return result;

  glm::ivec3 size = box.hi - box.lo + 1;
  std::size_t boxSamples = std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z);
  box.tracked = boxSamples <= kMaxTrackedBoxSamples;
  if (box.tracked) {
    box.wordsPerRow = (size.x + 63) / 64;
    changedBits_.assign(std::size_t(box.wordsPerRow) * std::size_t(size.y) * std::size_t(size.z), 0);
  }

  const bool dig = carve.mode != VoxelCarveMode::Add;
  // Inverse rotation: grid offsets into the shape's frame.
  const glm::mat3 toShape = glm::transpose(carve.rotation);
  const glm::vec3 stepX = toShape[0];
  const bool sphereRows = carve.shape == VoxelShape::Sphere && distance.depth == 0;
  const float reach2 = (carve.radius + kBandVoxels) * (carve.radius + kBandVoxels);

  for (int z = box.lo.z; z <= box.hi.z; ++z) {
    for (int y = box.lo.y; y <= box.hi.y; ++y) {
      int x0 = box.lo.x, x1 = box.hi.x;
      if (sphereRows) {
        // Only the part of the row within reach of the sphere.
        float dy = float(y) - carve.centre.y, dz = float(z) - carve.centre.z;
        float rest = reach2 - dy * dy - dz * dz;
        if (rest < 0) continue;
        float half = std::sqrt(rest);
        x0 = int(std::clamp(std::ceil(carve.centre.x - half), float(x0), float(x1 + 1)));
        x1 = int(std::clamp(std::floor(carve.centre.x + half), float(x0 - 1), float(x1)));
      }
      if (x0 > x1) continue;
      std::int8_t* row = samples_.data() + IndexOf(0, y, z);
      std::uint64_t* bits = box.tracked ? changedBits_.data() + std::size_t(box.wordsPerRow) * (std::size_t(y - box.lo.y) + std::size_t(size.y) * std::size_t(z - box.lo.z)) : nullptr;
      glm::vec3 p = toShape * (glm::vec3(float(x0), float(y), float(z)) - carve.centre);
      bool rowChanged = false;
      for (int x = x0; x <= x1; ++x, p += stepX) {
        float d = distance(p);
        std::int8_t old = row[x];
        if (d < 0 && old < 0) result.hadSnowInside = true;
        std::int8_t value = dig ? std::max(old, QuantiseFast(-d)) : std::min(old, QuantiseFast(d));
        if (value == old) continue;
        row[x] = value;
        rowChanged = true;
        if (bits) bits[(x - box.lo.x) >> 6] |= std::uint64_t(1) << ((x - box.lo.x) & 63);
        if ((old < 0) != (value < 0)) {
          box.flippedLo = glm::min(box.flippedLo, glm::ivec3(x, y, z));
          box.flippedHi = glm::max(box.flippedHi, glm::ivec3(x, y, z));
        }
        box.changedLo.x = std::min(box.changedLo.x, x);
        box.changedHi.x = std::max(box.changedHi.x, x);
      }
      if (rowChanged) {
        box.changedLo.y = std::min(box.changedLo.y, y);
        box.changedHi.y = std::max(box.changedHi.y, y);
        box.changedLo.z = std::min(box.changedLo.z, z);
        box.changedHi.z = std::max(box.changedHi.z, z);
      }
    }
  }
  if (!dig && keepBorderLayers_ > 0 && box.AnyChanged()) {
    // Fills never reach the kept border. Treat the whole box as possibly changed there.
    ApplyBorder(box.lo, box.hi);
  }
  result.changed = box.AnyChanged();
  return result;
}

void VoxelGrid::RemeshTouchedChunks(const CarveBox& box, VoxelCarveResult& result) {
  // A chunk's triangles read its samples and a one-sample ring around them (gradients), so any
  // chunk whose ring meets a changed sample is a candidate.
  // Chunk c spans samples [16c - 1, 16c + 17] with its ring.
  glm::ivec3 first, last;
  for (int c = 0; c < 3; ++c) {
    int low = box.changedLo[c] - kVoxelChunkCells - 1;
    first[c] = std::max(low > 0 ? (low + kVoxelChunkCells - 1) / kVoxelChunkCells : 0, 0);
    last[c] = std::min((box.changedHi[c] + 1) / kVoxelChunkCells, chunkCounts_[c] - 1);
  }

  ChunkSigns signs;
  ChunkReach reach;
  VoxelMesh& scratch = MeshScratch();
  glm::ivec3 size = box.hi - box.lo + 1;
  for (int cz = first.z; cz <= last.z; ++cz) {
    for (int cy = first.y; cy <= last.y; ++cy) {
      for (int cx = first.x; cx <= last.x; ++cx) {
        glm::ivec3 chunk(cx, cy, cz);
        int index = ChunkIndex(chunk);
        voxel_detail::BuildChunkSigns(*this, chunk, signs);
        bool hadPiece = chunkPiece_[std::size_t(index)] >= 0;
        if (!signs.mixed && !hadPiece) continue;
        glm::ivec3 lo = signs.origin, hi = signs.origin + signs.cells;
        bool rebuild = !box.tracked || BoxesOverlap(box.flippedLo, box.flippedHi, lo, hi);
        if (!rebuild) {
          // Signs are unchanged here; rebuild only if a changed sample shapes a vertex.
          voxel_detail::BuildChunkReach(signs, reach);
          int ringWidth = signs.cells.x + 3;
          int offset = lo.x - 1 - box.lo.x;
          for (int rz = 0; rz < signs.cells.z + 3 && !rebuild; ++rz) {
            int gz = lo.z - 1 + rz;
            if (gz < box.lo.z || gz > box.hi.z) continue;
            for (int ry = 0; ry < signs.cells.y + 3; ++ry) {
              int gy = lo.y - 1 + ry;
              if (gy < box.lo.y || gy > box.hi.y || !reach.rows[rz][ry]) continue;
              const std::uint64_t* bits = changedBits_.data() + std::size_t(box.wordsPerRow) * (std::size_t(gy - box.lo.y) + std::size_t(size.y) * std::size_t(gz - box.lo.z));
              auto word = [&](int w) -> std::uint64_t { return (w >= 0 && w < box.wordsPerRow) ? bits[w] : 0; };
              int w = offset >= 0 ? offset / 64 : -((63 - offset) / 64);
              int b = offset - w * 64;
              std::uint64_t changed = word(w) >> b;
              if (b) changed |= word(w + 1) << (64 - b);
              changed &= (std::uint64_t(1) << ringWidth) - 1;
              if (changed & reach.rows[rz][ry]) {
                rebuild = true;
                break;
              }
            }
          }
        }
        if (!rebuild) continue;
        voxel_detail::MeshChunk(*this, signs, scratch);
        StorePiece(index, chunk, CopyExact(scratch));
        ++result.chunksRebuilt;
      }
    }
  }
}

VoxelCarveResult VoxelGrid::CarveSamplesOnly(const VoxelCarve& carve) {
  CarveBox box;
  VoxelCarveResult result = EditSamples(carve, box);
  if (result.changed) meshesOutOfDate_ = true;
  return result;
}

VoxelCarveResult VoxelGrid::Carve(const VoxelCarve& carve) {
  if (meshesOutOfDate_) return CarveSamplesOnly(carve);
  CarveBox box;
  VoxelCarveResult result = EditSamples(carve, box);
  if (!result.changed) return result;
  RemeshTouchedChunks(box, result);
  return result;
}

}  // namespace floe
