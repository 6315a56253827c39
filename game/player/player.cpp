// The player subsystem: its components registered, the cargo grid of scene data checked, its
// singleton cleared between worlds.
#include "game/player/player.hpp"

#include <string>
#include <vector>

#include "game/player/PlayerController.hpp"
#include "game/player/PlayerFollowerObject.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/player/RagdollController.hpp"

namespace floe {

namespace {

// Scene data the cargo would divide by or index with.
void CheckPlayerData(World&, const std::vector<GameObject*>& roots, LoadContext& ctx) {
    // The context belongs to the caller and is overwritten below to say where an error lies, so
    // its three location fields are copied here and put back at the end.
    const std::string objectPath = ctx.objectPath, component = ctx.component, field = ctx.field;
    for (GameObject* root : roots) {
        std::vector<PlayerController*> players;
        root->GetComponentsInChildren<PlayerController>(players, true);
        for (PlayerController* p : players) {
            ctx.objectPath = p->gameObject().Path();
            ctx.component = PlayerController::kTypeName;
            // Reports through the shared context, so objectPath and component must be set before
            // it is called. A value of 0 gives an error, 1 passes.
            auto atLeastOne = [&](const char* field, int value) {
                if (value >= 1) return;
                ctx.field = field;
                ctx.Error("expected a count of at least 1, got " + std::to_string(value));
            };
            atLeastOne("maxCountOfMat_x", p->maxCountOfMat_x);
            atLeastOne("maxCountOfMat_z", p->maxCountOfMat_z);
            for (auto type : p->inCargoMaterialsList)
                if (type == GameController::MaterialTypes::None) {
                    ctx.field = "inCargoMaterialsList";
                    ctx.Error("expected material types other than None");
                    // One error per player is enough, however many None entries the list holds.
                    break;
                }
        }
    }
    ctx.objectPath = objectPath;
    ctx.component = component;
    ctx.field = field;
}

}  // namespace

// The types are added to whichever registry is passed in, on every call.
void RegisterPlayerComponents(TypeRegistry& registry) {
    registry.Add<PlayerMovement>();
    registry.Add<PlayerController>();
    registry.Add<PlayerFollowerObject>();
    registry.Add<RagdollController>();
    // The validator list is not tied to a registry, so this flag lasts for the whole process;
    // without it a second call would add the check again and report each error twice.
    static bool validatorAdded = false;
    if (!validatorAdded) {
        validatorAdded = true;
        AddSceneValidator(CheckPlayerData);
    }
}

void ResetPlayerStatics() {
    PlayerController::instance.Reset();
}

}  // namespace floe
