#include "game/core/GameManager.hpp"

#include <algorithm>
#include <climits>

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

int GameManager::CargoLimit() const {
    if (CargoUnlimited()) return INT_MAX;
    long long limit = cargoCapacity;
    for (int i = 0; i <= capacityUpgradeIndex && i < static_cast<int>(capacityUpgradeValues.size());
         ++i)
        limit += capacityUpgradeValues[static_cast<size_t>(i)];
    return static_cast<int>(std::min<long long>(limit, 1 << 30));
}

}  // namespace floe
