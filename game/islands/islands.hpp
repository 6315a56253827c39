#pragma once
// Islands, the cutter, shore buildings and the level controller.
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// Registers VoxelModifierShipPart, SnowLand, SnowLandHelper, LevelPart, LevelBuilding, SnowBlock
// and LevelController.
void RegisterIslandsComponents(TypeRegistry& registry);
// Scene check (added by RegisterIslandsComponents), so that a level whose islands could never be
// cut, measured or counted fails to load with a message naming the field: islands with a snow
// type, a volume carrying a SnowLandHelper and a shore building; buildings with slots; parts and
// levels whose children carry what they count; cutters with a modifier and a target point.
void ValidateIslandsScene(World& world, const std::vector<GameObject*>& roots, LoadContext& ctx);
// Clears the subsystem's singletons (it has none today; kept so the game can call every reset).
void ResetIslandsStatics();

}  // namespace floe
