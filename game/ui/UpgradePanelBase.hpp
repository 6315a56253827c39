#pragma once
// The HUD's side of the upgrade panel: InGamePanel holds it, and the economy shows it, hides it
// and sets it up again after a purchase. The panel with its buttons is the economy's
// UpgradePanel, which the HUD never needs to include.
#include "engine/data/data.hpp"

namespace floe {

class UpgradePanelBase : public Component {
  public:
    // Scene data names the panel by its own type; a reference of this type reads one.
    static constexpr const char* kTypeName = "UpgradePanel";
    // Every button shows its kind's level and next price again.
    virtual void SetUpUpgradePanel() = 0;
};

}  // namespace floe
