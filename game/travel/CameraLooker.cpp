/*
 * Each frame, while look is set, turns the object towards the rig's activeCam, and leaves its
 * rotation alone without one.
 */
#include "game/travel/CameraLooker.hpp"

#include "game/travel/VirtualCameraController.hpp"

namespace floe {

void CameraLooker::Update() {
    if (!look) return;
    VirtualCameraController* vcc = VirtualCameraController::instance.Get();
    if (vcc && vcc->activeCam) transform().LookAt(vcc->activeCam->transform().position());
}

}  // namespace floe
