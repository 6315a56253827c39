#pragma once
// Guidance beside the tutorial: the next-goal hint, celebrations of the big moments, and cues
// for what cannot be done (a full cargo, coins missing).
#include "engine/data/data.hpp"

namespace floe {

void RegisterGuidanceComponents(TypeRegistry& registry);
// Clears the guidance singletons (between worlds in one process).
void ResetGuidanceStatics();

}  // namespace floe
