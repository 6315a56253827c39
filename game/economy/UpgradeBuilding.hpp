#pragma once
// The upgrade building: its building trigger's hooks open and close the HUD's upgrade panel.
#include "engine/data/data.hpp"

namespace floe {

class UpgradeBuilding : public Component {
  public:
    FLOE_COMPONENT(UpgradeBuilding)

    // Activates the panel (which collects and refreshes its buttons), then sets it up.
    void ShowUpgradePanel();
    // Deactivates the panel.
    void HideUpgradePanel();

    static void Describe(TypeBuilder<UpgradeBuilding>& t);
};

}  // namespace floe
