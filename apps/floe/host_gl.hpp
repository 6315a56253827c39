#pragma once
// Hosts that need a GL context. Without GL in the build they report that and return non-zero.
#include "apps/floe/driver.hpp"
#include "apps/floe/host.hpp"

namespace floe {

// A window on the desktop, the canvas in the browser: the game as a player plays it.
int RunWindowed(const AppOptions& options);
// Gives the driver a `screenshot` that renders the world into an offscreen GL context, created
// on first use (no-op in builds without GL).
void AttachScreenshots(Driver& driver, World& world);
void DetachScreenshots();

}  // namespace floe
