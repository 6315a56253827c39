#include "engine/voxel/voxel_island.hpp"

#include <algorithm>
#include <cmath>

// Only arithmetic, floor and sqrt here (no sin or exp), so the same recipe gives the same samples
// on every platform and the baked file matches a build at run time.

namespace floe {
namespace {

constexpr int kMargin = 3;        // empty samples kept around the island (border and slack)
constexpr float kBottomY = 2.5f;  // the flat underside, between two sample rows

std::uint32_t Hash(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    std::uint32_t h =
        seed * 0x9E3779B9u ^ std::uint32_t(x) * 0x85EBCA6Bu ^ std::uint32_t(z) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// Smooth value noise in [-1, 1] with two octaves.
float Noise(float x, float z, std::uint32_t seed) {
    float total = 0, weight = 0, amplitude = 1;
    for (int octave = 0; octave < 2; ++octave) {
        float fx = std::floor(x), fz = std::floor(z);
        float tx = x - fx, tz = z - fz;
        tx = tx * tx * (3 - 2 * tx);
        tz = tz * tz * (3 - 2 * tz);
        auto ix = std::int32_t(fx), iz = std::int32_t(fz);
        auto corner = [&](int dx, int dz) {
            return float(Hash(ix + dx, iz + dz, seed + std::uint32_t(octave)) >> 8) /
                       float(1 << 23) -
                   1.0f;
        };
        float a = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * tx;
        float b = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * tx;
        total += amplitude * (a + (b - a) * tz);
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.03f;
        z *= 2.03f;
    }
    return total / weight;
}

}  // namespace

std::string ValidateIslandRecipe(const IslandRecipe& r) {
    auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(r.footprintRadius) || r.footprintRadius < 1 || r.footprintRadius > 500)
        return "footprintRadius must be a number in [1, 500]";
    if (!finite(r.height) || r.height < 1 || r.height > 500)
        return "height must be a number in [1, 500]";
    if (!finite(r.noiseAmplitude) || r.noiseAmplitude < 0 ||
        r.noiseAmplitude >= r.footprintRadius / 2)
        return "noiseAmplitude must be a number in [0, footprintRadius / 2)";
    return {};
}

VoxelGrid BuildIsland(const IslandRecipe& r) {
    if (!ValidateIslandRecipe(r).empty()) return {};
    const float radius = r.footprintRadius, height = r.height, amplitude = r.noiseAmplitude;
    int half = int(std::ceil(radius + amplitude)) + kMargin;
    float baseY = r.flatBottom ? kBottomY : kBottomY + height;  // the rim of a dome-bottomed island
    int ny = int(std::ceil(baseY + height + amplitude)) + kMargin + 1;
    glm::ivec3 counts(2 * half + 1, ny, 2 * half + 1);
    VoxelGrid grid(counts);
    if (grid.Empty()) return grid;

    const float feature = std::max(6.0f, radius / 2);
    const std::uint32_t seed = r.noiseSeed;
    const float centre = float(half);
    const float shell = std::min(radius, height);
    // The outline and the top only depend on x and z: work them out once per column.
    std::vector<float> outline(std::size_t(counts.x) * counts.z), top(outline.size());
    for (int z = 0; z < counts.z; ++z) {
        for (int x = 0; x < counts.x; ++x) {
            float nx = float(x) / feature, nz = float(z) / feature;
            std::size_t i = std::size_t(x) + std::size_t(counts.x) * z;
            outline[i] = radius + amplitude * Noise(nx, nz, seed);
            top[i] = baseY + height +
                     amplitude * Noise(nx * 1.5f + 17.0f, nz * 1.5f + 31.0f, seed ^ 0x5bd1e995u);
        }
    }
    grid.FillFromDistance([&](glm::vec3 p) {
        std::size_t i = std::size_t(p.x) + std::size_t(counts.x) * std::size_t(p.z);
        float dx = p.x - centre, dz = p.z - centre;
        float rho = std::sqrt(dx * dx + dz * dz);
        float d = std::max(rho - outline[i], p.y - top[i]);
        if (r.flatBottom) {
            d = std::max(d, kBottomY - p.y);
        } else {
            float below = std::min(p.y - baseY, 0.0f) / height;
            float across = rho / radius;
            d = std::max(d, (std::sqrt(across * across + below * below) - 1) * shell);
        }
        return d;
    });
    grid.ClearBorder();
    return grid;
}

}  // namespace floe
