#pragma once
// The tuning table many components read directly, and the upgrade levels bought.
#include <vector>

#include "engine/data/data.hpp"
#include "game/core/GameEvent.hpp"

namespace floe {

class GameManager : public Component {
  public:
    FLOE_COMPONENT(GameManager)

    static inline Ref<GameManager> instance;
    // Raised in Start once the three upgrade levels are restored (the player shows the grinder
    // parts of its level), before the two speeds are read.
    static inline GameEvent<> upgradeLevelsRestored;

    GameManager() : speedUpgradeIndex(-1), capacityUpgradeIndex(-1), grinderUpgradeIndex(-1) {}

    float playerMoveSpeed = 0;
    std::vector<float> barrierSpeeds;
    float activeBarrierSpeed = 0;
    float activePowerSum = 0;
    float percentOfIslandDrown = 0;
    float snowBlockBoxTransferTime = 0;
    float snowBlockTransferJumpPower = 0;
    int snowBlockTransferJumpCount = 0;
    float materialBoxTransferTime = 0;
    float materialTransferJumpPower = 0;
    int materialTransferJumpCount = 0;
    int moneyCountPerTransfer = 0;
    float duplicationOfMoneyTransferInSeconds = 0;
    float sendMoneyEverySeconds = 0;
    float delayOnPortPreparing = 0;
    int boxCountPerExchange = 0;
    float duplicationOfMaterialTransferInSeconds = 0;
    float delayPerExchange = 0;
    std::vector<int> materialPrices;
    std::vector<int> speedUpgradeValues;
    std::vector<int> speedUpgradePrices;
    int speedUpgradeIndex;
    std::vector<int> capacityUpgradeValues;
    std::vector<int> capacityUpgradePrices;
    int capacityUpgradeIndex;
    std::vector<int> grinderUpgradeValues;
    std::vector<int> grinderUpgradePrices;
    int grinderUpgradeIndex;
    float fadeEffectTime = 0;
    // Boxes the cargo holds before any capacity level is bought; each level adds its value.
    // 0 or below: the cargo has no limit, and capacity levels are not for sale.
    int cargoCapacity = 0;

    void Awake() override;
    // Restores the upgrade levels and the two upgradable speeds from the save store.
    void Start() override;

    // Boxes the cargo may hold: cargoCapacity plus the values of every capacity level bought;
    // INT_MAX when the cargo has no limit.
    int CargoLimit() const;
    bool CargoUnlimited() const { return cargoCapacity <= 0; }

    static void Describe(TypeBuilder<GameManager>& t);
};

}  // namespace floe
