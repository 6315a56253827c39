/*
 * Brings a world up in a fixed order: component types, then build settings, then the first scene,
 * stopping with false and `error` set when the settings or the scene fail.
 */
#include "game/boot.hpp"

#include "game/register_game.hpp"

namespace floe {

void RegisterAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngineComponents(TypeRegistry::Global());
    RegisterGameComponents(TypeRegistry::Global());
}

bool PrepareWorld(World& world, std::string& error) {
    RegisterAllComponents();
    BuildSettings settings;
    if (!LoadBuildSettings("build.json", settings, error)) return false;
    ApplyBuildSettings(world, settings);
    return true;
}

bool BootGame(World& world, std::string& error) {
    if (!PrepareWorld(world, error)) return false;
    ResetGameStatics();
    world.LoadScene(0);
    // Applied here so that failed() below already reflects this scene.
    world.ApplyPendingSceneLoad();
    if (world.failed()) {
        error = world.failure();
        return false;
    }
    return true;
}

}  // namespace floe
