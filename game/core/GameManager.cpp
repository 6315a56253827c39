/*
 * Holds the tuning values and restores upgrade progress from the save store when the component
 * starts. Start first bounds the three upgrade levels by the length of their price tables, then
 * raises upgradeLevelsRestored, and last loads the two speeds, each checked against what its value
 * table could have added. CargoLimit works differently: nothing is saved for it, and the limit is
 * summed from the capacity level on every call.
 */
#include "game/core/GameManager.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"

namespace floe {

void GameManager::Describe(TypeBuilder<GameManager>& t) {
    t.Field("playerMoveSpeed", &GameManager::playerMoveSpeed)
        .Field("barrierSpeeds", &GameManager::barrierSpeeds)
        .Field("activeBarrierSpeed", &GameManager::activeBarrierSpeed)
        .Field("activePowerSum", &GameManager::activePowerSum)
        .Field("percentOfIslandDrown", &GameManager::percentOfIslandDrown)
        .Field("snowBlockBoxTransferTime", &GameManager::snowBlockBoxTransferTime)
        .Field("snowBlockTransferJumpPower", &GameManager::snowBlockTransferJumpPower)
        .Field("snowBlockTransferJumpCount", &GameManager::snowBlockTransferJumpCount)
        .Field("materialBoxTransferTime", &GameManager::materialBoxTransferTime)
        .Field("materialTransferJumpPower", &GameManager::materialTransferJumpPower)
        .Field("materialTransferJumpCount", &GameManager::materialTransferJumpCount)
        .Field("moneyCountPerTransfer", &GameManager::moneyCountPerTransfer)
        .Field("duplicationOfMoneyTransferInSeconds",
               &GameManager::duplicationOfMoneyTransferInSeconds)
        .Field("sendMoneyEverySeconds", &GameManager::sendMoneyEverySeconds)
        .Field("delayOnPortPreparing", &GameManager::delayOnPortPreparing)
        .Field("boxCountPerExchange", &GameManager::boxCountPerExchange)
        .Field("duplicationOfMaterialTransferInSeconds",
               &GameManager::duplicationOfMaterialTransferInSeconds)
        .Field("delayPerExchange", &GameManager::delayPerExchange)
        .Field("materialPrices", &GameManager::materialPrices)
        .Field("speedUpgradeValues", &GameManager::speedUpgradeValues)
        .Field("speedUpgradePrices", &GameManager::speedUpgradePrices)
        .Field("speedUpgradeIndex", &GameManager::speedUpgradeIndex)
        .Field("capacityUpgradeValues", &GameManager::capacityUpgradeValues)
        .Field("capacityUpgradePrices", &GameManager::capacityUpgradePrices)
        .Field("capacityUpgradeIndex", &GameManager::capacityUpgradeIndex)
        .Field("grinderUpgradeValues", &GameManager::grinderUpgradeValues)
        .Field("grinderUpgradePrices", &GameManager::grinderUpgradePrices)
        .Field("grinderUpgradeIndex", &GameManager::grinderUpgradeIndex)
        .Field("fadeEffectTime", &GameManager::fadeEffectTime)
        .Field("cargoCapacity", &GameManager::cargoCapacity);
}

void GameManager::Awake() {
    instance = Ref<GameManager>(this);
}

namespace {

// Saved levels beyond the scene's table (an edited store, a shortened table) would index past
// its arrays; they are brought into [-1, last level] with one log line.
int LoadUpgradeLevel(GameController::UpgradeTypes kind, int current,
                     const std::vector<int>& prices) {
    // Levels are zero-based and -1 means none bought: three prices allow up to 2, while an empty
    // table gives -1 and so leaves only the "none bought" level.
    const int highest = static_cast<int>(prices.size()) - 1;
    // The save key is the enum member's name, such as "Speed", so renaming an entry in EnumNames
    // would orphan levels already saved.
    return SaveSystemManager::LoadBounded(EnumName(kind), current, -1, highest);
}

// A saved speed is the scene's plus what the levels bought added: above the scene's plus every
// level of the table it is cut down to that; not above `floor` (a boat that cannot move, a
// negative grinder) or not finite, it reads as the scene's.
float LoadSpeed(const std::string& key, float sceneValue, const std::vector<int>& levelValues,
                bool mustBePositive) {
    // Negative table values count as zero, so they can't pull the ceiling below the scene's speed.
    // With a scene speed of 5 and values 1, 2 and -3, the gain is 3 and the ceiling 8.
    const float gained = std::accumulate(levelValues.begin(), levelValues.end(), 0.f,
                                         [](float sum, int v) { return sum + std::max(v, 0); });
    const float highest = std::max(sceneValue, sceneValue + gained);
    const float loaded = SaveSystemManager::LoadField(key, sceneValue);
    // Zero passes only when mustBePositive is false; NaN and infinity fail in both cases.
    const bool usable = std::isfinite(loaded) && (mustBePositive ? loaded > 0 : loaded >= 0);
    if (usable && loaded <= highest) return loaded;
    // Continuing with scene speed 5 and ceiling 8, a saved 20 becomes 8, while a saved -1 becomes
    // 5.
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
    // Listeners run inside this call, so they see the restored levels but still the scene's two
    // speeds.
    upgradeLevelsRestored.Raise();
    // The field's current value serves as the scene's speed, both as the default and as the base
    // of the ceiling, so nothing may change it before this line.
    playerMoveSpeed = LoadSpeed("playerMoveSpeed", playerMoveSpeed, speedUpgradeValues, true);
    activePowerSum = LoadSpeed("activePowerSum", activePowerSum, grinderUpgradeValues, false);
}

int GameManager::CargoLimit() const {
    if (CargoUnlimited()) return INT_MAX;
    // Summed in 64 bits so that large table values can't overflow before the cap below is applied.
    long long limit = cargoCapacity;
    // The level is inclusive: capacity 10 with values 5, 10 and 20 at level 1 gives 25, and level
    // -1 adds nothing. The size check matters because the level was bounded by the price table,
    // which may be longer than the value table.
    for (int i = 0; i <= capacityUpgradeIndex && i < static_cast<int>(capacityUpgradeValues.size());
         ++i)
        limit += capacityUpgradeValues[static_cast<size_t>(i)];
    // The cap of 1073741824 fits an int and stays below INT_MAX, so a limited cargo never looks
    // unlimited.
    return static_cast<int>(std::min<long long>(limit, 1 << 30));
}

}  // namespace floe
