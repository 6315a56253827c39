/*
 * Sells upgrade levels: RowOf finds a kind's arrays and bought level in GameManager, NextLevel
 * derives what can be bought, and the button shows or buys it. SetUpBtn works out interactable,
 * which the pointer handlers and OnClickUpgrade check first. A purchase reads level and price
 * again, changes the tuning, saves it, charges the wallet and then refreshes the panel.
 */
#include "game/economy/UpgradeBtn.hpp"

#include <algorithm>

#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

namespace {

constexpr const char* kUnknownUpgradeType = "Unknown upgrade type on Upgrade Button!";

// One row of the upgrade tables: the arrays of a kind and the level bought.
struct UpgradeRow {
    // These point into the GameManager given to RowOf, so reads see its live tables. They are null
    // until RowOf has returned true.
    std::vector<int>* values = nullptr;
    std::vector<int>* prices = nullptr;
    int* index = nullptr;
    bool forSale = true;  // false: nothing to buy whatever the table holds
};

// For a kind outside the three cases this returns false and leaves row as it was, so callers must
// test the result before following its pointers.
bool RowOf(GameManager& tuning, GameController::UpgradeTypes kind, UpgradeRow& row) {
    switch (kind) {
        // forSale is left out of the braces here and for Grinder, so it keeps its default of true.
        case GameController::UpgradeTypes::Speed:
            row = {&tuning.speedUpgradeValues, &tuning.speedUpgradePrices,
                   &tuning.speedUpgradeIndex};
            return true;
        case GameController::UpgradeTypes::Capacity:
            // A cargo without a limit has no use for more capacity.
            row = {&tuning.capacityUpgradeValues, &tuning.capacityUpgradePrices,
                   &tuning.capacityUpgradeIndex, !tuning.CargoUnlimited()};
            return true;
        case GameController::UpgradeTypes::Grinder:
            row = {&tuning.grinderUpgradeValues, &tuning.grinderUpgradePrices,
                   &tuning.grinderUpgradeIndex};
            return true;
    }
    return false;
}

// The next level of a row, or -1 when the row is at its maximum (or its level is out of range).
int NextLevel(const UpgradeRow& row) {
    if (!row.forSale) return -1;
    // The index counts from 0, with -1 for nothing bought. With three prices, index -1 gives 0 and
    // index 1 gives 2, while index 2 gives 3, past the end, and so returns -1. The wider type
    // keeps the + 1 from overflowing on a huge index.
    const long long next = static_cast<long long>(*row.index) + 1;
    return next >= 0 && next < static_cast<long long>(row.prices->size()) ? static_cast<int>(next)
                                                                          : -1;
}

}  // namespace

void UpgradeBtn::Describe(TypeBuilder<UpgradeBtn>& t) {
    t.Field("upgradeType", &UpgradeBtn::upgradeType)
        .Field("upgradeStatusTxt", &UpgradeBtn::upgradeStatusTxt)
        .Field("priceTxt", &UpgradeBtn::priceTxt)
        .Field("levelTxt", &UpgradeBtn::levelTxt)
        .Field("interactable", &UpgradeBtn::interactable)
        .Field("upgradeBtnTransform", &UpgradeBtn::upgradeBtnTransform)
        .Field("bgImg", &UpgradeBtn::bgImg)
        .Field("normalColor", &UpgradeBtn::normalColor)
        .Field("pointerDownColor", &UpgradeBtn::pointerDownColor)
        .Field("disableColor", &UpgradeBtn::disableColor);
    t.Method("SetUpBtn", &UpgradeBtn::SetUpBtn)
        .Method("OnPointerDown", &UpgradeBtn::OnPointerDown)
        .Method("OnPointerUp", &UpgradeBtn::OnPointerUp)
        .Method("OnClickUpgrade", &UpgradeBtn::OnClickUpgrade);
}

void UpgradeBtn::OnEnable() {
    if (upgradeBtnTransform)
        Tween::PunchScale(*upgradeBtnTransform, {0.2f, 0.2f, 0.2f}, 0.3f, 10, 1);
}

void UpgradeBtn::OnDisable() {
    if (bgImg) bgImg->color = normalColor.ToColor();
    transform().SetLocalScale({1, 1, 1});
}

// Without a player this is false, so the button is set up as not interactable. A price equal to
// the wallet can be paid.
bool UpgradeBtn::HaveMoneyToBuy(int price) const {
    return PlayerController::instance && PlayerController::instance->moneyCount >= price;
}

void UpgradeBtn::SetUpBtn() {
    GameManager* tuning = GameManager::instance.Get();
    if (!tuning) return;
    UpgradeRow row;
    if (!RowOf(*tuning, upgradeType, row)) {
        Log::Error(kUnknownUpgradeType);
        return;
    }
    int level = *row.index;
    int next = NextLevel(row);
    // The 0 is a placeholder for a row with nothing to sell; next is tested before the price is
    // shown or charged.
    int price = next >= 0 ? (*row.prices)[static_cast<size_t>(next)] : 0;
    interactable = next >= 0 && HaveMoneyToBuy(price);
    if (!interactable && bgImg) {
        // A press or release colour tween may still be running and would write over the disabled
        // colour.
        Tween::Kill(*bgImg);
        bgImg->color = disableColor.ToColor();
    }
    // The suffix is the number of levels bought, one more than the index: index 1 reads "Speed+2",
    // index -1 just "Speed".
    if (upgradeStatusTxt)
        upgradeStatusTxt->text =
            EnumName(upgradeType) +
            (level >= 0 ? "+" + std::to_string(static_cast<long long>(level) + 1) : std::string());
    if (priceTxt) priceTxt->text = next >= 0 ? std::to_string(price) : "MAX";
    // Index 1 of three prices reads "Level 2/3"; max keeps an index below -1 at 0.
    if (levelTxt)
        levelTxt->text = "Level " + std::to_string(std::max(level + 1, 0)) + "/" +
                         std::to_string(row.prices->size());
}

void UpgradeBtn::OnClickUpgrade() {
    if (!interactable) return;
    GameManager* tuning = GameManager::instance.Get();
    PlayerController* player = PlayerController::instance.Get();
    if (!tuning || !player) return;
    UpgradeRow row;
    if (!RowOf(*tuning, upgradeType, row)) {
        Log::Error(kUnknownUpgradeType);
        return;
    }
    int next = NextLevel(row);
    int price = next >= 0 ? (*row.prices)[static_cast<size_t>(next)] : 0;
    // The button may be stale (the wallet or the level changed since it was set up).
    if (next < 0 || !HaveMoneyToBuy(price)) {
        SetUpBtn();
        return;
    }
    // The arrays can differ in length, and the prices decide which levels exist. With three prices
    // and two values, level index 2 is sold with a value of 0.
    int value =
        next < static_cast<int>(row.values->size()) ? (*row.values)[static_cast<size_t>(next)] : 0;
    // GameManager::Start loads the level under this same name, so the two must stay in step.
    const std::string levelKey = EnumName(upgradeType);
    // The level, its value and the price paid are saved as one change (when this returns).
    SaveSystemManager::SaveBatch purchase;
    switch (upgradeType) {
        case GameController::UpgradeTypes::Speed:
            // The value is a gain on top of the current speed, not the new speed. The total is
            // saved because LoadSpeed reads it back and uses the table just to cap it.
            tuning->playerMoveSpeed += static_cast<float>(value);
            tuning->speedUpgradeIndex = next;
            SaveSystemManager::SaveField(levelKey, next);
            SaveSystemManager::SaveField("playerMoveSpeed", tuning->playerMoveSpeed);
            break;
        case GameController::UpgradeTypes::Grinder:
            tuning->activePowerSum += static_cast<float>(value);
            tuning->grinderUpgradeIndex = next;
            // Called once the new index is in place, the same order as in GameManager::Start.
            player->GrinderPartsAppear();
            SaveSystemManager::SaveField(levelKey, next);
            SaveSystemManager::SaveField("activePowerSum", tuning->activePowerSum);
            break;
        case GameController::UpgradeTypes::Capacity:
            // The cargo limit follows from the level (GameManager::CargoLimit); no value key.
            tuning->capacityUpgradeIndex = next;
            SaveSystemManager::SaveField(levelKey, next);
            break;
    }
    player->UpdateMoneyCount(-price);
    Feedback::Emit(&Feedback::OnUpgradeBought);
    // Follows the charge, so interactable is judged on the reduced wallet. The panel's pass below
    // does the same for the other buttons, whose prices may now be out of reach.
    SetUpBtn();
    UIController* ui = UIController::instance.Get();
    if (ui && ui->inGamePanel && ui->inGamePanel->upgradePanel)
        ui->inGamePanel->upgradePanel->SetUpUpgradePanel();
}

void UpgradeBtn::OnPointerDown() {
    if (!interactable) {
        // A level is left but the wallet is short: tell the player rather than ignore the touch.
        GameManager* tuning = GameManager::instance.Get();
        UpgradeRow row;
        // NextLevel tells a short wallet from a row at its maximum, or a capacity with no limit to
        // raise; those get no alert.
        if (tuning && RowOf(*tuning, upgradeType, row) && NextLevel(row) >= 0) {
            notEnoughCoins.Raise();
            Feedback::Emit(&Feedback::OnNotEnoughCoins);
            if (priceTxt) {
                Tween::PunchScaleFromRest(priceTxt->transform(), {1, 1, 1}, {0.35f, 0.35f, 0.35f},
                                          0.4f, 10, 1);
            }
        }
        return;
    }
    Feedback::Emit(&Feedback::OnButtonTap);
    if (upgradeBtnTransform) Tween::Scale(*upgradeBtnTransform, {0.95f, 0.95f, 0.95f}, 0.15f);
    if (bgImg) {
        // Ends the previous colour tween, so a quick press and release do not leave two of them
        // driving the same colour.
        Tween::Kill(*bgImg);
        Tween::ColorTo(*bgImg, pointerDownColor.ToColor(), 0.2f);
    }
}

void UpgradeBtn::OnPointerUp() {
    if (!interactable) return;
    if (upgradeBtnTransform) Tween::Scale(*upgradeBtnTransform, {1, 1, 1}, 0.15f);
    if (bgImg) {
        Tween::Kill(*bgImg);
        Tween::ColorTo(*bgImg, normalColor.ToColor(), 0.2f);
    }
}

}  // namespace floe
