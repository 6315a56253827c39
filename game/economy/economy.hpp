#pragma once
// The base economy: pickups, construction sites, exchange buildings, upgrades and worker igloos.
#include <vector>

#include "engine/data/data.hpp"

namespace floe {

// Registers the economy's components and (once per process) its scene validator.
void RegisterEconomyComponents(TypeRegistry& registry);
// The economy keeps no singletons of its own; present so every subsystem resets the same way.
void ResetEconomyStatics();

// The scene validator: warns when two one-time money items, two construction sites or two worker
// igloos would share a saved key, and rejects data the game would index with (a None material or
// snow type, too short price, speed, upgrade value or icon arrays) or that would turn payments
// round. The cargo grid's counts are checked with the player.
void ValidateEconomyScene(World& world, const std::vector<GameObject*>& roots, LoadContext& ctx);

}  // namespace floe
