/*
 * Adds the tutorial's component types to the given registry; the reset empties the controller
 * reference and clears activePointFound, both statics that outlive a world.
 */
#include "game/tutorial/tutorial.hpp"

#include "game/tutorial/Indicator.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/TutorialPoint.hpp"

namespace floe {

void RegisterTutorialComponents(TypeRegistry& registry) {
    registry.Add<TutorialController>();
    registry.Add<TutorialPoint>();
    registry.Add<Indicator>();
}

void ResetTutorialStatics() {
    TutorialController::instance.Reset();
    TutorialController::activePointFound.Clear();
}

}  // namespace floe
