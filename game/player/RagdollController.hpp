#pragma once
// Pins a character's two hands to two holders, each at the world offset it had at start.
#include "engine/data/data.hpp"

namespace floe {

class RagdollController : public Component {
  public:
    FLOE_COMPONENT(RagdollController)

    Ref<Transform> leftHandHolder;
    Ref<Transform> rightHandHolder;
    Ref<Transform> leftHand;
    Ref<Transform> rightHand;

    void Start() override;
    // Puts each hand at its holder's position plus its offset; rotations are left alone.
    void Update() override;

    static void Describe(TypeBuilder<RagdollController>& t);

  private:
    // Hand position minus holder position at start, world axes.
    Vec3 leftOffset{0, 0, 0};
    Vec3 rightOffset{0, 0, 0};
};

}  // namespace floe
