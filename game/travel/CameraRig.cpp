/*
 * Switches the view between the player and the ship by camera priorities, and keeps the matching
 * camera transform trailing its target. The rig collects its cameras on enabling, the follower
 * picks the first of them in its Start, and ChangeCamera then drives both the priorities and the
 * follower. The parts find each other through the rig's static instance, which the first rig to
 * wake holds.
 */
#include "game/travel/CameraRig.hpp"

#include <algorithm>

#include "game/core/Flow.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

void VirtualCameraController::Describe(TypeBuilder<VirtualCameraController>& t) {
    t.Field("cameraController", &VirtualCameraController::cameraController)
        .Field("playerCams", &VirtualCameraController::playerCams)
        .Field("activeCam", &VirtualCameraController::activeCam)
        .Field("activeSecondaryCM", &VirtualCameraController::activeSecondaryCM)
        .Field("playerCamsList", &VirtualCameraController::playerCamsList);
}

void VirtualCameraController::Awake() {
    // A second rig arriving with a reloaded scene removes itself before it can act, so the
    // first one keeps driving the cameras.
    if (instance && instance.Get() != this) {
        // Set before the destruction, since the object must not be touched after it; OnEnable
        // checks it and leaves the list alone.
        duplicate_ = true;
        world().DestroyImmediate(&gameObject());
        return;
    }
    instance = Ref<VirtualCameraController>(this);
}

void VirtualCameraController::OnEnable() {
    if (duplicate_ || !playerCams) return;
    // Child order matters: the first child's camera becomes activeCam in CameraController::Start.
    for (Transform* child : playerCams->children())
        playerCamsList.emplace_back(child->gameObject().GetComponent<VirtualCamera>());
}

void VirtualCameraController::Start() {
    StartRoutine(WaitFrame());
}

Routine VirtualCameraController::WaitFrame() {
    // The move under the persistent object waits until the frame's other work is done; if there is
    // no such object by then, the rig keeps its parent.
    co_await WaitForEndOfFrame{};
    if (PersistentObjectScript::instance)
        transform().SetParent(&PersistentObjectScript::instance->transform(), true);
}

// The higher priority wins: going to the ship sets the player's camera to 0 and the ship's to 1,
// and returning swaps them.
void VirtualCameraController::ChangeCamera(bool changeToPlayer, VirtualCamera* _derivedCM,
                                           Transform* _target) {
    // Remembered across calls, so a return to the player can pass null and still lower the camera
    // that was live.
    if (_derivedCM) activeSecondaryCM = Ref<VirtualCamera>(_derivedCM);
    if (activeCam) activeCam->priority = changeToPlayer ? 1 : 0;
    if (activeSecondaryCM) activeSecondaryCM->priority = changeToPlayer ? 0 : 1;
    // The priorities are already set, so the view switches even without a follower.
    if (!cameraController) return;
    if (changeToPlayer)
        cameraController->ChangeTarget(true, nullptr, nullptr);
    else
        cameraController->ChangeTarget(
            false, _target, activeSecondaryCM ? &activeSecondaryCM->transform() : nullptr);
}

void CameraController::Describe(TypeBuilder<CameraController>& t) {
    t.Field("activateFollowing", &CameraController::activateFollowing)
        .Field("followSpeed", &CameraController::followSpeed)
        .Field("follower", &CameraController::follower)
        .Field("target", &CameraController::target)
        .Field("playerOffset", &CameraController::playerOffset)
        .Field("fixedOffset", &CameraController::fixedOffset)
        .Field("followWithUpdate", &CameraController::followWithUpdate);
}

// Needs the rig's instance and its camera list, which are set in the wake and enable steps;
// without a rig nothing is set up.
void CameraController::Start() {
    VirtualCameraController* vcc = VirtualCameraController::instance.Get();
    if (!vcc) return;
    if (!vcc->playerCamsList.empty()) vcc->activeCam = vcc->playerCamsList.front();
    target =
        PlayerController::instance ? PlayerController::instance->cameraLookPoint : Ref<Transform>();
    follower = vcc->playerCams;
    if (follower && target) {
        // Both offsets start equal; only fixedOffset changes when a ship is followed.
        playerOffset = fixedOffset = follower->position() - target->position();
        follower->SetPosition(target->position() + playerOffset);
    }
    followWithUpdate = false;
}

// The player's body is moved by physics, so its follower keeps to the same step; followWithUpdate
// hands the work to Update instead.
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
    // The fraction applies to the remaining gap, so the follower slows as it gets near: at k = 0.5
    // a gap of 4 becomes 2, then 1.
    float k = std::clamp(followSpeed * deltaTime, 0.f, 1.f);
    follower->SetPosition(p + (t + fixedOffset - p) * k);
}

void CameraController::ChangeTarget(bool changeToPlayer, Transform* _target, Transform* _follower) {
    if (changeToPlayer) {
        target = PlayerController::instance ? PlayerController::instance->cameraLookPoint
                                            : Ref<Transform>();
        follower = VirtualCameraController::instance ? VirtualCameraController::instance->playerCams
                                                     : Ref<Transform>();
        // Restores the distance from Start rather than measuring again, because the player may
        // have moved far from the idle follower; the follower then eases back into place.
        fixedOffset = playerOffset;
    } else {
        target = Ref<Transform>(_target);
        follower = Ref<Transform>(_follower);
        // With either one missing the old offset stays, which does no harm as Following then
        // returns early.
        if (follower && target) fixedOffset = follower->position() - target->position();
    }
    followWithUpdate = !changeToPlayer;
}

void CameraLooker::Update() {
    if (!look) return;
    VirtualCameraController* vcc = VirtualCameraController::instance.Get();
    if (vcc && vcc->activeCam) transform().LookAt(vcc->activeCam->transform().position());
}

}  // namespace floe
