// GameManager's start step: the upgrade state restored from the save store.
#include <algorithm>
#include <cmath>

#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

namespace {

// Saved levels beyond the scene's table (an edited store, a shortened table) would index past
// its arrays; they are brought into [-1, last level] with one log line.
int LoadUpgradeLevel(GameController::UpgradeTypes kind, int current,
                     const std::vector<int>& prices) {
    std::string key = EnumName(kind);
    int loaded = SaveSystemManager::LoadField(key, current);
    int highest = static_cast<int>(prices.size()) - 1;
    int clamped = std::clamp(loaded, -1, highest);
    if (clamped != loaded)
        Log::Error("Saved upgrade level " + key + " = " + std::to_string(loaded) +
                   " is outside [-1, " + std::to_string(highest) + "]; using " +
                   std::to_string(clamped));
    return clamped;
}

float LoadSpeed(const std::string& key, float current) {
    float loaded = SaveSystemManager::LoadField(key, current);
    if (std::isfinite(loaded)) return loaded;
    Log::Error("Saved " + key + " is not a finite number; keeping " + std::to_string(current));
    return current;
}

}  // namespace

void GameManager::Start() {
    speedUpgradeIndex = LoadUpgradeLevel(GameController::UpgradeTypes::Speed, speedUpgradeIndex,
                                         speedUpgradePrices);
    capacityUpgradeIndex = LoadUpgradeLevel(GameController::UpgradeTypes::Capacity,
                                            capacityUpgradeIndex, capacityUpgradePrices);
    grinderUpgradeIndex = LoadUpgradeLevel(GameController::UpgradeTypes::Grinder,
                                           grinderUpgradeIndex, grinderUpgradePrices);
    if (PlayerController::instance) PlayerController::instance->GrinderPartsAppear();
    playerMoveSpeed = LoadSpeed("playerMoveSpeed", playerMoveSpeed);
    activePowerSum = LoadSpeed("activePowerSum", activePowerSum);
}

}  // namespace floe
