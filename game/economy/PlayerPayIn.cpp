// The player's side of paying into construction sites: a pay-in routine and its rate ramp.
#include <algorithm>

#include "game/core/GameManager.hpp"
#include "game/core/Saturating.hpp"
#include "game/economy/Construction.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

void PlayerController::StartBuildingConstruction(Construction& construction) {
    if (StartBuildingConstructionCoroutine) return;
    // The ramp first, so the first transfer (same frame) already has its amount.
    increasePerMoneyCountCoroutine = StartRoutine(IncreasePerMoneyCountRoutine());
    StartBuildingConstructionCoroutine =
        StartRoutine(StartBuildingConstructionRoutine(Ref<Construction>(&construction)));
}

void PlayerController::StopBuildingConstruction() {
    if (!StartBuildingConstructionCoroutine) return;
    StopRoutine(StartBuildingConstructionCoroutine);
    StopRoutine(increasePerMoneyCountCoroutine);
    StartBuildingConstructionCoroutine.Clear();
    increasePerMoneyCountCoroutine.Clear();
}

Routine PlayerController::IncreasePerMoneyCountRoutine() {
    int step = GameManager::instance ? GameManager::instance->moneyCountPerTransfer : 0;
    perReceiveMoneyCount = step;
    for (;;) {
        co_await WaitForSeconds(GameManager::instance
                                    ? GameManager::instance->duplicationOfMoneyTransferInSeconds
                                    : 0.f);
        // A very long stay saturates instead of wrapping round to a negative amount.
        perReceiveMoneyCount = SaturatingAdd(perReceiveMoneyCount, step);
    }
}

Routine PlayerController::StartBuildingConstructionRoutine(Ref<Construction> construction) {
    for (;;) {
        Construction* site = construction.Get();
        if (!site) {
            StopBuildingConstruction();
            co_return;
        }
        if (moneyCount > 0)
            site->AddMoneyToConstruction(std::min(perReceiveMoneyCount, moneyCount));
        // A completed site has hidden itself: the pay-in ends by itself.
        if (!site->gameObject().activeInHierarchy()) {
            StopBuildingConstruction();
            co_return;
        }
        co_await WaitForSeconds(GameManager::instance ? GameManager::instance->sendMoneyEverySeconds
                                                      : 0.f);
    }
}

}  // namespace floe
