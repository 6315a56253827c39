/*
 * Opens and closes the HUD's upgrade panel, which HudUpgradePanel looks up afresh on each call.
 * With no controller, in-game panel or upgrade panel, both methods do nothing.
 */
#include "game/economy/UpgradeBuilding.hpp"

#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

namespace {
UpgradePanelBase* HudUpgradePanel() {
    UIController* ui = UIController::instance.Get();
    if (!ui || !ui->inGamePanel) return nullptr;
    return ui->inGamePanel->upgradePanel.Get();
}
}  // namespace

void UpgradeBuilding::Describe(TypeBuilder<UpgradeBuilding>& t) {
    t.Method("ShowUpgradePanel", &UpgradeBuilding::ShowUpgradePanel)
        .Method("HideUpgradePanel", &UpgradeBuilding::HideUpgradePanel);
}

void UpgradeBuilding::ShowUpgradePanel() {
    UpgradePanelBase* panel = HudUpgradePanel();
    if (!panel) return;
    // Activation comes first because UpgradePanel rebuilds its button list in OnEnable, and the
    // set-up walks that list.
    panel->gameObject().SetActive(true);
    panel->SetUpUpgradePanel();
}

void UpgradeBuilding::HideUpgradePanel() {
    if (UpgradePanelBase* panel = HudUpgradePanel()) panel->gameObject().SetActive(false);
}

}  // namespace floe
