#pragma once
// The tutorial subsystem: TutorialController, TutorialPoint, Indicator.
#include "engine/data/data.hpp"

namespace floe {

// Registers the tutorial's component types (idempotent).
void RegisterTutorialComponents(TypeRegistry& registry);
// Clears the tutorial's singleton and event (between worlds in one process).
void ResetTutorialStatics();

}  // namespace floe
