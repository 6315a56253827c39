#include "game/economy/WorkerIgloo.hpp"

#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

void WorkerIgloo::Describe(TypeBuilder<WorkerIgloo>& t) {
    t.Field("addWorkerOnce", &WorkerIgloo::addWorkerOnce);
}

std::string WorkerIgloo::SaveKey() const {
    Transform* ancestor = &transform();
    for (int up = 0; up < 3 && ancestor; ++up) ancestor = ancestor->parent();
    return (ancestor ? ancestor->gameObject().name() : std::string()) + "addWorkerOnce";
}

void WorkerIgloo::Start() {
    std::string key = SaveKey();
    addWorkerOnce = SaveSystemManager::LoadFlag(key);
    if (addWorkerOnce) return;
    // Without a player the helper could not be counted; the flag stays clear for a later start.
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    // Counted and flagged together, so a kill in between never adds the helper twice.
    SaveSystemManager::SaveBatch helper;
    player->AddActiveHelper();
    SaveSystemManager::SaveField(key, 1);
}

}  // namespace floe
