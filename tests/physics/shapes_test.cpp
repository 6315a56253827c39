/*
 * Checks shape placement, bounds, separation and overlap against hand-worked values and a
 * brute-force reference. A local Shape and a Pose go through PlaceShape to give a WorldShape,
 * which Separate, Overlaps and BoundsOf then read. The table test pins distances and normals for
 * known pairs in both argument orders. The random test has no expected numbers, so it judges
 * Separate by GapAlong, which needs just the centre, axes, core half extents and radius of a
 * placed shape.
 */
#include "engine/physics/shapes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace floe::physics {
namespace {

Shape Box(glm::vec3 half) {
    Shape s;
    s.kind = ShapeKind::Box;
    s.halfExtents = half;
    return s;
}
Shape Sphere(float r) {
    Shape s;
    s.kind = ShapeKind::Sphere;
    s.radius = r;
    return s;
}
Shape Capsule(float r, float height, int direction) {
    Shape s;
    s.kind = ShapeKind::Capsule;
    s.radius = r;
    s.height = height;
    s.direction = direction;
    return s;
}
// The angles are degrees about X, Y and Z, turned into radians for glm's Euler constructor.
// Leaving them out gives the identity rotation.
Pose At(glm::vec3 p, glm::vec3 eulerDegrees = glm::vec3(0.0f)) {
    return {p, glm::quat(glm::radians(eulerDegrees))};
}

// Signed distance of two convex shapes is the best gap over all directions u:
// min over a of a.u minus max over b of b.u. It is the gap for separated shapes and minus the
// penetration depth for overlapping ones, so it checks both cases without a second solver.
float GapAlong(const WorldShape& a, const WorldShape& b, glm::vec3 u) {
    // Farthest point of a shape along d: the core corner on d's side of each axis, then the radius
    // along d. The radius step is right only for a unit d, so callers must pass a normalized
    // direction.
    auto support = [](const WorldShape& s, glm::vec3 d) {
        glm::vec3 p = s.center;
        for (int k = 0; k < 3; ++k)
            p += s.axes[k] * (glm::dot(s.axes[k], d) >= 0 ? 1.0f : -1.0f) * s.coreHalfExtents[k];
        return p + d * s.radius;
    };
    // The point of a lowest along u minus the point of b highest along u. For a sphere of radius
    // 0.5 at x = 3 and one of radius 1 at the origin, u = +X gives 2.5 - 1 = 1.5.
    return glm::dot(support(a, -u), u) - glm::dot(support(b, u), u);
}

// The normal points from the second shape towards the first, and the distance is negative when
// they overlap.
TEST(Shapes, SeparationOfKnownPairs) {
    struct Case {
        const char* name;
        Shape a;
        Pose pa;
        Shape b;
        Pose pb;
        float distance;
        glm::vec3 normal;
    };
    // Worked values: a sphere centre at 0.8 in a box with its face at 1 is 0.2 deep, plus radius
    // 0.25, so -0.45. The box turned 45 degrees reaches sqrt(2) below its centre at 3, so the gap
    // to the face at 1 is 2 - sqrt(2). A capsule's height includes its caps: height 3 upright at y
    // = 3 ends at 1.5, which is 0.5 above the box.
    const Case cases[] = {
        {"spheres apart",
         Sphere(0.5f),
         At({3, 0, 0}),
         Sphere(1.0f),
         At({0, 0, 0}),
         1.5f,
         {1, 0, 0}},
        {"spheres overlapping",
         Sphere(1.0f),
         At({0, 1.5f, 0}),
         Sphere(1.0f),
         At({0, 0, 0}),
         -0.5f,
         {0, 1, 0}},
        {"sphere over box face",
         Sphere(0.5f),
         At({0, 2, 0}),
         Box({1, 1, 1}),
         At({0, 0, 0}),
         0.5f,
         {0, 1, 0}},
        {"sphere near box corner", Sphere(0.5f), At({2, 2, 2}), Box({1, 1, 1}), At({0, 0, 0}),
         std::sqrt(3.0f) - 0.5f, glm::normalize(glm::vec3(1, 1, 1))},
        {"sphere centre inside box",
         Sphere(0.25f),
         At({0.8f, 0, 0}),
         Box({1, 1, 1}),
         At({0, 0, 0}),
         -0.45f,
         {1, 0, 0}},
        {"box against sphere (swapped)",
         Box({1, 1, 1}),
         At({0, 0, 0}),
         Sphere(0.5f),
         At({0, 0, -2}),
         0.5f,
         {0, 0, 1}},
        {"boxes side by side",
         Box({1, 1, 1}),
         At({3, 0, 0}),
         Box({0.5f, 0.5f, 0.5f}),
         At({0, 0, 0}),
         1.5f,
         {1, 0, 0}},
        {"boxes overlapping",
         Box({1, 1, 1}),
         At({0, 1.8f, 0}),
         Box({1, 1, 1}),
         At({0, 0, 0}),
         -0.2f,
         {0, 1, 0}},
        {"box turned 45 onto its edge",
         Box({1, 1, 1}),
         At({0, 3, 0}, {0, 0, 45}),
         Box({1, 1, 1}),
         At({0, 0, 0}),
         2.0f - std::sqrt(2.0f),
         {0, 1, 0}},
        {"capsule lying on box",
         Capsule(0.5f, 3.0f, 0),
         At({0, 1.75f, 0}),
         Box({2, 1, 2}),
         At({0, 0, 0}),
         0.25f,
         {0, 1, 0}},
        {"capsule end over box",
         Capsule(0.5f, 3.0f, 1),
         At({0, 3.0f, 0}),
         Box({2, 1, 2}),
         At({0, 0, 0}),
         0.5f,
         {0, 1, 0}},
        {"capsules crossed",
         Capsule(0.5f, 4.0f, 0),
         At({0, 0.8f, 0}),
         Capsule(0.5f, 4.0f, 2),
         At({0, 0, 0}),
         -0.2f,
         {0, 1, 0}},
        {"capsules parallel",
         Capsule(0.5f, 4.0f, 1),
         At({2, 0, 0}),
         Capsule(0.25f, 4.0f, 1),
         At({0, 0, 0}),
         1.25f,
         {1, 0, 0}},
        {"sphere beside capsule",
         Sphere(0.5f),
         At({0, 0.5f, 2}),
         Capsule(0.5f, 3.0f, 1),
         At({0, 0, 0}),
         1.0f,
         {0, 0, 1}},
        {"capsule shorter than its caps is a sphere",
         Capsule(1.0f, 0.5f, 1),
         At({0, 3, 0}),
         Sphere(1.0f),
         At({0, 0, 0}),
         1.0f,
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorldShape a = PlaceShape(c.a, c.pa), b = PlaceShape(c.b, c.pb);
        Separation s = Separate(a, b);
        EXPECT_NEAR(s.distance, c.distance, 1e-4f);
        EXPECT_NEAR(glm::dot(s.normal, c.normal), 1.0f, 1e-4f);
        // Swapping the arguments must keep the distance and flip the normal, whichever order the
        // pair of kinds is handled in.
        Separation r = Separate(b, a);
        EXPECT_NEAR(r.distance, c.distance, 1e-4f);
        EXPECT_NEAR(glm::dot(r.normal, -c.normal), 1.0f, 1e-4f);
        EXPECT_EQ(Overlaps(a, b), c.distance <= 0.0f);
    }
}

// The centre offset is in the shape's own space: (0, 0, 2) turned by the yaw becomes (2, 0, 0),
// and the pose adds 1, giving x = 3.
TEST(Shapes, CentreOffsetFollowsRotationAndBadSizesCountAsZero) {
    Shape s = Box({0.5f, 0.5f, 0.5f});
    s.center = {0, 0, 2};
    // Yaw of 90 degrees turns +Z towards +X.
    WorldShape w = PlaceShape(s, At({1, 0, 0}, {0, 90, 0}));
    EXPECT_NEAR(w.center.x, 3.0f, 1e-5f);
    EXPECT_NEAR(w.center.z, 0.0f, 1e-5f);

    // The negative and the NaN extent become 0 while the good one stays 2, and the all-zero
    // quaternion, which has no direction, gives identity axes. The bounds are therefore a finite
    // segment along Z instead of spreading NaN.
    Shape bad = Box({-1.0f, NAN, 2.0f});
    WorldShape wb = PlaceShape(bad, Pose{{0, 0, 0}, glm::quat(0, 0, 0, 0)});
    EXPECT_EQ(wb.coreHalfExtents, glm::vec3(0, 0, 2));
    EXPECT_EQ(wb.axes, glm::mat3(1.0f));
    Aabb box = BoundsOf(wb);
    EXPECT_EQ(box.min, glm::vec3(0, 0, -2));
    EXPECT_EQ(box.max, glm::vec3(0, 0, 2));
}

TEST(Shapes, RandomPairsMatchTheBestSeparatingDirectionAndOverlapTest) {
    // The fixed seed repeats the same trials on each run of a given build, so a reported trial
    // number can be found again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f), ang(-180.0f, 180.0f), size(0.1f, 1.5f),
        unit(-1.0f, 1.0f);
    auto randomShape = [&]() {
        switch (rng() % 3) {
            case 0:
                return Box({size(rng), size(rng), size(rng)});
            case 1:
                return Sphere(size(rng));
            default:
                // The radius runs up to 0.9 and the height from 0.4, so some capsules are shorter
                // than their two caps and have no straight part.
                return Capsule(size(rng) * 0.6f, size(rng) * 4.0f, int(rng() % 3));
        }
    };
    int failures = 0;
    // Stops after five failures so that one broad error doesn't flood the log.
    for (int trial = 0; trial < 3000 && failures < 5; ++trial) {
        WorldShape a = PlaceShape(
            randomShape(), At({pos(rng), pos(rng), pos(rng)}, {ang(rng), ang(rng), ang(rng)}));
        WorldShape b = PlaceShape(
            randomShape(), At({pos(rng), pos(rng), pos(rng)}, {ang(rng), ang(rng), ang(rng)}));
        Separation s = Separate(a, b);
        // The returned normal achieves the distance...
        float along = GapAlong(a, b, s.normal);
        bool ok =
            std::abs(glm::length(s.normal) - 1.0f) < 1e-4f && std::abs(along - s.distance) < 2e-3f;
        // ...and no other direction does better.
        for (int k = 0; k < 200 && ok; ++k) {
            glm::vec3 u(unit(rng), unit(rng), unit(rng));
            // Normalizing a vector this close to zero would give a useless direction, so the
            // sample is skipped.
            if (glm::dot(u, u) < 1e-4f) continue;
            ok = GapAlong(a, b, glm::normalize(u)) <= s.distance + 2e-3f;
        }
        // The quick overlap test must agree away from the touching boundary.
        if (std::abs(s.distance) > 1e-3f) ok = ok && Overlaps(a, b) == (s.distance < 0.0f);
        // Near zero distance, rounding may put the two answers on different sides, so the trial
        // isn't judged there.
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "trial " << trial << " kinds " << int(a.kind) << "," << int(b.kind)
                          << " distance " << s.distance << " gap along normal " << along;
        }
    }
}

}  // namespace
}  // namespace floe::physics
