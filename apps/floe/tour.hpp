#pragma once
// The screenshot tour (--tour DIR, desktop build): key moments of the first loop saved as
// pictures; without GL in the build it reports that and returns non-zero.
#include "apps/floe/host.hpp"

namespace floe {

// Screenshots of key moments into options.tourDir; non-zero when a moment was missed or a label
// left the screen or was too small on one of the phone screens.
int RunTour(const AppOptions& options);

}  // namespace floe
