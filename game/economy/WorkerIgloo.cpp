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
    int saved = SaveSystemManager::LoadField(key, 0);
    addWorkerOnce = saved != 0;
    if (saved != 0) return;
    // Without a player the helper could not be counted; the flag stays clear for a later start.
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    player->AddActiveHelper();
    SaveSystemManager::SaveField(key, 1);
}

}  // namespace floe
