/*
 * Switches between two virtual cameras by swapping their priorities between 1 and 0, and hands the
 * matching target to the CameraController. Awake claims the static instance, OnEnable gathers the
 * player's cameras from the children of playerCams, and Start launches the routine that moves the
 * rig under the persistent root. ChangeCamera then works on activeCam and on the last secondary
 * camera it was given.
 */
#include "game/travel/VirtualCameraController.hpp"

#include "game/core/PersistentObjectScript.hpp"
#include "game/travel/CameraController.hpp"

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
        // Set before the destroy call so that OnEnable, should it still run, collects nothing for
        // this rig.
        duplicate_ = true;
        world().DestroyImmediate(&gameObject());
        return;
    }
    instance = Ref<VirtualCameraController>(this);
}

void VirtualCameraController::OnEnable() {
    if (duplicate_ || !playerCams) return;
    for (Transform* child : playerCams->children())
        playerCamsList.emplace_back(child->gameObject().GetComponent<VirtualCamera>());
}

void VirtualCameraController::Start() {
    StartRoutine(WaitFrame());
}

Routine VirtualCameraController::WaitFrame() {
    co_await WaitForEndOfFrame{};
    if (PersistentObjectScript::instance)
        transform().SetParent(&PersistentObjectScript::instance->transform(), true);
}

// activeSecondaryCM keeps the last non-null _derivedCM, so the way back needs no camera: after
// ChangeCamera(false, ship, t) the priorities are 0 and 1, and ChangeCamera(true, nullptr,
// nullptr) turns them to 1 and 0.
void VirtualCameraController::ChangeCamera(bool changeToPlayer, VirtualCamera* _derivedCM,
                                           Transform* _target) {
    if (_derivedCM) activeSecondaryCM = Ref<VirtualCamera>(_derivedCM);
    if (activeCam) activeCam->priority = changeToPlayer ? 1 : 0;
    if (activeSecondaryCM) activeSecondaryCM->priority = changeToPlayer ? 0 : 1;
    if (!cameraController) return;
    if (changeToPlayer)
        cameraController->ChangeTarget(true, nullptr, nullptr);
    else
        cameraController->ChangeTarget(
            false, _target, activeSecondaryCM ? &activeSecondaryCM->transform() : nullptr);
}

}  // namespace floe
