#pragma once
// A building that buys the boxes the player carries: batches of boxes leave the cargo every
// GameManager.delayPerExchange seconds, each paying its material's price; batches grow the longer
// the player stays. An empty cargo raises the alert, shows the price board and waits for boxes.
#include <optional>

#include "engine/data/data.hpp"

namespace floe {

class ParticleSystem;

class ExchangeBuilding : public Component {
  public:
    FLOE_COMPONENT(ExchangeBuilding)

    // Where sold boxes fly to.
    Ref<Transform> materialReceivePoint;
    // The building's mesh, punched at every batch.
    Ref<Transform> meshTrans;
    // The price board, shown while the cargo is empty.
    Ref<GameObject> pricesBoxObj;
    // Parent of the board's rows (one per entry of GameManager.materialPrices).
    Ref<Transform> priceBoxCollector;
    // One row of the board, carrying a PriceBox.
    Prefab priceBoxPrefab;
    // Fired when the player stands at the building with an empty cargo (once per empty spell).
    EventHook alertEvent;
    // Fired when boxes are there again, and when the exchange stops.
    EventHook disableAlertEvent;
    // Played (or restarted) at every batch.
    Ref<ParticleSystem> onMaterialReceiveParticle;

    // Fills the price board with one row per material.
    void Start() override;
    // A deactivated building has lost its routines; it starts afresh when active again.
    void OnDisable() override;
    // Begins selling (one exchange at a time); reports tutorial step 6 and logs "Exchanging...".
    void StartExchanging();
    // Ends a running exchange and its batch ramp, fires disableAlertEvent, hides the board.
    void StopExchanging();
    // Shows or hides the price board (punched on showing); no change if already so.
    void SetActivePriceBox(bool activate);

    static void Describe(TypeBuilder<ExchangeBuilding>& t);

  private:
    // The board's own scale, so a punch cut short by hiding it never leaves it grown.
    std::optional<Vec3> priceBoxRestScale_;
    Routine IncreasePerBoxCountRoutine();
    Routine StartExchangingRoutine();
    // No box in the player's cargo (or no player).
    bool CargoIsEmpty() const;
    // Sells the cargo's last box; false when there was none to sell.
    bool SellLastBox();

    // The running exchange, or clear.
    RoutineHandle startExchangingCoroutine;
    // The batch ramp of the running exchange, or clear.
    RoutineHandle increasePerBoxCountCoroutine;
    // Boxes per batch: the ramp's current value.
    int perReceiveBoxCount = 0;
};

}  // namespace floe
