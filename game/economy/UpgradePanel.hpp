#pragma once
// The upgrade panel of the HUD: one UpgradeBtn per child of upgradeBtnsCollector.
#include <vector>

#include "engine/data/data.hpp"
#include "game/ui/UpgradePanelBase.hpp"

namespace floe {

class UpgradeBtn;

class UpgradePanel : public UpgradePanelBase {
  public:
    FLOE_COMPONENT(UpgradePanel)

    // Its children are the buttons.
    Ref<Transform> upgradeBtnsCollector;
    // The buttons, in child order, each once (filled when the panel is shown).
    std::vector<Ref<UpgradeBtn>> upgradeBtnsList;

    // Collects the buttons, then sets them up.
    void OnEnable() override;
    // SetUpBtn on every button, in list order.
    void SetUpUpgradePanel() override;

    static void Describe(TypeBuilder<UpgradePanel>& t);
};

}  // namespace floe
