/*
 * Opens and closes the HUD's upgrade panel, which it looks up through the UI controller on each
 * call instead of keeping a reference. If a link of that chain is missing, both actions do
 * nothing.
 */
#include "game/economy/UpgradeBuilding.hpp"

#include "game/economy/UpgradePanel.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

namespace {
UpgradePanel* HudUpgradePanel() {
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
    UpgradePanel* panel = HudUpgradePanel();
    if (!panel) return;
    panel->gameObject().SetActive(true);
    // Called explicitly so the prices are refreshed even if the panel was already active.
    panel->SetUpUpgradePanel();
}

void UpgradeBuilding::HideUpgradePanel() {
    if (UpgradePanel* panel = HudUpgradePanel()) panel->gameObject().SetActive(false);
}

}  // namespace floe
