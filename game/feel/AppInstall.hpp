#pragma once
// Installing the game as an app on the player's home screen. Only the host knows whether that is
// offered right now (a phone's browser may offer it; the desktop and headless runs never do), so
// it hands in two functions; the settings panel shows its "Install" entry while one is offered.
#include <functional>

namespace floe {

struct AppInstall {
    // offered: whether installing is possible now; prompt: shows the host's own dialog, false
    // when it had nothing to show. Empty functions (the default) mean never offered.
    static void SetHost(std::function<bool()> offered, std::function<bool()> prompt);
    static bool IsOffered();
    // Shows the host's dialog; false when nothing is offered.
    static bool Prompt();
};

}  // namespace floe
