/*
 * Builds the procedural primitives as vertex and index lists and maps their kinds to and from
 * names. Two helpers make the curved and flat surfaces: AddGridFace lays a grid over one face for
 * boxes, rounded boxes and planes, and AddLathe turns a profile round Y for spheres, cylinders,
 * cones and capsules, with AddDisc closing flat ends. The helpers only append, so the shape
 * functions call ComputeBounds last. MakePrimitive clamps the parameters and picks the shape;
 * SegmentsWithin relies on the same clamps and radii, so the two must change together.
 */
#include "engine/render/mesh.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace floe {

namespace {

constexpr float kPi = glm::pi<float>();

// Appends a quad a-b-c-d (clockwise seen from outside) as two triangles.
void AddQuad(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Splits along a-c; both halves keep the turning order of the corners, so passing them the
    // other way round turns the whole quad inwards.
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

uint32_t AddVertex(Mesh& mesh, glm::vec3 position, glm::vec3 normal, glm::vec2 uv) {
    // Colour is left out, so it keeps its default white and does not tint the instance colour.
    mesh.vertices.push_back({position, normal, uv});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// A grid over one face. `origin` is the corner at uv (0,0); `right` and `up` span it, chosen so
// that cross(right, up) points outwards (then the quads wind clockwise seen from outside).
// `shape` maps a point of the flat grid to its final position and normal.
template <typename Shape>
void AddGridFace(Mesh& mesh, const std::vector<float>& us, const std::vector<float>& vs,
                 Shape shape) {
    // Indices count from the vertices already present, so several faces can go into one mesh: the
    // second face of a plain box starts at 4.
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t j = 0; j < vs.size(); ++j) {
        for (size_t i = 0; i < us.size(); ++i) {
            glm::vec3 position, normal;
            shape(us[i], vs[j], position, normal);
            // The uv follows the index, not the position, so each cell gets an equal share of the
            // texture even where the steps are uneven. Row 0 has v = 1 and the last row v = 0.
            // Both lists need at least two entries, or this divides by zero.
            AddVertex(mesh, position, normal,
                      {static_cast<float>(i) / static_cast<float>(us.size() - 1),
                       1.0f - static_cast<float>(j) / static_cast<float>(vs.size() - 1)});
        }
    }
    const auto stride = static_cast<uint32_t>(us.size());
    for (uint32_t j = 0; j + 1 < vs.size(); ++j) {
        for (uint32_t i = 0; i + 1 < us.size(); ++i) {
            // With three columns and base 0, the cell at i = 1, j = 0 has a = 1 and becomes the
            // quad 1, 2, 5, 4.
            const uint32_t a = base + j * stride + i;
            // a = (i, j): along u, then up v; cross(right, up) points outwards, so this winds
            // clockwise.
            AddQuad(mesh, a, a + 1, a + stride + 1, a + stride);
        }
    }
}

// The axes of the six faces of a box: outward normal, then right and up with right x up = normal.
struct FaceAxes {
    glm::vec3 normal, right, up;
};
// Swapping right and up in a row would turn that face's triangles inwards while its normal still
// pointed out.
constexpr FaceAxes kBoxFaces[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

// Surface of revolution around Y from a profile of (radius, y, normal radius, normal y) points.
struct ProfilePoint {
    float radius, y, normalRadius, normalY;
};
// The profile must run from top to bottom and hold at least two points; the winding and the v
// coordinate depend on it. Each point becomes a ring of segments + 1 vertices.
void AddLathe(Mesh& mesh, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<uint32_t>(mesh.vertices.size());
    for (size_t j = 0; j < profile.size(); ++j) {
        const ProfilePoint& p = profile[j];
        // The last vertex repeats the first one's place with u = 1 instead of 0. Sharing them
        // would squeeze the whole texture backwards into the last segment.
        for (int i = 0; i <= segments; ++i) {
            const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const float c = std::cos(angle), s = std::sin(angle);
            // The tiny offset keeps normalize from dividing by zero if a profile point has no
            // normal.
            const glm::vec3 normal = glm::normalize(
                glm::vec3(p.normalRadius * s, p.normalY, p.normalRadius * c) + 1e-12f);
            AddVertex(mesh, {p.radius * s, p.y, p.radius * c}, normal,
                      {static_cast<float>(i) / static_cast<float>(segments),
                       static_cast<float>(j) / static_cast<float>(profile.size() - 1)});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t j = 0; j + 1 < profile.size(); ++j) {
        for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
            const uint32_t a = base + j * stride + i;
            // The angle grows from +Z towards +X and the profile runs downwards, so a-c-b winds
            // clockwise seen from outside. Triangles collapsed onto a pole are left out.
            const uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
            // The first triangle has its edge a-b on the upper ring, the second its edge c-d on
            // the lower one, so each is dropped when its own ring has radius 0. A sphere of 24
            // segments and 16 rings thus has 24 * (2 * 16 - 2) = 720 triangles.
            if (profile[j].radius > 0.0f) mesh.indices.insert(mesh.indices.end(), {a, c, b});
            if (profile[j + 1].radius > 0.0f) mesh.indices.insert(mesh.indices.end(), {a, d, c});
        }
    }
}

// Flat disc at height y facing up (+1) or down (-1).
void AddDisc(Mesh& mesh, float radius, float y, float facing, int segments) {
    // The disc has its own rim vertices instead of sharing the side's, because its normals point
    // along Y and the edge has to stay sharp.
    const uint32_t centre = AddVertex(mesh, {0, y, 0}, {0, facing, 0}, {0.5f, 0.5f});
    const auto first = static_cast<uint32_t>(mesh.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const float c = std::cos(angle), s = std::sin(angle);
        AddVertex(mesh, {radius * s, y, radius * c}, {0, facing, 0},
                  {0.5f + 0.5f * s, 0.5f - 0.5f * c});
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
        // The rim runs from +Z towards +X, which is clockwise seen from above; a disc facing down
        // needs the reverse.
        if (facing > 0.0f) {
            mesh.indices.insert(mesh.indices.end(), {centre, first + i, first + i + 1});
        } else {
            mesh.indices.insert(mesh.indices.end(), {centre, first + i + 1, first + i});
        }
    }
}

// Returns count + 1 evenly spaced values with both ends included; count must be at least 1.
std::vector<float> Steps(float from, float to, int count) {
    std::vector<float> values(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        values[static_cast<size_t>(i)] =
            from + (to - from) * static_cast<float>(i) / static_cast<float>(count);
    return values;
}

}  // namespace

MeshId NewMeshId() {
    // Starts at 1, so 0 is not handed out as an id. Relaxed order is enough, since threads need
    // only distinct numbers and no other data is published through the counter.
    static std::atomic<MeshId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void Mesh::ComputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the bounds of a mesh
    // that lies away from it.
    boundsMin = boundsMax = vertices.front().position;
    for (const Vertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

Mesh MakeBox(glm::vec3 halfExtents) {
    Mesh mesh;
    halfExtents = glm::abs(halfExtents);
    const std::vector<float> unit = {-1.0f, 1.0f};
    for (const FaceAxes& face : kBoxFaces) {
        AddGridFace(mesh, unit, unit,
                    [&](float u, float v, glm::vec3& position, glm::vec3& normal) {
                        // The sum has 1 or -1 on each axis, so multiplying by the half extents
                        // lands on a corner. Faces share no vertices, which gives 24 vertices with
                        // flat normals and 12 triangles.
                        position = (face.normal + face.right * u + face.up * v) * halfExtents;
                        normal = face.normal;
                    });
    }
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakeRoundedBox(glm::vec3 halfExtents, float radiusMeters, int segments) {
    halfExtents = glm::abs(halfExtents);
    const float radius =
        std::clamp(radiusMeters, 0.0f, std::min({halfExtents.x, halfExtents.y, halfExtents.z}));
    // With radius 0 the vector normalised below would have no length, so sharp boxes go to
    // MakeBox.
    if (radius <= 0.0f) return MakeBox(halfExtents);
    segments = std::max(segments, 1);
    const glm::vec3 inner = halfExtents - radius;
    // Grid coordinates along one face axis of half size h: a quarter arc, the flat middle, an arc.
    //   -h .. -(h-r) | flat | (h-r) .. h
    auto axisSteps = [&](float h, float innerHalf) {
        // Steps are dense in the rounded parts, with one cell across the flat middle. For h = 1,
        // radius 0.25 and two segments they are about -1, -0.927, -0.75, 0.75, 0.927 and 1.
        std::vector<float> values;
        for (int k = 0; k <= segments; ++k)
            values.push_back(-innerHalf - radius * std::cos(0.5f * kPi * static_cast<float>(k) /
                                                            static_cast<float>(segments)));
        for (int k = 0; k <= segments; ++k) {
            const float value = innerHalf + radius * std::sin(0.5f * kPi * static_cast<float>(k) /
                                                              static_cast<float>(segments));
            if (k == 0 && innerHalf <= 0.0f) continue;  // no flat part: do not repeat the centre
            values.push_back(value);
        }
        // Back to -1..1, because the shape function multiplies by the half extents again.
        for (float& value : values) value /= h;
        return values;
    };
    Mesh mesh;
    for (const FaceAxes& face : kBoxFaces) {
        // The axes are unit vectors, so the dot product picks the half extent along that axis:
        // right = (0, 0, 1) takes z. Two faces that meet at an edge use the same steps along it,
        // so their vertices coincide there.
        const float hu = glm::dot(glm::abs(face.right), halfExtents),
                    hv = glm::dot(glm::abs(face.up), halfExtents);
        const float iu = glm::dot(glm::abs(face.right), inner),
                    iv = glm::dot(glm::abs(face.up), inner);
        AddGridFace(mesh, axisSteps(hu, iu), axisSteps(hv, iv),
                    [&](float u, float v, glm::vec3& position, glm::vec3& normal) {
                        const glm::vec3 onBox =
                            (face.normal + face.right * u + face.up * v) * halfExtents;
                        // The nearest point of the inner box is the centre of the rounding, and
                        // the vertex is placed one radius away from it. With half extents 1 and
                        // radius 0.25, the face centre (1, 0, 0) stays put, while the corner (1,
                        // 1, 1) moves in to about 0.894 on each axis. On a face, onBox lies a full
                        // radius outside the inner box, so the normal always has a length.
                        const glm::vec3 core = glm::clamp(onBox, -inner, inner);
                        normal = glm::normalize(onBox - core);
                        position = core + normal * radius;
                    });
    }
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakeSphere(float radiusMeters, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= rings; ++j) {
        const float polar = kPi * static_cast<float>(j) / static_cast<float>(rings);
        const float r = std::sin(polar), y = std::cos(polar);
        // Poles get an exact 0, because the sine of a rounded pi is not exactly zero and AddLathe
        // recognises a pole by its radius.
        profile.push_back({j == 0 || j == rings ? 0.0f : radiusMeters * r, radiusMeters * y, r, y});
    }
    Mesh mesh;
    AddLathe(mesh, profile, segments);
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakeCylinder(float radiusMeters, float heightMeters, int segments) {
    segments = std::max(segments, 3);
    const float half = heightMeters * 0.5f;
    Mesh mesh;
    // Both points have a purely outward normal, so the side is shaded round but straight from top
    // to bottom.
    AddLathe(mesh, {{radiusMeters, half, 1.0f, 0.0f}, {radiusMeters, -half, 1.0f, 0.0f}}, segments);
    AddDisc(mesh, radiusMeters, half, 1.0f, segments);
    AddDisc(mesh, radiusMeters, -half, -1.0f, segments);
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakeCone(float radiusMeters, float heightMeters, int segments) {
    segments = std::max(segments, 3);
    const float half = heightMeters * 0.5f;
    // Side normal: perpendicular to the slant, pointing out and up.
    const glm::vec2 slant = glm::normalize(glm::vec2(heightMeters, radiusMeters) + 1e-12f);
    Mesh mesh;
    AddLathe(mesh, {{0.0f, half, slant.x, slant.y}, {radiusMeters, -half, slant.x, slant.y}},
             segments);
    AddDisc(mesh, radiusMeters, -half, -1.0f, segments);
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakeCapsule(float radiusMeters, float heightMeters, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    // Half the length between the two half-spheres. A height below twice the radius gives 0, so
    // the result is a sphere taller than asked.
    const float straightHalf = std::max(0.0f, heightMeters * 0.5f - radiusMeters);
    std::vector<ProfilePoint> profile;
    for (int j = 0; j <= rings; ++j) {  // upper half-sphere, pole to equator
        const float polar = 0.5f * kPi * static_cast<float>(j) / static_cast<float>(rings);
        const float r = std::sin(polar), y = std::cos(polar);
        profile.push_back(
            {j == 0 ? 0.0f : radiusMeters * r, straightHalf + radiusMeters * y, r, y});
    }
    // The equator appears a second time, lowered to -straightHalf; the band between the two
    // equator rings is the straight side.
    for (int j = 0; j <= rings; ++j) {  // lower half-sphere, equator to pole
        const float polar =
            0.5f * kPi + 0.5f * kPi * static_cast<float>(j) / static_cast<float>(rings);
        const float r = std::sin(polar), y = std::cos(polar);
        profile.push_back(
            {j == rings ? 0.0f : radiusMeters * r, -straightHalf + radiusMeters * y, r, y});
    }
    Mesh mesh;
    AddLathe(mesh, profile, segments);
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakePlane(glm::vec2 sizeMeters, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Mesh mesh;
    const glm::vec2 half = glm::abs(sizeMeters) * 0.5f;
    // right = +X, up = -Z: cross(+X, -Z) = +Y, so the plane faces up.
    AddGridFace(mesh, Steps(-1.0f, 1.0f, subdivisions), Steps(-1.0f, 1.0f, subdivisions),
                [&](float u, float v, glm::vec3& position, glm::vec3& normal) {
                    // v is negated because up is -Z here; without that the plane would wind
                    // downwards.
                    position = {u * half.x, 0.0f, -v * half.y};
                    normal = {0.0f, 1.0f, 0.0f};
                });
    mesh.ComputeBounds();
    return mesh;
}

Mesh MakePrimitive(const PrimitiveParams& params) {
    const glm::vec3 size = glm::abs(params.size);
    // Bounds the tessellation whatever the caller asks for; the shape functions have lower limits
    // only.
    const int segments = std::clamp(params.segments, 3, 128);
    switch (params.kind) {
        case PrimitiveKind::Box:
            return MakeBox(size * 0.5f);
        case PrimitiveKind::RoundedBox:
            // Each edge is a quarter circle, so it gets a quarter of the segments: 16 gives 4 per
            // edge.
            return MakeRoundedBox(size * 0.5f, params.radiusMeters, std::max(1, segments / 4));
        case PrimitiveKind::Sphere:
            return MakeSphere(size.x * 0.5f, segments, std::max(2, segments * 2 / 3));
        case PrimitiveKind::Cylinder:
            return MakeCylinder(size.x * 0.5f, size.y, segments);
        case PrimitiveKind::Cone:
            return MakeCone(size.x * 0.5f, size.y, segments);
        case PrimitiveKind::Capsule:
            return MakeCapsule(size.x * 0.5f, size.y, segments, std::max(2, segments / 3));
        case PrimitiveKind::Plane:
            return MakePlane({size.x, size.z}, 1);
    }
    // Reached only by a kind outside the enumerators, which is drawn as a box.
    return MakeBox(size * 0.5f);
}

int SegmentsWithin(const PrimitiveParams& params, float toleranceMeters) {
    const int asked = std::clamp(params.segments, 3, 128);
    const glm::vec3 size = glm::abs(params.size);
    float radius = 0.0f;
    switch (params.kind) {
        case PrimitiveKind::Box:
        case PrimitiveKind::Plane:
            // These have no curves, so no tolerance applies.
            return asked;
        case PrimitiveKind::RoundedBox:
            // The same limit as in MakeRoundedBox, so the estimate uses the radius that is really
            // built.
            radius = std::min(params.radiusMeters, std::min({size.x, size.y, size.z}) * 0.5f);
            break;
        default:
            radius = size.x * 0.5f;
            break;
    }
    // Without a radius or a positive tolerance there is nothing to solve for; this also keeps the
    // division below from a zero radius.
    if (radius <= 0.0f || toleranceMeters <= 0.0f) return asked;
    // n segments round a circle stray r (1 - cos(pi / n)) from it at their middles.
    const float ratio = std::clamp(1.0f - toleranceMeters / radius, -1.0f, 1.0f);
    // Solves the formula above for the angle pi / n. Radius 0.5 and tolerance 0.005 give a ratio
    // of 0.99 and an angle of about 0.1415, so 22.2 rounds up to 23 segments; a rounded box with
    // the same ratio goes on to 24, or 6 per edge.
    const float maxStep = std::acos(ratio);
    int needed = maxStep > 0.0f ? static_cast<int>(std::ceil(kPi / maxStep)) : 3;
    // A rounded box rounds its edges in quarters of segments / 4 each (see MakePrimitive).
    if (params.kind == PrimitiveKind::RoundedBox) needed = ((needed + 3) / 4) * 4;
    return std::clamp(needed, params.kind == PrimitiveKind::RoundedBox ? 4 : 6, asked);
}

namespace {
// Both lookups below read this one table, so a name and its kind stay in step. A new kind needs a
// row here and a case in MakePrimitive.
constexpr std::pair<PrimitiveKind, std::string_view> kPrimitiveNames[] = {
    {PrimitiveKind::Box, "box"},       {PrimitiveKind::RoundedBox, "roundedBox"},
    {PrimitiveKind::Sphere, "sphere"}, {PrimitiveKind::Cylinder, "cylinder"},
    {PrimitiveKind::Cone, "cone"},     {PrimitiveKind::Capsule, "capsule"},
    {PrimitiveKind::Plane, "plane"},
};
}  // namespace

// The match is exact, including case: "RoundedBox" gives nullopt.
std::optional<PrimitiveKind> ParsePrimitiveKind(std::string_view name) {
    for (const auto& [kind, text] : kPrimitiveNames)
        if (text == name) return kind;
    return std::nullopt;
}

std::string_view PrimitiveKindName(PrimitiveKind kind) {
    for (const auto& [k, text] : kPrimitiveNames)
        if (k == kind) return text;
    // A kind without a row is named like the shape MakePrimitive falls back to.
    return "box";
}

}  // namespace floe
