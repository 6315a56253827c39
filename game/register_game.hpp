#pragma once
#include "engine/data/data.hpp"

namespace floe {

// Every engine service's components (physics, ui, camera, fx, anim, voxel, render...).
void RegisterEngineComponents(TypeRegistry& registry);
// Every game component, subsystem by subsystem.
void RegisterGameComponents(TypeRegistry& registry);

}  // namespace floe
