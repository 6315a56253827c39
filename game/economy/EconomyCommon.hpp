#pragma once
// Small helpers shared by the economy components (not a component header).
#include "engine/data/data.hpp"

namespace floe {

// Reports a tutorial step when there is a tutorial; the tutorial ignores steps that are not active.
void ReportTutorialStep(int step);
// Destroys every collider on the object itself and its rigid body, so that it neither triggers
// again nor falls.
void RemovePhysics(GameObject& object);
// Punch with the game's fixed feel (vibrato 10, elasticity 1).
void PunchScale(Transform& target, float amount, float seconds);

}  // namespace floe
