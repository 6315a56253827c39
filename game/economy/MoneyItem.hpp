#pragma once
// A coin: taken by touching it (worth exactly 1), or flown into a construction site as payment.
#include "engine/data/data.hpp"
#include "game/player/PlayerContact.hpp"

namespace floe {

class MoneyItem : public Component, public PlayerContact {
  public:
    FLOE_COMPONENT(MoneyItem)

    // One-time placement: its taken state is saved under "MoneyBoxPickStatus<siblingIndex>" and it
    // is hidden, not destroyed, once taken.
    bool hideOnPickUp = false;
    // Set once taken; coins spawned by construction sites start with it so they can never be taken.
    bool pickedUp = false;

    // A one-time item whose flag is saved deactivates itself.
    void Start() override;
    // Takes the item: +1 in the wallet, a 0.5 s jump into the player, then hidden or destroyed.
    void GoToPlayer();
    // Reports tutorial step 0 and hides the item; scheduled by GoToPlayer for one-time items.
    void HideOnPickUpFunc();

    // Touched by the player (tag "Money"): GoToPlayer.
    const char* ContactTag() const override { return "Money"; }
    void OnPlayerEnter(PlayerController&) override { GoToPlayer(); }

    // "MoneyBoxPickStatus" followed by the index in decimal.
    static std::string PickStatusKey(int _siblingIndex);
    // A coin in flight neither triggers nor falls: its colliders and rigid body are destroyed.
    static void RemovePhysics(GameObject& coin);

    static void Describe(TypeBuilder<MoneyItem>& t);

  private:
    // Index among the parent's children, read in Start; it names the saved flag.
    int siblingIndex = 0;
};

}  // namespace floe
