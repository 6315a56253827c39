#pragma once
// Game feel: sounds, music and vibration for the player's events, the settings panel with its
// saved toggles, and the game's pause.
#include "engine/data/data.hpp"

namespace floe {

void RegisterFeelComponents(TypeRegistry& registry);
// Clears the feel singleton and lifts the pause (between worlds in one process, e.g. tests).
void ResetFeelStatics();

}  // namespace floe
