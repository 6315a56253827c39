#pragma once
// Islands, the cutter, shore buildings and the level controller.
#include "engine/data/data.hpp"

namespace floe {

// Registers VoxelModifierShipPart, SnowLand, SnowLandHelper, LevelPart, LevelBuilding, SnowBlock
// and LevelController.
void RegisterIslandsComponents(TypeRegistry& registry);
// Clears the subsystem's singletons (it has none today; kept so the game can call every reset).
void ResetIslandsStatics();

}  // namespace floe
