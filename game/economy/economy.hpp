#pragma once
// The base economy: pickups, construction sites, exchange buildings, upgrades and worker igloos.
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// Registers the economy's components and (once per process) its scene validator.
void RegisterEconomyComponents(TypeRegistry& registry);
// Forgets the running reveal of LevelUnlock and the listeners of the economy's events (between
// tests that reuse the process).
void ResetEconomyStatics();

// The scene validator: warns when two one-time money items, two construction sites, two worker
// igloos or two level unlocks would share a saved key, and rejects data the game would index
// with (a None material or snow type, too short price, speed, upgrade value or icon arrays) or that
// would turn payments round. The cargo grid's counts are checked with the player.
void ValidateEconomyScene(World& world, const std::vector<GameObject*>& roots, LoadContext& ctx);

}  // namespace floe
