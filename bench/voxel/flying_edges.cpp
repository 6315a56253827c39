#include "bench/voxel/flying_edges.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/voxel/voxel_tables.hpp"

namespace bench {
namespace {

// Crossing bits of an x-edge case (bit 0: low end inside, bit 1: high end inside).
inline unsigned Crosses(unsigned edgeCase) {
    return (edgeCase ^ (edgeCase >> 1)) & 1u;
}
// Set bits of a value below 4.
inline unsigned Bits2(unsigned v) {
    return (v & 1u) + (v >> 1);
}

}  // namespace

void FlyingEdges::Extract(const floe::VoxelGrid& grid, Mesh& out) {
    glm::ivec3 n = grid.SampleCounts();
    samples_ = grid.Samples().data();
    nx_ = n.x;
    ny_ = n.y;
    nz_ = n.z;
    out.positions.clear();
    out.normals.clear();
    out.indices.clear();
    if (grid.Empty()) return;
    edgeCases_.resize(std::size_t(nx_ - 1) * ny_ * nz_);
    rows_.assign(std::size_t(ny_) * nz_, Row{});

    ClassifyRows();
    for (int z = 0; z + 1 < nz_; ++z)
        for (int y = 0; y + 1 < ny_; ++y) CountCellRow(y, z);
    // Where each row's vertices and each cell row's triangles go.
    std::uint32_t vertices = 0, triangles = 0;
    for (Row& r : rows_) {
        r.xStart = vertices;
        vertices += r.xCount;
        r.yStart = vertices;
        vertices += r.yCount;
        r.zStart = vertices;
        vertices += r.zCount;
        r.triangleStart = triangles;
        triangles += r.triangles;
    }
    out.positions.resize(vertices);
    out.normals.resize(vertices);
    out.indices.resize(std::size_t(triangles) * 3);
    for (int z = 0; z + 1 < nz_; ++z)
        for (int y = 0; y + 1 < ny_; ++y) GenerateCellRow(y, z, out);
}

// First pass: the case of every x-edge, and per row the span of its crossings.
void FlyingEdges::ClassifyRows() {
    for (int z = 0; z < nz_; ++z)
        for (int y = 0; y < ny_; ++y) {
            const std::int8_t* s = samples_ + Index(0, y, z);
            std::uint8_t* cases = edgeCases_.data() + RowIndex(y, z) * std::size_t(nx_ - 1);
            Row& row = rows_[RowIndex(y, z)];
            row.xl = nx_ - 1;
            row.xr = 0;
            // Branch-free loops, so they vectorise; then the first and last crossing from
            // either end.
            const int edges = nx_ - 1;
            for (int x = 0; x < edges; ++x)
                cases[x] = std::uint8_t(unsigned(s[x] < 0) | (unsigned(s[x + 1] < 0) << 1));
            std::uint32_t count = 0;
            for (int x = 0; x < edges; ++x) count += Crosses(cases[x]);
            row.xCount = count;
            if (count == 0) continue;
            int first = 0, last = edges - 1;
            while (!Crosses(cases[first])) ++first;
            while (!Crosses(cases[last])) --last;
            row.xl = first;
            row.xr = last + 1;
        }
}

// Second pass, per row of cells: the cells that can hold surface (outside the rows' crossing
// spans the four rows are constant, and equal unless the row's ends differ), their triangles and
// the y- and z-crossings each row owns.
void FlyingEdges::CountCellRow(int y, int z) {
    Row* r[4] = {&rows_[RowIndex(y, z)], &rows_[RowIndex(y + 1, z)], &rows_[RowIndex(y, z + 1)],
                 &rows_[RowIndex(y + 1, z + 1)]};
    const int ys[4] = {y, y + 1, y, y + 1}, zs[4] = {z, z, z + 1, z + 1};
    int xl = nx_ - 1, xr = 0;
    bool leftSame = true, rightSame = true;
    const bool left0 = Inside(0, y, z), right0 = Inside(nx_ - 1, y, z);
    for (int k = 0; k < 4; ++k) {
        xl = std::min(xl, r[k]->xl);
        xr = std::max(xr, r[k]->xr);
        leftSame = leftSame && Inside(0, ys[k], zs[k]) == left0;
        rightSame = rightSame && Inside(nx_ - 1, ys[k], zs[k]) == right0;
    }
    if (!leftSame) xl = 0;
    if (!rightSame) xr = nx_ - 1;
    Row& row = *r[0];
    row.cellL = xl;
    row.cellR = std::max(xl, xr);

    const auto& tables = floe::voxel_detail::Tables();
    const std::uint8_t *e0 = EdgeCases(y, z), *e1 = EdgeCases(y + 1, z), *e2 = EdgeCases(y, z + 1),
                       *e3 = EdgeCases(y + 1, z + 1);
    const bool lastY = y + 2 == ny_, lastZ = z + 2 == nz_;
    for (int x = row.cellL; x < row.cellR; ++x) {
        unsigned c0 = e0[x], c1 = e1[x], c2 = e2[x], c3 = e3[x];
        unsigned cube = c0 | (c1 << 2) | (c2 << 4) | (c3 << 6);
        if (cube == 0 || cube == 255) continue;
        row.triangles += tables.cases[cube].triangleCount;
        // Bit 0: the edge at x, bit 1: the edge at x + 1 (owned here only by the last cell).
        const unsigned keep = x + 2 == nx_ ? 3u : 1u;
        row.yCount += Bits2((c0 ^ c1) & keep);
        row.zCount += Bits2((c0 ^ c2) & keep);
        if (lastY) r[1]->zCount += Bits2((c1 ^ c3) & keep);
        if (lastZ) r[2]->yCount += Bits2((c2 ^ c3) & keep);
    }
}

void FlyingEdges::MakeVertex(int x, int y, int z, int axis, std::uint32_t id, Mesh& out) const {
    glm::ivec3 a(x, y, z), b = a;
    b[axis] += 1;
    const std::ptrdiff_t sx = 1, sy = nx_, sz = std::ptrdiff_t(nx_) * ny_;
    const std::ptrdiff_t step[3] = {sx, sy, sz};
    const std::int8_t* pa = samples_ + Index(x, y, z);
    const std::int8_t* pb = pa + step[axis];
    // Off the grid's outer layer every neighbour exists; on it, edge samples stand in.
    const bool interior =
        x > 0 && y > 0 && z > 0 && b.x + 1 < nx_ && b.y + 1 < ny_ && b.z + 1 < nz_;
    auto at = [&](glm::ivec3 p) {
        p = glm::clamp(p, glm::ivec3(0), glm::ivec3(nx_ - 1, ny_ - 1, nz_ - 1));
        return float(samples_[Index(p.x, p.y, p.z)]);
    };
    auto gradient = [&](glm::ivec3 p, const std::int8_t* q) {
        if (interior)
            return glm::vec3(float(q[sx] - q[-sx]), float(q[sy] - q[-sy]), float(q[sz] - q[-sz]));
        return glm::vec3(at(p + glm::ivec3(1, 0, 0)) - at(p - glm::ivec3(1, 0, 0)),
                         at(p + glm::ivec3(0, 1, 0)) - at(p - glm::ivec3(0, 1, 0)),
                         at(p + glm::ivec3(0, 0, 1)) - at(p - glm::ivec3(0, 0, 1)));
    };
    float d0 = float(*pa), d1 = float(*pb);
    float t = std::clamp(d0 / (d0 - d1), 1.0f / 256, 255.0f / 256);
    glm::vec3 p(a);
    p[axis] += t;
    glm::vec3 g0 = gradient(a, pa), g = g0 + t * (gradient(b, pb) - g0);
    float len2 = glm::dot(g, g);
    glm::vec3 normal(0.0f);
    if (len2 > 1e-12f) {
        normal = g / std::sqrt(len2);
    } else {
        normal[axis] = d0 < 0 ? 1.0f : -1.0f;
    }
    out.positions[id] = p;
    out.normals[id] = normal;
}

// Last pass, per row of cells: vertices on the edges each cell owns (its low x-, y- and z-edges,
// and the far ones along the grid's last faces), then triangles. Edge ids come from running
// counts of crossings along the four rows.
void FlyingEdges::GenerateCellRow(int y, int z, Mesh& out) {
    Row &r0 = rows_[RowIndex(y, z)], &r1 = rows_[RowIndex(y + 1, z)],
        &r2 = rows_[RowIndex(y, z + 1)], &r3 = rows_[RowIndex(y + 1, z + 1)];
    if (r0.cellL >= r0.cellR) return;
    const auto& tables = floe::voxel_detail::Tables();
    const std::uint8_t *e0 = EdgeCases(y, z), *e1 = EdgeCases(y + 1, z), *e2 = EdgeCases(y, z + 1),
                       *e3 = EdgeCases(y + 1, z + 1);
    const bool lastY = y + 2 == ny_, lastZ = z + 2 == nz_;
    // Nothing crosses before cellL on any of the four rows, so every count starts at the row's.
    std::uint32_t x0 = r0.xStart, x1 = r1.xStart, x2 = r2.xStart, x3 = r3.xStart;
    std::uint32_t y0 = r0.yStart, y2 = r2.yStart, z0 = r0.zStart, z1 = r1.zStart;
    std::uint32_t* tri = out.indices.data() + std::size_t(r0.triangleStart) * 3;
    for (int x = r0.cellL; x < r0.cellR; ++x) {
        unsigned c0 = e0[x], c1 = e1[x], c2 = e2[x], c3 = e3[x];
        unsigned cube = c0 | (c1 << 2) | (c2 << 4) | (c3 << 6);
        if (cube == 0 || cube == 255) continue;
        const unsigned X0 = Crosses(c0), X1 = Crosses(c1), X2 = Crosses(c2), X3 = Crosses(c3);
        const unsigned Y0 = (c0 ^ c1) & 1u, Y2 = (c2 ^ c3) & 1u;
        const unsigned Z0 = (c0 ^ c2) & 1u, Z1 = (c1 ^ c3) & 1u;
        // Cube edge e = axis * 4 + k (see voxel_tables.hpp).
        const std::uint32_t ids[12] = {x0, x1,      x2, x3,      y0, y0 + Y0,
                                       y2, y2 + Y2, z0, z0 + Z0, z1, z1 + Z1};
        const bool lastX = x + 2 == nx_;
        if (X0) MakeVertex(x, y, z, 0, ids[0], out);
        if (Y0) MakeVertex(x, y, z, 1, ids[4], out);
        if (Z0) MakeVertex(x, y, z, 2, ids[8], out);
        if (lastX) {
            if ((c0 ^ c1) & 2u) MakeVertex(x + 1, y, z, 1, ids[5], out);
            if ((c0 ^ c2) & 2u) MakeVertex(x + 1, y, z, 2, ids[9], out);
        }
        if (lastY) {
            if (X1) MakeVertex(x, y + 1, z, 0, ids[1], out);
            if (Z1) MakeVertex(x, y + 1, z, 2, ids[10], out);
            if (lastX && ((c1 ^ c3) & 2u)) MakeVertex(x + 1, y + 1, z, 2, ids[11], out);
        }
        if (lastZ) {
            if (X2) MakeVertex(x, y, z + 1, 0, ids[2], out);
            if (Y2) MakeVertex(x, y, z + 1, 1, ids[6], out);
            if (lastX && ((c2 ^ c3) & 2u)) MakeVertex(x + 1, y, z + 1, 1, ids[7], out);
        }
        if (lastY && lastZ && X3) MakeVertex(x, y + 1, z + 1, 0, ids[3], out);
        const floe::voxel_detail::CubeCase& cc = tables.cases[cube];
        for (int i = 0; i < cc.triangleCount * 3; ++i) *tri++ = ids[cc.edges[i]];
        x0 += X0;
        x1 += X1;
        x2 += X2;
        x3 += X3;
        y0 += Y0;
        y2 += Y2;
        z0 += Z0;
        z1 += Z1;
    }
}

}  // namespace bench
