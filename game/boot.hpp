#pragma once
// Bringing the game up in a world: every component type registered, the build settings applied,
// the first scene loaded. Shared by the program, the tests and the bots.
#include <string>

#include "engine/data/data.hpp"

namespace floe {

// Registers the engine's and the game's component types (once per process).
void RegisterAllComponents();
// Registers types, reads assets/build.json and applies it to the world. False with `error` set.
bool PrepareWorld(World& world, std::string& error);
// PrepareWorld, then loads build index 0 at once (the splash scene). False with `error` set.
bool BootGame(World& world, std::string& error);
// Clears the game's static singletons (between worlds in one process, e.g. tests).
void ResetGameStatics();

}  // namespace floe
