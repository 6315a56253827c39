/*
 * Hands the scene's frame rate to the world, then loads scene 1 from a one-second routine.
 */
#include "game/core/SplashScreenController.hpp"

namespace floe {

void SplashScreenController::Awake() {
    world().targetFrameRate = targetFrameRate;
}

void SplashScreenController::Start() {
    StartRoutine(LoadGame());
}

Routine SplashScreenController::LoadGame() {
    co_await WaitForSeconds(1.0);
    world().LoadScene(1);
}

}  // namespace floe
