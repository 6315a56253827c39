#include "game/register_game.hpp"

#include "game/core/Flow.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"

namespace floe {

void RegisterEngineComponents(TypeRegistry&) {}

void RegisterGameComponents(TypeRegistry& r) {
    r.Add<SaveSystemManager>();
    r.Add<GameController>();
    r.Add<GameManager>();
    r.Add<SplashScreenController>();
    r.Add<PersistentObjectScript>();
    r.Add<AnimEvents>();
}

void ResetGameStatics() {
    GameController::instance.Reset();
    GameManager::instance.Reset();
    PersistentObjectScript::instance.Reset();
}

}  // namespace floe
