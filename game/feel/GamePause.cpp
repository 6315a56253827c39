/*
 * Keeps the player's pause and the host's hidden state apart, so that ending one does not lift the
 * other.
 */
#include "game/feel/GamePause.hpp"

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"

namespace floe {

namespace {
bool g_userPaused = false;
bool g_hidden = false;
}  // namespace

void GamePause::SetPaused(bool paused) {
    g_userPaused = paused;
    Audio::SetPaused(paused);
}

bool GamePause::IsPaused() {
    return g_userPaused || g_hidden;
}
bool GamePause::userPaused() {
    return g_userPaused;
}

void GamePause::SetHidden(bool hidden) {
    g_hidden = hidden;
    Audio::SetSuspended(hidden);
}

bool GamePause::IsHidden() {
    return g_hidden;
}

void GamePause::HostFrame(World& world, float deltaSeconds, bool hostPaused) {
    // Must precede the pause test: the tap that closes the settings panel arrives while the world
    // stands still.
    Input::BeginFrame(world);
    if (hostPaused || IsPaused()) return;
    world.Frame(deltaSeconds);
}

void GamePause::Reset() {
    // Uses the setters so that the audio holds are released with the flags.
    SetPaused(false);
    SetHidden(false);
}

}  // namespace floe
