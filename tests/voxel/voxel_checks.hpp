#pragma once
// Helpers shared by the voxel tests: whole-surface checks over every mesh piece of a grid.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/voxel/voxel_mesher.hpp"

namespace floe::voxel_test {

// Every piece's triangles in one list, vertices merged across pieces by exact position (a vertex
// on a chunk face must come out bit for bit the same in both pieces, or a crack shows).
struct WholeSurface {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
};

inline WholeSurface Merge(const VoxelGrid& grid) {
    WholeSurface s;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint32_t> ids;
    auto bits = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        std::vector<std::uint32_t> local(piece.mesh.positions.size());
        for (std::size_t i = 0; i < local.size(); ++i) {
            glm::vec3 p = piece.mesh.positions[i];
            auto [it, fresh] = ids.try_emplace({bits(p.x), bits(p.y), bits(p.z)},
                                               std::uint32_t(s.positions.size()));
            if (fresh) s.positions.push_back(p);
            local[i] = it->second;
        }
        for (std::uint16_t index : piece.mesh.indices) s.indices.push_back(local[index]);
    }
    return s;
}

// Empty when the surface is a closed, consistently wound manifold: every edge is used by exactly
// two triangles, once in each direction, and no triangle repeats a vertex.
inline std::string ClosedSurfaceProblem(const WholeSurface& s) {
    std::unordered_map<std::uint64_t, int> directed;
    for (std::size_t t = 0; t < s.indices.size(); t += 3) {
        std::uint32_t v[3] = {s.indices[t], s.indices[t + 1], s.indices[t + 2]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2])
            return "triangle " + std::to_string(t / 3) + " repeats a vertex";
        for (int k = 0; k < 3; ++k) ++directed[(std::uint64_t(v[k]) << 32) | v[(k + 1) % 3]];
    }
    for (auto [key, count] : directed) {
        std::uint64_t reverse = (key << 32) | (key >> 32);
        auto it = directed.find(reverse);
        int back = it == directed.end() ? 0 : it->second;
        if (count != 1 || back != 1) {
            glm::vec3 a = s.positions[key >> 32], b = s.positions[key & 0xffffffffu];
            return "edge (" + std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                   std::to_string(a.z) + ")-(" + std::to_string(b.x) + "," + std::to_string(b.y) +
                   "," + std::to_string(b.z) + ") used " + std::to_string(count) +
                   " times one way and " + std::to_string(back) + " the other";
        }
    }
    return {};
}

inline std::string ClosedSurfaceProblem(const VoxelGrid& grid) {
    return ClosedSurfaceProblem(Merge(grid));
}

// Volume enclosed by the surface (divergence theorem); positive when triangles face outwards.
inline double EnclosedVolume(const VoxelGrid& grid) {
    double total = 0;
    for (const VoxelMeshPiece& piece : grid.Pieces()) {
        const auto& p = piece.mesh.positions;
        const auto& idx = piece.mesh.indices;
        for (std::size_t t = 0; t < idx.size(); t += 3) {
            glm::dvec3 a = p[idx[t]], b = p[idx[t + 1]], c = p[idx[t + 2]];
            total += glm::dot(a, glm::cross(b, c)) / 6.0;
        }
    }
    return total;
}

// The meshes of every chunk as a fresh full extraction would build them must equal the grid's
// current pieces. Returns the first chunk that differs, described, or an empty string.
inline std::string DifferenceFromFreshExtraction(const VoxelGrid& grid) {
    glm::ivec3 n = grid.ChunkCounts();
    for (int z = 0; z < n.z; ++z)
        for (int y = 0; y < n.y; ++y)
            for (int x = 0; x < n.x; ++x) {
                VoxelMesh fresh = ExtractChunkMesh(grid, {x, y, z});
                const VoxelMeshPiece* piece = grid.PieceOfChunk({x, y, z});
                std::string where = "chunk " + std::to_string(x) + "," + std::to_string(y) + "," +
                                    std::to_string(z);
                if (!piece) {
                    if (!fresh.indices.empty())
                        return where + " has no piece but should have triangles";
                    continue;
                }
                if (piece->mesh.indices != fresh.indices ||
                    piece->mesh.positions != fresh.positions ||
                    piece->mesh.normals != fresh.normals)
                    return where + " differs from a fresh extraction";
            }
    return {};
}

// A grid filled from a distance function, meshes built.
template <class Fn>
VoxelGrid GridFrom(glm::ivec3 counts, Fn&& distance) {
    VoxelGrid grid(counts);
    grid.FillFromDistance(distance);
    grid.RebuildAllMeshes();
    return grid;
}

inline float SphereDistance(glm::vec3 p, glm::vec3 centre, float radius) {
    return glm::length(p - centre) - radius;
}

}  // namespace floe::voxel_test
