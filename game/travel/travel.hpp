#pragma once
// Travel and cameras: the ports and the ship's journeys, the base controller, the camera rig.
#include "engine/data/data.hpp"

namespace floe {

void RegisterTravelComponents(TypeRegistry& registry);
void ResetTravelStatics();

}  // namespace floe
