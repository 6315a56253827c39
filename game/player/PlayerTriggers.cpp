// The player's trigger contacts, dispatched by the other collider's tag to the component that
// tag stands for; a tagged object without that component is ignored.
#include "engine/physics/physics.hpp"
#include "game/economy/BuildingTrigger.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/Port.hpp"

namespace floe {

// Pickups are handled once, on entry; ports, construction sites and building triggers start
// something here that OnTriggerExit ends, so a new case of that kind needs a branch in both
// methods.
void PlayerController::OnTriggerEnter(Collider& other) {
    GameObject& go = other.gameObject();
    if (go.CompareTag("Material"))
        if (MaterialItem* item = go.GetComponent<MaterialItem>()) item->GoToCargo();
    if (go.CompareTag("Money"))
        if (MoneyItem* money = go.GetComponent<MoneyItem>()) money->GoToPlayer();
    // Starts the wait for departure: the ship leaves only if the player stays until the circle is
    // full.
    if (go.CompareTag("Port"))
        if (Port* port = go.GetComponent<Port>()) port->StartCircleFilling();
    if (go.CompareTag("Construction"))
        if (Construction* site = go.GetComponent<Construction>()) {
            site->ScaleUpPriceBox();
            StartBuildingConstruction(*site);
        }
    if (go.CompareTag("BuildingTrigger"))
        if (BuildingTrigger* trigger = go.GetComponent<BuildingTrigger>())
            trigger->StartPreparing();
}

// Mirrors the entry for the three lasting contacts. Material and money have no branch because
// their entry leaves nothing to end.
void PlayerController::OnTriggerExit(Collider& other) {
    GameObject& go = other.gameObject();
    // Leaving before the circle is full cancels the departure; with no fill stored the call does
    // nothing.
    if (go.CompareTag("Port"))
        if (Port* port = go.GetComponent<Port>()) port->StopCircleFilling();
    if (go.CompareTag("Construction"))
        if (Construction* site = go.GetComponent<Construction>()) {
            site->ScaleDownPriceBox();
            // Takes no site, unlike the start call.
            StopBuildingConstruction();
        }
    if (go.CompareTag("BuildingTrigger"))
        if (BuildingTrigger* trigger = go.GetComponent<BuildingTrigger>()) trigger->StopPreparing();
}

}  // namespace floe
