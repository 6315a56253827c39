#pragma once

// Internal to engine/physics: cheap bounds used to skip the exact distance where it cannot matter.

#include "engine/physics/shapes.hpp"

namespace floe::physics {

// The largest gap between two shapes along the face axes of either one: a lower bound of their
// distance (exact when a face is the closest feature). `axis` is unit and points from b to a.
struct AxisGap {
    float gap;
    glm::vec3 axis;
};
AxisGap FaceAxisGap(const WorldShape& a, const WorldShape& b);

// True for the pairs that have no direct formula and take the iterative route (box with box or
// capsule); the bound above is only worth computing for those.
inline bool IsIterativePair(ShapeKind a, ShapeKind b) {
    return a != ShapeKind::Sphere && b != ShapeKind::Sphere &&
           !(a == ShapeKind::Capsule && b == ShapeKind::Capsule);
}

}  // namespace floe::physics
