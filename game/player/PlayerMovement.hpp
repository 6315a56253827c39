#pragma once
// Drives the player's rigid body from the on-screen joystick: moves relative to the camera's
// view, turns smoothly towards the stick direction, and stops whenever no ground lies just
// ahead. Speeds are applied per physics step.
#include "engine/data/data.hpp"

namespace floe {

class Rigidbody;

class PlayerMovement : public Component {
  public:
    FLOE_COMPONENT(PlayerMovement)

    // The player's rigid body; the one on this object when empty at Start.
    Ref<Rigidbody> rb;
    // A point just ahead: its world position is the centre of the ground check box, its local
    // scale the box's half extents (the box stays aligned with the world axes).
    Ref<Transform> forwardChecker;
    // The stick is deflected and the way ahead is open (recomputed every physics step).
    bool moving = false;
    // Each physics step turns rotateSpeed x step time (at most all) of the remaining angle.
    float rotateSpeed = 0;
    // Layers that count as ground for the check ahead.
    LayerMask groundLayer;

    void OnEnable() override;
    void Start() override;
    // Move, then Rotation, then a stop when not moving.
    void FixedUpdate() override;
    // Stops the body whenever no ground lies ahead.
    void Update() override;

    // Horizontal direction of travel from the stick and the camera's axes: the vertical parts
    // are dropped and the result is not normalised.
    static Vec3 MoveDirection(const Vec3& cameraForward, const Vec3& cameraRight, float h, float v);
    // Speed factor per physics step: activeBarrierSpeed + activePowerSum while carving
    // (activeBarrierSpeed > 0), else playerMoveSpeed.
    static float SpeedFactor(float playerMoveSpeed, float activeBarrierSpeed, float activePowerSum);

    static void Describe(TypeBuilder<PlayerMovement>& t);

  private:
    bool CanMoveForward() const;
    void Move();
    void Rotation();
    void SetVelocity(const Vec3& velocity);

    // World Euler angles after the last turning step; the facing is held there while the
    // stick is released.
    Vec3 lastSavedRot{0, 0, 0};
    // Set on enabling: the first turning step takes the facing the object has then (its scene
    // facing, or where a port set it ashore) instead of an older one.
    bool takeCurrentFacing_ = true;
};

}  // namespace floe
