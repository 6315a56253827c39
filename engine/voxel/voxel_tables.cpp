#include "engine/voxel/voxel_tables.hpp"

#include <array>
#include <cassert>
#include <cmath>
#include <glm/glm.hpp>
#include <vector>

// The triangulation of each case is derived rather than typed in. On every cube face the surface
// crosses the face along segments between the edge crossings; a face with two inside corners on
// a diagonal always keeps those corners apart. Because that choice depends on the face alone, the
// two cubes sharing a face agree on it, so the surface has no holes. The segments chain into
// closed loops around the cube, and each loop is cut into triangles.

namespace floe::voxel_detail {
namespace {

constexpr int kAxisBit[3] = {1, 2, 4};

glm::vec3 CornerPosition(int corner) {
    return glm::vec3(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
}

int EdgeLowCorner(int edge) {
    int axis = edge >> 2, k = edge & 3;
    int a = k & 1, b = (k >> 1) & 1;
    switch (axis) {
        case 0:
            return (a << 1) | (b << 2);  // y, z
        case 1:
            return a | (b << 2);  // x, z
        default:
            return a | (b << 1);  // x, y
    }
}

int EdgeBetween(int c0, int c1) {
    int diff = c0 ^ c1;
    int axis = diff == 1 ? 0 : diff == 2 ? 1 : 2;
    int low = c0 & c1;
    for (int k = 0; k < 4; ++k)
        if (EdgeLowCorner(axis * 4 + k) == low) return axis * 4 + k;
    assert(false);
    return -1;
}

glm::vec3 EdgeMidpoint(int edge) {
    int low = EdgeLowCorner(edge);
    return CornerPosition(low) + 0.5f * CornerPosition(kAxisBit[edge >> 2]);
}

// Faces as bit sets: face f = axis * 2 + side.
unsigned EdgeFaces(int edge) {
    int axis = edge >> 2, low = EdgeLowCorner(edge);
    unsigned faces = 0;
    for (int other = 0; other < 3; ++other)
        if (other != axis) faces |= 1u << (other * 2 + ((low >> other) & 1));
    return faces;
}

float TriangleQuality(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    float area2 = glm::length(glm::cross(b - a, c - a));
    float sum = glm::dot(b - a, b - a) + glm::dot(c - b, c - b) + glm::dot(a - c, a - c);
    return sum > 0 ? 2.0f * std::sqrt(3.0f) * area2 / sum : 0.0f;
}

// Cuts one loop of cube edges into triangles, avoiding diagonals that lie in a cube face (the
// neighbouring cube could pick the same diagonal and four triangles would share an edge), then
// preferring well-shaped triangles.
void TriangulateLoop(const std::vector<int>& loop, std::vector<std::array<int, 3>>& out) {
    int n = int(loop.size());
    if (n < 3) return;
    struct Best {
        int forbidden = 0;
        float quality = -1;
        int split = -1;
    };
    std::vector<Best> best(n * n);
    auto diagonalCost = [&](int i, int j) {
        if (j - i == 1 || (i == 0 && j == n - 1)) return 0;  // a side of the loop
        return (EdgeFaces(loop[i]) & EdgeFaces(loop[j])) ? 1 : 0;
    };
    for (int length = 2; length < n; ++length) {
        for (int i = 0; i + length < n; ++i) {
            int j = i + length;
            Best& b = best[i * n + j];
            for (int k = i + 1; k < j; ++k) {
                int forbidden = diagonalCost(i, k) + diagonalCost(k, j);
                float quality = TriangleQuality(EdgeMidpoint(loop[i]), EdgeMidpoint(loop[k]),
                                                EdgeMidpoint(loop[j]));
                if (k - i > 1) {
                    forbidden += best[i * n + k].forbidden;
                    quality = std::min(quality, best[i * n + k].quality);
                }
                if (j - k > 1) {
                    forbidden += best[k * n + j].forbidden;
                    quality = std::min(quality, best[k * n + j].quality);
                }
                if (b.split < 0 || forbidden < b.forbidden ||
                    (forbidden == b.forbidden && quality > b.quality + 1e-6f))
                    b = {forbidden, quality, k};
            }
        }
    }
    struct Span {
        int i, j;
    };
    std::vector<Span> stack{{0, n - 1}};
    while (!stack.empty()) {
        Span s = stack.back();
        stack.pop_back();
        if (s.j - s.i < 2) continue;
        int k = best[s.i * n + s.j].split;
        out.push_back({loop[s.i], loop[k], loop[s.j]});
        stack.push_back({s.i, k});
        stack.push_back({k, s.j});
    }
}

std::vector<std::array<int, 3>> TriangulateCase(int cubeCase) {
    auto inside = [&](int corner) { return ((cubeCase >> corner) & 1) != 0; };
    int next[12];
    for (int& e : next) e = -1;
    for (int axis = 0; axis < 3; ++axis) {
        int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            // Corners counter-clockwise seen from outside the cube.
            int ring[4];
            const int uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int i = 0; i < 4; ++i)
                ring[i] = side * kAxisBit[axis] + uv[i][0] * kAxisBit[u] + uv[i][1] * kAxisBit[v];
            if (side == 0) std::swap(ring[1], ring[3]);
            int insideCount = 0;
            for (int c : ring) insideCount += inside(c);
            if (insideCount == 0 || insideCount == 4) continue;
            bool ambiguous = insideCount == 2 && inside(ring[0]) == inside(ring[2]);
            for (int i = 0; i < 4; ++i) {
                int prev = ring[(i + 3) % 4], corner = ring[i], after = ring[(i + 1) % 4];
                if (ambiguous) {
                    // Cut off each inside corner on its own.
                    if (inside(corner))
                        next[EdgeBetween(corner, after)] = EdgeBetween(prev, corner);
                } else if (inside(corner) && !inside(after)) {
                    // The crossing leaving the inside run joins the crossing entering it.
                    int j = (i + 1) % 4;
                    while (!inside(ring[(j + 1) % 4])) j = (j + 1) % 4;
                    next[EdgeBetween(corner, after)] = EdgeBetween(ring[j], ring[(j + 1) % 4]);
                }
            }
        }
    }
    std::vector<std::array<int, 3>> triangles;
    bool used[12] = {};
    for (int start = 0; start < 12; ++start) {
        if (next[start] < 0 || used[start]) continue;
        std::vector<int> loop;
        for (int e = start; !used[e]; e = next[e]) {
            used[e] = true;
            loop.push_back(e);
            assert(next[e] >= 0);
        }
        TriangulateLoop(loop, triangles);
    }
    return triangles;
}

CubeTables Build() {
    CubeTables t;
    for (int e = 0; e < 12; ++e) {
        t.edgeCorner[e][0] = std::uint8_t(EdgeLowCorner(e));
        t.edgeCorner[e][1] = std::uint8_t(EdgeLowCorner(e) | kAxisBit[e >> 2]);
    }
    // Loops come out with one winding for every case; find which by the single-corner case, whose
    // triangle must face away from corner 0.
    auto probe = TriangulateCase(1);
    glm::vec3 a = EdgeMidpoint(probe[0][0]), b = EdgeMidpoint(probe[0][1]),
              c = EdgeMidpoint(probe[0][2]);
    bool flip = glm::dot(glm::cross(b - a, c - a), glm::vec3(1)) < 0;
    for (int cubeCase = 0; cubeCase < 256; ++cubeCase) {
        CubeCase& cc = t.cases[cubeCase];
        auto triangles = TriangulateCase(cubeCase);
        assert(int(triangles.size()) <= kMaxCaseTriangles);
        cc.triangleCount = std::uint8_t(triangles.size());
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            auto tri = triangles[i];
            if (flip) std::swap(tri[1], tri[2]);
            for (int k = 0; k < 3; ++k) {
                cc.edges[i * 3 + k] = std::uint8_t(tri[k]);
                cc.edgeMask |= std::uint16_t(1u << tri[k]);
            }
        }
    }
    return t;
}

}  // namespace

const CubeTables& Tables() {
    static const CubeTables tables = Build();
    return tables;
}

}  // namespace floe::voxel_detail
