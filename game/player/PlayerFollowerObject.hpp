#pragma once
// Trails a target at the world-axis offset it had at start: drawn towards it in the physics
// step, turned towards its rotation in the frame step. At start it moves itself under the
// player's parent, so it lives as long as the player does.
#include "engine/data/data.hpp"

namespace floe {

class PlayerFollowerObject : public Component {
  public:
    FLOE_COMPONENT(PlayerFollowerObject)

    // What is followed.
    Ref<Transform> target;
    // Per second: each physics step closes followSpeed x step time (at most all) of the gap.
    float followSpeed = 0;
    // Per second: each frame turns rotSpeed x frame time (at most all) of the remaining turn.
    float rotSpeed = 0;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    // Position after one smoothing step of fraction t (clamped to [0, 1]): exactly `from` at
    // t = 0 and exactly `to` at t = 1.
    static Vec3 StepTowards(const Vec3& from, const Vec3& to, float t);

    static void Describe(TypeBuilder<PlayerFollowerObject>& t);

  private:
    // Own position minus the target's at start, world axes: the follower does not swing
    // about the target when it turns.
    Vec3 offset{0, 0, 0};
};

}  // namespace floe
