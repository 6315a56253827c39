/*
 * Checks generated primitive meshes by their geometry instead of stored vertex lists. A
 * parameterised suite runs the same checks of topology, winding, normals, bounds and volume over a
 * table of shapes. Separate tests cover how PrimitiveParams maps to those shapes, how odd input is
 * handled and how segment counts are reduced. SignedVolume serves as the shared test for meshes
 * turned inside out.
 */
#include "engine/render/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <string>

namespace floe {
namespace {

// Volume enclosed by a triangle mesh (divergence theorem). Positive only when every triangle
// winds clockwise seen from outside, i.e. cross(b - a, c - a) points outwards.
double SignedVolume(const Mesh& mesh) {
    // Each triangle forms a tetrahedron with the origin, and a · (b × c) / 6 is its signed volume.
    // On a closed mesh the parts outside the shape cancel. On an open one the sum depends on where
    // the origin is, so it has no meaning there. Doubles keep the cancelling terms from eating the
    // precision.
    double volume = 0.0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const glm::dvec3 a = mesh.vertices[mesh.indices[i]].position;
        const glm::dvec3 b = mesh.vertices[mesh.indices[i + 1]].position;
        const glm::dvec3 c = mesh.vertices[mesh.indices[i + 2]].position;
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

// One row of the table. The mesh is made inside the test through a function, and the bounds are
// given as half sizes because the shapes are centred on the origin.
struct PrimitiveCase {
    std::string name;
    std::function<Mesh()> make;
    // Zero switches the volume check off for that row.
    double expectedVolume;  // 0 for open shapes
    glm::vec3 expectedHalfSize;
    // A fraction of the expected volume, not cubic metres: 0.02 on the sphere's 14.14 allows about
    // 0.28.
    double volumeTolerance;  // tessellation makes curved shapes a little smaller
    // GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw
    // bytes of the struct.
    friend void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, ClosedOutwardWoundWithOutwardNormalsAndExactBounds) {
    const PrimitiveCase& c = GetParam();
    const Mesh mesh = c.make();
    ASSERT_FALSE(mesh.vertices.empty());
    // This and the range check below come first and are fatal, because the loops that follow index
    // the arrays without further checks.
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());

    for (size_t i = 0; i < mesh.indices.size(); i += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[i]];
        const Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        const Vertex& v = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 faceNormal = glm::cross(b.position - a.position, v.position - a.position);
        // The cross product is twice the triangle's area, so a length near zero means two corners
        // coincide or all three lie on a line.
        ASSERT_GT(glm::length(faceNormal), 1e-9f) << "degenerate triangle " << i / 3;
        // The shading normals agree with the winding.
        const glm::vec3 averageNormal = a.normal + b.normal + v.normal;
        // Only the sign matters, so the three normals are summed without dividing or normalising.
        EXPECT_GT(glm::dot(faceNormal, averageNormal), 0.0f)
            << "triangle " << i / 3 << " winds against its normals";
    }
    for (const Vertex& vertex : mesh.vertices) ASSERT_NEAR(glm::length(vertex.normal), 1.0f, 1e-4f);

    EXPECT_NEAR(mesh.boundsMax.x, c.expectedHalfSize.x, 1e-4f);
    EXPECT_NEAR(mesh.boundsMax.y, c.expectedHalfSize.y, 1e-4f);
    EXPECT_NEAR(mesh.boundsMax.z, c.expectedHalfSize.z, 1e-4f);
    EXPECT_NEAR(mesh.boundsMin.x, -c.expectedHalfSize.x, 1e-4f);
    if (c.expectedVolume > 0.0) {
        EXPECT_NEAR(SignedVolume(mesh), c.expectedVolume, c.expectedVolume * c.volumeTolerance);
    }
}

const double kPi = glm::pi<double>();

// The expected volumes come from closed formulas. For the capsule, a total height of 3 with radius
// 0.5 leaves a straight part of 2, plus one full sphere for the two caps. The last lambda turns
// the row's name into the test name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveTest,
    ::testing::Values(PrimitiveCase{"box",
                                    [] {
                                        // MakeBox takes half sizes, so the box is 2 x 4 x 1 and
                                        // its volume is 8.
                                        return MakeBox({1.0f, 2.0f, 0.5f});
                                    },
                                    8.0,
                                    {1.0f, 2.0f, 0.5f},
                                    1e-5},
                      PrimitiveCase{
                          "rounded_box",
                          [] {
                              // With a radius of 0.25 each edge keeps 2 - 2 * 0.25 = 1.5 m of
                              // straight length. Edges lose about 0.241 and corners about 0.060,
                              // which leaves 7.699.
                              return MakeRoundedBox({1.0f, 1.0f, 1.0f}, 0.25f, 6);
                          },
                          // a 2 m cube less what rounding removes from 12 edges and 8 corners
                          8.0 - (12.0 * 1.5 * (0.0625 - kPi * 0.0625 / 4.0) +
                                 (8.0 * 0.015625 - 4.0 / 3.0 * kPi * 0.015625)),
                          {1.0f, 1.0f, 1.0f},
                          0.01},
                      PrimitiveCase{"rounded_box_flat_side",
                                    [] {
                                        // The radius equals the half height, so the upright sides
                                        // have no flat strip left. A strip of zero height must not
                                        // be emitted as degenerate triangles.
                                        return MakeRoundedBox({0.5f, 0.2f, 0.5f}, 0.2f, 3);
                                    },
                                    0.0,
                                    {0.5f, 0.2f, 0.5f},
                                    0.0},
                      PrimitiveCase{"sphere",
                                    [] { return MakeSphere(1.5f, 48, 32); },
                                    4.0 / 3.0 * kPi * 3.375,
                                    {1.5f, 1.5f, 1.5f},
                                    0.02},
                      PrimitiveCase{"cylinder",
                                    [] { return MakeCylinder(0.5f, 2.0f, 48); },
                                    kPi * 0.25 * 2.0,
                                    {0.5f, 1.0f, 0.5f},
                                    0.01},
                      PrimitiveCase{"cone",
                                    [] { return MakeCone(1.0f, 3.0f, 48); },
                                    kPi * 3.0 / 3.0,
                                    {1.0f, 1.5f, 1.0f},
                                    0.01},
                      PrimitiveCase{"capsule",
                                    [] { return MakeCapsule(0.5f, 3.0f, 48, 12); },
                                    kPi * 0.25 * 2.0 + 4.0 / 3.0 * kPi * 0.125,
                                    {0.5f, 1.5f, 0.5f},
                                    0.02},
                      PrimitiveCase{"plane",
                                    [] {
                                        // MakePlane takes full sizes, unlike MakeBox, hence half
                                        // sizes of 2 and 1 with no thickness.
                                        return MakePlane({4.0f, 2.0f}, 3);
                                    },
                                    0.0,
                                    {2.0f, 0.0f, 1.0f},
                                    0.0}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return info.param.name; });

TEST(PrimitiveParamsTest, SizeMapsOntoEachKindAndNamesRoundTrip) {
    struct Case {
        PrimitiveKind kind;
        glm::vec3 expectedHalfSize;
    };
    // The size is 2 x 1 x 3 for each kind. The sphere takes its diameter from x, and the cylinder
    // and cone take their diameter from x and height from y. The capsule's height of 1 is less
    // than its diameter of 2, so it ends up as a sphere of radius 1. The plane ignores y.
    const Case cases[] = {
        {PrimitiveKind::Box, {1.0f, 0.5f, 1.5f}},
        {PrimitiveKind::RoundedBox, {1.0f, 0.5f, 1.5f}},
        {PrimitiveKind::Sphere, {1.0f, 1.0f, 1.0f}},
        {PrimitiveKind::Cylinder, {1.0f, 0.5f, 1.0f}},
        {PrimitiveKind::Cone, {1.0f, 0.5f, 1.0f}},
        {PrimitiveKind::Capsule, {1.0f, 1.0f, 1.0f}},
        {PrimitiveKind::Plane, {1.0f, 0.0f, 1.5f}},
    };
    for (const Case& c : cases) {
        PrimitiveParams params;
        params.kind = c.kind;
        params.size = {2.0f, 1.0f, 3.0f};
        params.radiusMeters = 0.2f;
        const Mesh mesh = MakePrimitive(params);
        SCOPED_TRACE(std::string(PrimitiveKindName(c.kind)));
        EXPECT_NEAR(mesh.boundsMax.x, c.expectedHalfSize.x, 1e-4f);
        EXPECT_NEAR(mesh.boundsMax.y, c.expectedHalfSize.y, 1e-4f);
        EXPECT_NEAR(mesh.boundsMax.z, c.expectedHalfSize.z, 1e-4f);
        EXPECT_EQ(ParsePrimitiveKind(PrimitiveKindName(c.kind)), c.kind);
    }
    // An unknown name gives an empty optional, not a default kind.
    EXPECT_FALSE(ParsePrimitiveKind("teapot").has_value());
}

TEST(PrimitiveParamsTest, NegativeSizesAndSillySegmentCountsStillGiveValidMeshes) {
    // The values lie below and far above a usable count. A positive volume shows that the negative
    // x size did not turn the mesh inside out either.
    for (int segments : {-5, 0, 1, 2, 1000}) {
        PrimitiveParams params;
        params.kind = PrimitiveKind::Sphere;
        params.size = {-1.0f, 1.0f, 1.0f};
        params.segments = segments;
        const Mesh mesh = MakePrimitive(params);
        EXPECT_GT(mesh.TriangleCount(), 0u) << segments;
        EXPECT_GT(SignedVolume(mesh), 0.0) << segments;
    }
    EXPECT_GT(SignedVolume(MakeRoundedBox({0.5f, 0.5f, 0.5f}, 5.0f, 2)),
              0.0);  // radius clamped to a sphere
}

TEST(PrimitiveParamsTest, RoundPartsGetTheFewestSegmentsThatStayWithinTolerance) {
    constexpr float kTolerance = 0.006f;
    for (float diameter : {0.16f, 0.5f, 1.0f, 3.0f}) {
        PrimitiveParams params;
        params.kind = PrimitiveKind::Sphere;
        params.size = glm::vec3(diameter);
        // The field holds the request first, then is overwritten with the reduced count, which is
        // what the mesh below is built from.
        params.segments = 24;
        params.segments = SegmentsWithin(params, kTolerance);
        SCOPED_TRACE(diameter);
        EXPECT_LE(params.segments, 24) << "never more than asked";
        // When the cap decides, the tolerance may not be reached, so the error is not measured.
        if (params.segments == 24) continue;  // capped: the mesh asked for
        // The facets' middles lie within the tolerance of the sphere (a facet's middle strays
        // a little more than its edges).
        const Mesh mesh = MakePrimitive(params);
        float worst = 0.0f;
        for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            const glm::vec3 centre = (mesh.vertices[mesh.indices[t]].position +
                                      mesh.vertices[mesh.indices[t + 1]].position +
                                      mesh.vertices[mesh.indices[t + 2]].position) /
                                     3.0f;
            // The sphere is centred on the origin, so radius minus the distance of the facet's
            // middle is how far it sinks below the true surface.
            worst = std::max(worst, diameter / 2 - glm::length(centre));
        }
        EXPECT_LE(worst, 2.0f * kTolerance);
    }
    PrimitiveParams pompom, dome, box, crate;
    pompom.kind = dome.kind = PrimitiveKind::Sphere;
    pompom.size = glm::vec3(0.16f);
    dome.size = glm::vec3(3.0f);
    crate.kind = PrimitiveKind::RoundedBox;
    crate.radiusMeters = 0.06f;
    pompom.segments = dome.segments = box.segments = crate.segments = 24;
    EXPECT_LT(SegmentsWithin(pompom, kTolerance), 12) << "a pompom needs few";
    // 24 chords round a circle of radius 1.5 stray by 1.5 * (1 - cos 7.5°), about 13 mm. That is
    // over the 6 mm tolerance, so more would be needed and the request stands as the limit.
    EXPECT_EQ(SegmentsWithin(dome, kTolerance), 24) << "a big dome keeps what it asks";
    EXPECT_EQ(SegmentsWithin(box, kTolerance), 24) << "nothing round, nothing changed";
    // The parameters are given by position as kind, size, radius and segments, so this line
    // depends on the order of the fields in PrimitiveParams.
    EXPECT_LT(MakePrimitive({PrimitiveKind::RoundedBox, glm::vec3(1.0f), 0.06f,
                             SegmentsWithin(crate, kTolerance)})
                  .TriangleCount(),
              MakePrimitive(crate).TriangleCount() / 3)
        << "a crate's small bevel needs a third of the triangles or fewer";
}

TEST(MeshIdTest, IdsAreNeverReused) {
    const MeshId a = NewMeshId(), b = NewMeshId();
    // Zero is not handed out as an id, and ids grow, so a later mesh cannot be mistaken for an
    // earlier one.
    EXPECT_NE(a, 0u);
    EXPECT_GT(b, a);
}

}  // namespace
}  // namespace floe
