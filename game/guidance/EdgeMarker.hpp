#pragma once
// Shared by the hint and the celebrations: where a world point is on screen, and the arrow with
// its label that stands for it at the screen's edge.
#include <optional>

#include "engine/data/data.hpp"
#include "game/guidance/ScreenEdge.hpp"

namespace floe {

class Text;
class UIRect;

class EdgeMarker {
  public:
    // The point in screen pixels through the main camera; nothing without a camera or when the
    // point lies behind it.
    static std::optional<Vec2> Project(World& world, Vec3 worldPoint);
    // Where the marker for the point goes inside the safe area less `margin` (see ScreenEdge).
    // A point behind the camera is placed by its direction on the ground.
    static std::optional<EdgePlacement> Place(World& world, Vec3 worldPoint, float margin);
    // Shows or hides the arrow and its label; shown, the arrow sits at the placement turned
    // towards the point and the label just inside it, so neither leaves the screen.
    static void Show(UIRect* arrow, Text* label, bool show, const EdgePlacement& at, float margin);
};

}  // namespace floe
