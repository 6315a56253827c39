/*
 * Declares the travel subsystem's registration and singleton reset for game-wide setup.
 */
#pragma once
#include "engine/data/data.hpp"

namespace floe {

void RegisterTravelComponents(TypeRegistry& registry);
void ResetTravelStatics();

}  // namespace floe
