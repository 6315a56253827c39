#pragma once
// The follower of the camera rig: trails the player's look point in the physics step, or the ship
// in the frame step while it travels, at a fixed offset.
#include "engine/data/data.hpp"

namespace floe {

class CameraController : public Component {
  public:
    FLOE_COMPONENT(CameraController)

    bool activateFollowing = false;
    float followSpeed = 0;
    Ref<Transform> follower;
    Ref<Transform> target;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void ChangeTarget(bool changeToPlayer, Transform* _target, Transform* _follower);
    static void Describe(TypeBuilder<CameraController>& t);

  private:
    void Following(float deltaTime);
    Vec3 playerOffset{0, 0, 0};
    Vec3 fixedOffset{0, 0, 0};
    bool followWithUpdate = false;
};

}  // namespace floe
