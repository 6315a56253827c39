/*
 * Adds the tutorial's component types to the registry it is given and, on reset, empties the
 * static reference to the controller.
 */
#include "game/tutorial/Indicator.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/TutorialPoint.hpp"
#include "game/tutorial/tutorial.hpp"

namespace floe {

void RegisterTutorialComponents(TypeRegistry& registry) {
    registry.Add<TutorialController>();
    registry.Add<TutorialPoint>();
    registry.Add<Indicator>();
}

void ResetTutorialStatics() {
    TutorialController::instance.Reset();
}

}  // namespace floe
