#pragma once

// What scene code includes: the physics components, the system and the Physics queries, with
// the simulation below them. Code that needs only the simulation includes world.hpp (or
// shapes.hpp for the shapes alone), which know nothing of the scene.

#include "engine/physics/physics_components.hpp"
