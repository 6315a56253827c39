#pragma once
// A pointer that turns towards its target and shows itself only while the target is farther
// away on the horizontal plane than distanceToHide.
#include <optional>

#include "engine/data/data.hpp"

namespace floe {

class Indicator : public Component {
  public:
    FLOE_COMPONENT(Indicator)

    // Horizontal distance (scene units) at or below which the pointer hides.
    float distanceToHide = 0;
    // The pointer that is shown, hidden and turned.
    Ref<GameObject> indicatorObj;
    // What it points at; empty (or destroyed) hides the pointer.
    Ref<Transform> target;

    void Update() override;

    // Distance between two points on the horizontal plane (heights ignored).
    static float HorizontalDistance(const Vec3& a, const Vec3& b);

    static void Describe(TypeBuilder<Indicator>& t);

  private:
    // The pointer's own scale, so a punch cut short by hiding it never leaves it grown.
    std::optional<Vec3> pointerRestScale_;
};

}  // namespace floe
