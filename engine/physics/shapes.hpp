#pragma once

// Shapes and their narrow phase: where a collider's shape sits, its bounds, the signed distance
// between two shapes and whether they touch. Plain data and functions over GLM; no scene.

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace floe::physics {

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule };

// A collider's shape in the frame of its pose, already scaled to world units.
struct Shape {
    ShapeKind kind = ShapeKind::Box;
    // Offset of the shape's centre from the pose origin, in the pose's frame.
    glm::vec3 center{0.0f};
    // Box: half size along each local axis; negative or NaN counts as 0.
    glm::vec3 halfExtents{0.5f};
    // Sphere, Capsule; negative or NaN counts as 0.
    float radius = 0.5f;
    // Capsule: full length including both caps; below 2 * radius it is a sphere.
    float height = 2.0f;
    // Capsule: local axis of its length, 0 = X, 1 = Y, 2 = Z; anything else is Y.
    int direction = 1;
};

// Where an owner sits in the world: position in units, rotation as a unit quaternion.
struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Axis-aligned bounds in world units.
struct Aabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// A shape placed in the world: a core (an oriented box that may be flat, a segment or a point)
// grown by a radius. Box: core = the box, radius 0. Sphere: core = its centre. Capsule: core = the
// segment between its cap centres.
struct WorldShape {
    ShapeKind kind = ShapeKind::Box;
    glm::vec3 center{0.0f};  // world centre, units
    glm::mat3 axes{1.0f};    // columns: the shape's local X, Y, Z axes in world space (unit)
    glm::vec3 coreHalfExtents{0.0f};  // half extents of the core along `axes`, units (>= 0)
    float radius = 0.0f;              // units (>= 0)
};

// Places `shape` at `pose`. A non-unit rotation is normalised; a zero one counts as identity.
WorldShape PlaceShape(const Shape& shape, const Pose& pose);

// Tight bounds of a placed shape.
Aabb BoundsOf(const WorldShape& shape);

// Signed distance between two placed shapes and the direction to push `a` out of / away from `b`.
struct Separation {
    float distance = 0.0f;      // gap in units; negative is the penetration depth
    glm::vec3 normal{0, 1, 0};  // unit, points from b towards a
};

// Exact for every pair of box, sphere and capsule (up to float rounding).
Separation Separate(const WorldShape& a, const WorldShape& b);

// True when the shapes overlap or touch (gap within 1e-5 units).
bool Overlaps(const WorldShape& a, const WorldShape& b);

}  // namespace floe::physics
