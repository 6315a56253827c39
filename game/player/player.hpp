#pragma once
// The player subsystem: PlayerMovement, PlayerController with its CargoHold,
// PlayerFollowerObject, RagdollController.
#include "engine/data/data.hpp"

namespace floe {

// Registers the player's component types and its scene checks (idempotent).
void RegisterPlayerComponents(TypeRegistry& registry);
// Clears the player's singleton (between worlds in one process).
void ResetPlayerStatics();

}  // namespace floe
