/*
 * Makes the island components known to the type registry and hooks in their scene check.
 */
#include "game/islands/LevelBuilding.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/LevelPart.hpp"
#include "game/islands/SnowBlock.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/islands/SnowLandHelper.hpp"
#include "game/islands/VoxelModifierShipPart.hpp"
#include "game/islands/islands.hpp"

namespace floe {

void RegisterIslandsComponents(TypeRegistry& r) {
    r.Add<VoxelModifierShipPart>();
    r.Add<SnowLand>();
    r.Add<SnowLandHelper>();
    r.Add<LevelPart>();
    r.Add<LevelBuilding>();
    r.Add<SnowBlock>();
    r.Add<LevelController>();
    // Lasts for the whole process, so registering again adds the types to the given registry but
    // not the check a second time.
    static bool validatorAdded = false;
    if (!validatorAdded) {
        validatorAdded = true;
        AddSceneValidator(ValidateIslandsScene);
    }
}

void ResetIslandsStatics() {}

}  // namespace floe
