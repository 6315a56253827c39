#pragma once
// Where a marker for a point goes on screen: on the point itself when it is in view, else at
// the edge of the view in the point's direction, turned towards it. Pure screen geometry.
#include "engine/core/core.hpp"

namespace floe {

struct EdgePlacement {
    bool inView = false;     // the point lies inside the margin box
    Vec2 position{0, 0};     // screen pixels (origin top-left, y down)
    float angleDegrees = 0;  // towards the point, clockwise from screen up
};

class ScreenEdge {
  public:
    // point: the point's screen position; behind: it lies behind the camera (its projection is
    // mirrored, so the direction flips). The box is [boxMin, boxMax] shrunk by margin on every
    // side (a box too small for the margin collapses to its centre).
    static EdgePlacement Place(Vec2 point, bool behind, Vec2 boxMin, Vec2 boxMax, float margin);
};

}  // namespace floe
