#pragma once
// A construction site: takes money from the player while the player stands in it, and puts up
// its building once the full price is in. The amount paid survives restarts.
#include <string>
#include <vector>

#include "engine/data/data.hpp"
#include "game/player/PayInSite.hpp"
#include "game/player/PlayerContact.hpp"

namespace floe {

class Text;

class Construction : public PayInSite, public PlayerContact {
  public:
    FLOE_COMPONENT(Construction)

    // The finished building; inactive until the site completes.
    Ref<GameObject> builtObject;
    // Activated, in order, when the site completes.
    std::vector<Ref<GameObject>> unhideObjectsListAfterBuilt;
    // The price board over the site; grows while the player stands at the site.
    Ref<Transform> priceBox;
    // Shows the money still needed.
    Ref<Text> itemsNeedsTxt;
    // Where the flying coins land.
    Ref<Transform> itemReceivePoint;
    // Total money the site needs.
    int constructionPrice = 0;
    // Money received so far; saved under "<parent name>constructionHaveItems" (the scene value is
    // the default when nothing is saved).
    int constructionHaveItems = 0;
    // Completing the site reports tutorial step 1 and opens the base port.
    bool isExchangeBuilding = false;
    // Completing the site reports tutorial step 7.
    bool isUpgradingBuilding = false;

    // Restores the amount paid, completes a site paid off earlier, shows the amount needed.
    void Start() override;
    // Reads constructionHaveItems from the save store (current value as default).
    void CheckSaves();
    // Takes up to `value` from the wallet (never more than the remaining price) and flies
    // min(amount, 5) coins to itemReceivePoint; completion follows 0.6 of a coin flight later.
    void AddMoneyToConstruction(int value) override;
    // Price board to 1.2 / back to 1 over 0.25 s (earlier board tweens are killed).
    void ScaleUpPriceBox();
    void ScaleDownPriceBox();

    // The player stands in the site (tag "Construction"): the board grows and the player's
    // pay-in starts; leaving shrinks the board and stops the pay-in.
    const char* ContactTag() const override { return "Construction"; }
    void OnPlayerEnter(PlayerController& player) override;
    void OnPlayerExit(PlayerController& player) override;

    // The save key: the parent's name followed by "constructionHaveItems".
    std::string SaveKey() const;

    static void Describe(TypeBuilder<Construction>& t);

  private:
    // Completes the site if it is fully paid (shows the building, hides the site).
    void CheckOnFinishConstruction();
    // Shows constructionPrice - constructionHaveItems and punches the label.
    void UpdateItemsNeedsText();
    Routine CheckOnFinishRoutine();

    // The pending completion check.
    RoutineHandle checkOnFinishCoroutine;
};

}  // namespace floe
