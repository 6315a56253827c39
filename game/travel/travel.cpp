/*
 * Registers the travel and camera components with the type registry, and empties the two static
 * singleton references, which as statics outlive the world whose components they name.
 */
#include "game/travel/travel.hpp"

#include "game/travel/BaseController.hpp"
#include "game/travel/CameraController.hpp"
#include "game/travel/CameraLooker.hpp"
#include "game/travel/Port.hpp"
#include "game/travel/VirtualCameraController.hpp"

namespace floe {

void RegisterTravelComponents(TypeRegistry& r) {
    r.Add<Port>();
    r.Add<BaseController>();
    r.Add<VirtualCameraController>();
    r.Add<CameraController>();
    r.Add<CameraLooker>();
}

void ResetTravelStatics() {
    BaseController::instance.Reset();
    VirtualCameraController::instance.Reset();
}

}  // namespace floe
