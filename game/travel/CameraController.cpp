/*
 * Moves a follower transform towards a target plus a fixed offset, closing part of the gap on each
 * step. Start takes follower and target from the virtual camera rig and the player, and
 * ChangeTarget later swaps them. One flag decides whether the physics or the frame step does the
 * moving, so both never move it.
 */
#include "game/travel/CameraController.hpp"

#include <algorithm>

#include "game/player/PlayerController.hpp"
#include "game/travel/VirtualCameraController.hpp"

namespace floe {

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Field("activateFollowing", &CameraController::activateFollowing)
        .Field("followSpeed", &CameraController::followSpeed)
        .Field("follower", &CameraController::follower)
        .Field("target", &CameraController::target)
        .Field("playerOffset", &CameraController::playerOffset)
        .Field("fixedOffset", &CameraController::fixedOffset)
        .Field("followWithUpdate", &CameraController::followWithUpdate);
}

void CameraController::Start() {
    VirtualCameraController* vcc = VirtualCameraController::instance.Get();
    if (!vcc) return;
    // The list must be filled by now; the rig does that in its enable step.
    if (!vcc->playerCamsList.empty()) vcc->activeCam = vcc->playerCamsList.front();
    target =
        PlayerController::instance ? PlayerController::instance->cameraLookPoint : Ref<Transform>();
    follower = vcc->playerCams;
    if (follower && target) {
        // playerOffset keeps this first distance for later returns to the player, while
        // fixedOffset is the one in use and changes with the target.
        playerOffset = fixedOffset = follower->position() - target->position();
        follower->SetPosition(target->position() + playerOffset);
    }
    followWithUpdate = false;
}

void CameraController::FixedUpdate() {
    if (!followWithUpdate) Following(Time::fixedDeltaTime());
}

void CameraController::Update() {
    if (followWithUpdate) Following(Time::deltaTime());
}

void CameraController::Following(float deltaTime) {
    if (!activateFollowing) return;
    // The ship of an unloaded scene is gone: nothing to follow until a new target is set.
    if (!follower || !target) return;
    Vec3 p = follower->position();
    Vec3 t = target->position();
    // With followSpeed 5 and a 0.02 s step, k is 0.1 and a gap of 2 shrinks to 1.8. A 0.3 s step
    // would give 1.5, which the clamp cuts to 1 so the follower lands on its goal.
    float k = std::clamp(followSpeed * deltaTime, 0.f, 1.f);
    follower->SetPosition(p + (t + fixedOffset - p) * k);
}

void CameraController::ChangeTarget(bool changeToPlayer, Transform* _target, Transform* _follower) {
    if (changeToPlayer) {
        target = PlayerController::instance ? PlayerController::instance->cameraLookPoint
                                            : Ref<Transform>();
        follower = VirtualCameraController::instance ? VirtualCameraController::instance->playerCams
                                                     : Ref<Transform>();
        fixedOffset = playerOffset;
    } else {
        target = Ref<Transform>(_target);
        follower = Ref<Transform>(_follower);
        // Measured at the moment of the switch, so the follower starts with no gap to close and
        // does not jump.
        if (follower && target) fixedOffset = follower->position() - target->position();
    }
    followWithUpdate = !changeToPlayer;
}

}  // namespace floe
