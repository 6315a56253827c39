#pragma once
// One button of the upgrade panel: shows a kind's bought level and next price, and buys it.
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameEvent.hpp"

namespace floe {

class UIImage;
class Text;

class UpgradeBtn : public Component {
  public:
    FLOE_COMPONENT(UpgradeBtn)

    // Raised when a card with a level left is touched without the coins for it (the guidance
    // shows its "not enough coins" text); the buzz itself is the button's.
    static inline GameEvent<> notEnoughCoins;

    // The kind this button buys.
    GameController::UpgradeTypes upgradeType = GameController::UpgradeTypes::Speed;
    // Kind and bought level ("Speed", "Speed+2").
    Ref<Text> upgradeStatusTxt;
    // Price of the next level, or "MAX".
    Ref<Text> priceTxt;
    // Optional: the levels bought out of all ("Level 1/3"), so the card reads at a glance.
    Ref<Text> levelTxt;
    // A next level exists and the wallet holds its price.
    bool interactable = false;
    // The part of the button scaled on press.
    Ref<Transform> upgradeBtnTransform;
    // Background, coloured by state.
    Ref<UIImage> bgImg;
    Color32 normalColor;
    Color32 pointerDownColor;
    Color32 disableColor;

    // Punches the button when shown.
    void OnEnable() override;
    // Resets the background colour and the button's own scale when hidden.
    void OnDisable() override;
    // Refreshes the button from the upgrade tables and the wallet.
    void SetUpBtn();
    // Press / release feedback (only while interactable; an unaffordable level says so instead).
    void OnPointerDown();
    void OnPointerUp();
    // Buys the next level if interactable: charges the wallet, applies and saves the level, then
    // sets up every button of the panel again.
    void OnClickUpgrade();

    static void Describe(TypeBuilder<UpgradeBtn>& t);

  private:
    bool HaveMoneyToBuy(int price) const;
};

}  // namespace floe
