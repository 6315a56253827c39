#include "game/guidance/ScreenEdge.hpp"

#include <algorithm>
#include <cmath>

namespace floe {

EdgePlacement ScreenEdge::Place(Vec2 point, bool behind, Vec2 boxMin, Vec2 boxMax, float margin) {
    Vec2 centre = (boxMin + boxMax) * 0.5f;
    Vec2 half = glm::max((boxMax - boxMin) * 0.5f - Vec2(margin), Vec2(0));
    Vec2 d = point - centre;
    if (behind) d = -d;
    EdgePlacement out;
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) {
        out.position = centre;
        return out;
    }
    out.angleDegrees = glm::degrees(std::atan2(d.x, -d.y));
    if (!behind && std::abs(d.x) <= half.x && std::abs(d.y) <= half.y) {
        out.inView = true;
        out.position = point;
        return out;
    }
    // Scale the direction until it meets the first side of the box.
    float sx = std::abs(d.x) > 1e-6f ? half.x / std::abs(d.x) : INFINITY;
    float sy = std::abs(d.y) > 1e-6f ? half.y / std::abs(d.y) : INFINITY;
    float s = std::min(sx, sy);
    if (!std::isfinite(s)) s = 0;
    out.position = centre + d * s;
    return out;
}

}  // namespace floe
