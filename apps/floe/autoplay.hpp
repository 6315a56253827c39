#pragma once
// The bot that plays like a player: it reads what is on screen (the game's state) to decide, and
// acts only through the player's inputs (the joystick, a finger held, taps on buttons).
#include <functional>
#include <string>

#include "apps/floe/driver.hpp"
#include "engine/core/core.hpp"

namespace floe {

struct BotOptions {
    double maxGameSeconds = 30 * 60;
    int levelsWanted = 5;
    // Called at every milestone with a short name ("base", "level 1", "site built"...).
    std::function<void(const std::string& milestone)> onMilestone;
    // Called after every frame.
    std::function<void()> onFrame;
    // When set, the run ends as soon as this returns true (instead of at the goal).
    std::function<bool()> stopWhen;
};

// Plays from whatever the store holds until the tutorial is over and `levelsWanted` levels are
// complete (or the time bound). Prints one line per milestone and, last, one JSON summary line.
// Returns 0 when the goal was reached, 1 otherwise.
int PlayBot(World& world, Driver& driver, const BotOptions& options, std::ostream& out);

}  // namespace floe
