/*
 * Each physics step reads the stick, sets the body's velocity through Move, then turns the object
 * through Rotation; the frame step only stops the body early when the ground check fails between
 * physics steps. Without a UI controller the stick reads as zero, and without a camera the world
 * axes stand in for the view. The facing is kept in lastSavedRot between steps, and enabling the
 * component discards the stored one.
 */
#include "game/player/PlayerMovement.hpp"

#include <algorithm>
#include <cmath>

#include "engine/camera/camera.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameManager.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void PlayerMovement::Describe(TypeBuilder<PlayerMovement>& t) {
    t.Field("rb", &PlayerMovement::rb)
        .Field("forwardChecker", &PlayerMovement::forwardChecker)
        .Field("moving", &PlayerMovement::moving)
        .Field("rotateSpeed", &PlayerMovement::rotateSpeed)
        .Field("groundLayer", &PlayerMovement::groundLayer)
        .Field("lastSavedRot", &PlayerMovement::lastSavedRot);
}

// The direction shortens as the camera tilts: forward (0, -0.6, 0.8), right (1, 0, 0), h = 0.5 and
// v = 1 give (0.5, 0, 0.8).
Vec3 PlayerMovement::MoveDirection(const Vec3& cameraForward, const Vec3& cameraRight, float h,
                                   float v) {
    return {cameraForward.x * v + cameraRight.x * h, 0, cameraForward.z * v + cameraRight.z * h};
}

// The power sum counts only while a barrier speed is set: barrier 3 and power 2 give 5, but
// barrier 0 and power 2 give playerMoveSpeed alone.
float PlayerMovement::SpeedFactor(float playerMoveSpeed, float activeBarrierSpeed,
                                  float activePowerSum) {
    return activeBarrierSpeed > 0 ? activeBarrierSpeed + activePowerSum : playerMoveSpeed;
}

void PlayerMovement::OnEnable() {
    // Only a mark, not a reading: Port activates the player first and sets its rotation
    // afterwards, so the facing is read in the next turning step.
    takeCurrentFacing_ = true;
}

void PlayerMovement::Start() {
    if (!rb) rb = Ref<Rigidbody>(GetComponent<Rigidbody>());
}

void PlayerMovement::FixedUpdate() {
    Move();
    // Runs even when the way is blocked, so the player can still turn while standing still.
    Rotation();
    if (!moving) SetVelocity({0, 0, 0});
}

void PlayerMovement::Update() {
    if (!CanMoveForward()) SetVelocity({0, 0, 0});
}

void PlayerMovement::SetVelocity(const Vec3& velocity) {
    if (rb) rb->velocity = velocity;
}

bool PlayerMovement::CanMoveForward() const {
    // Without a checker the body never moves.
    if (!forwardChecker) return false;
    return !Physics::OverlapBox(forwardChecker->position(), forwardChecker->localScale(),
                                Quat(1, 0, 0, 0), groundLayer)
                .empty();
}

namespace {
Joystick* Stick() {
    if (!UIController::instance || !UIController::instance->inGamePanel) return nullptr;
    return UIController::instance->inGamePanel->joystick.Get();
}
}  // namespace

void PlayerMovement::Move() {
    Camera* camera = Camera::main();
    Joystick* stick = Stick();
    Vec3 f = camera ? camera->forward() : kForward;
    Vec3 r = camera ? camera->right() : kRight;
    float v = stick ? stick->vertical() : 0.f;
    float h = stick ? stick->horizontal() : 0.f;
    Vec3 d = MoveDirection(f, r, h, v);
    // Absolute values, so that opposite deflections such as 0.5 and -0.5 do not cancel out.
    moving = std::abs(v) + std::abs(h) > 0;

    if (CanMoveForward()) {
        const GameManager* gm = GameManager::instance.Get();
        float s =
            gm ? SpeedFactor(gm->playerMoveSpeed, gm->activeBarrierSpeed, gm->activePowerSum) : 0.f;
        float t = Time::fixedDeltaTime();
        // The whole velocity is replaced, so any vertical speed is set back to 0 here too.
        SetVelocity({d.x * s * t, 0, d.z * s * t});
    } else {
        SetVelocity({0, 0, 0});
        moving = false;
    }
}

void PlayerMovement::Rotation() {
    Joystick* stick = Stick();
    float v = stick ? stick->vertical() : 0.f;
    float h = stick ? stick->horizontal() : 0.f;
    Transform& self = transform();
    if (takeCurrentFacing_) {
        lastSavedRot = self.eulerAngles();
        takeCurrentFacing_ = false;
    }
    // The stick is taken along the world axes here, whereas Move takes it along the camera's.
    Vec3 d = kRight * h + kForward * v;
    if (ApproxEqual(d, {0, 0, 0})) {
        // Written on every idle step, which undoes any other turn made since the last one.
        self.SetEulerAngles(lastSavedRot);
        return;
    }
    // For example, rotateSpeed 10 with a 0.02 s step turns a fifth of the way; the clamp prevents
    // overshoot on large values.
    float t = std::clamp(rotateSpeed * Time::fixedDeltaTime(), 0.f, 1.f);
    self.SetRotation(Nlerp(self.rotation(), LookRotation(d, kUp), t));
    lastSavedRot = self.eulerAngles();
}

}  // namespace floe
