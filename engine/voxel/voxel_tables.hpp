#pragma once
// Marching-cubes case tables, built once at start-up from the cube's geometry.
//
// Cube corners and edges (corner c has x = c & 1, y = (c >> 1) & 1, z = (c >> 2) & 1):
//
//          6 -------- 7          edge e = axis * 4 + k joins the two corners that differ only
//         /|         /|          along `axis`; k holds the other two coordinates:
//        / |        / |            axis x: k = y + 2z   (edge 0 = corners 0-1)
//       4 -------- 5  |            axis y: k = x + 2z   (edge 4 = corners 0-2)
//       |  2 ------|- 3            axis z: k = x + 2y   (edge 8 = corners 0-4)
//   y   | /        | /
//   | z |/         |/
//   |/  0 -------- 1
//   +-- x
//
// A corner is inside snow when its sample is negative.

#include <cstdint>

namespace floe::voxel_detail {

inline constexpr int kMaxCaseTriangles = 12;

struct CubeCase {
    std::uint8_t triangleCount = 0;
    std::uint16_t edgeMask = 0;                      // bit e set: edge e carries a vertex
    std::uint8_t edges[kMaxCaseTriangles * 3] = {};  // three cube edges per triangle
};

struct CubeTables {
    CubeCase cases[256];
    std::uint8_t edgeCorner[12][2];  // low and high corner of each edge
};

// The tables; built on first use (thread-safe), then read-only.
const CubeTables& Tables();

}  // namespace floe::voxel_detail
