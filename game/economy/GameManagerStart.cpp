// GameManager's start step: the upgrade state restored from the save store.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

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
    const int highest = static_cast<int>(prices.size()) - 1;
    return SaveSystemManager::LoadBounded(EnumName(kind), current, -1, highest);
}

// A saved speed is the scene's plus what the levels bought added: above the scene's plus every
// level of the table it is cut down to that; not above `floor` (a boat that cannot move, a
// negative grinder) or not finite, it reads as the scene's.
float LoadSpeed(const std::string& key, float sceneValue, const std::vector<int>& levelValues,
                bool mustBePositive) {
    const float gained = std::accumulate(levelValues.begin(), levelValues.end(), 0.f,
                                         [](float sum, int v) { return sum + std::max(v, 0); });
    const float highest = std::max(sceneValue, sceneValue + gained);
    const float loaded = SaveSystemManager::LoadField(key, sceneValue);
    const bool usable = std::isfinite(loaded) && (mustBePositive ? loaded > 0 : loaded >= 0);
    if (usable && loaded <= highest) return loaded;
    const float bound = usable ? highest : sceneValue;
    char line[160];
    std::snprintf(line, sizeof line, " %g read as %g", static_cast<double>(loaded),
                  static_cast<double>(bound));
    Log::Warning(key + line);
    return bound;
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
    playerMoveSpeed = LoadSpeed("playerMoveSpeed", playerMoveSpeed, speedUpgradeValues, true);
    activePowerSum = LoadSpeed("activePowerSum", activePowerSum, grinderUpgradeValues, false);
}

}  // namespace floe
