/*
 * Gathers the registration of all component types in two calls, one for the engine and one for the
 * game, and clears the game's static state between worlds. It holds no state itself: each function
 * hands over to the subsystems' own functions or works directly on the types and statics of the
 * classes included here.
 */
#include "game/register_game.hpp"

#include "engine/anim/anim.hpp"
#include "engine/camera/camera.hpp"
#include "engine/fx/fx.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/core/AnimEvents.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/PersistentObjectScript.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/core/SplashScreenController.hpp"
#include "game/economy/economy.hpp"
#include "game/feel/feel.hpp"
#include "game/guidance/guidance.hpp"
#include "game/islands/islands.hpp"
#include "game/player/player.hpp"
#include "game/travel/travel.hpp"
#include "game/tutorial/tutorial.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/MaterialHudBox.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void RegisterEngineComponents(TypeRegistry& r) {
    RegisterPhysicsComponents(r);
    RegisterUiComponents(r);
    RegisterCameraComponents(r);
    RegisterFxComponents(r);
    RegisterAnimComponents(r);
    RegisterVoxelComponents(r);
    RegisterRenderComponents(r);
}

// Core and UI types are added one by one, the other subsystems through their own functions. A new
// core or UI component needs its own line here to be known to the registry.
void RegisterGameComponents(TypeRegistry& r) {
    r.Add<SaveSystemManager>();
    r.Add<GameController>();
    r.Add<GameManager>();
    r.Add<SplashScreenController>();
    r.Add<PersistentObjectScript>();
    r.Add<AnimEvents>();
    r.Add<UIController>();
    r.Add<InGamePanel>();
    r.Add<MaterialHudBox>();
    RegisterPlayerComponents(r);
    RegisterTutorialComponents(r);
    RegisterIslandsComponents(r);
    RegisterEconomyComponents(r);
    RegisterTravelComponents(r);
    RegisterFeelComponents(r);
    RegisterGuidanceComponents(r);
}

// Statics outlive the world whose objects they refer to, so they are cleared by hand. Besides the
// singletons this covers levelIndexLoaded, fpsRead and upgradeLevelsRestored, which would
// otherwise carry over into the next world. A new static in these classes needs a line here.
void ResetGameStatics() {
    GameController::instance.Reset();
    GameController::levelIndexLoaded.Clear();
    GameController::fpsRead.Clear();
    GameManager::instance.Reset();
    GameManager::upgradeLevelsRestored.Clear();
    PersistentObjectScript::instance.Reset();
    UIController::instance.Reset();
    ResetPlayerStatics();
    ResetTutorialStatics();
    ResetIslandsStatics();
    ResetEconomyStatics();
    ResetTravelStatics();
    ResetFeelStatics();
    ResetGuidanceStatics();
}

}  // namespace floe
