#pragma once
// The game's pause. The player pauses from the settings panel; the host pauses the game while
// the page or window is hidden. While paused the world does not step at all (no game time, no
// physics, no routines), so nothing jumps when it resumes: the next frame is an ordinary one,
// capped by the engine like any other. The UI still takes touches, so the panel can resume.
#include "engine/core/core.hpp"

namespace floe {

struct GamePause {
    // The player's pause (the settings panel). Effect loops are held while it lasts.
    static void SetPaused(bool paused);
    // Paused by the player or hidden.
    static bool IsPaused();
    static bool userPaused();
    // The host: the page or window went out of sight (true) or came back (false). Every sound
    // is held while hidden.
    static void SetHidden(bool hidden);
    static bool IsHidden();
    // One host frame: routes this frame's touches to the UI (always), then steps the world by
    // deltaSeconds unless the game or the host (hostPaused) is paused.
    static void HostFrame(World& world, float deltaSeconds, bool hostPaused = false);
    // Not paused, not hidden (a new run).
    static void Reset();
};

}  // namespace floe
