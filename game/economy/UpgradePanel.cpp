#include "game/economy/UpgradePanel.hpp"

#include <algorithm>

#include "game/economy/UpgradeBtn.hpp"

namespace floe {

void UpgradePanel::Describe(TypeBuilder<UpgradePanel>& t) {
    t.Field("upgradeBtnsCollector", &UpgradePanel::upgradeBtnsCollector)
        .Field("upgradeBtnsList", &UpgradePanel::upgradeBtnsList);
    t.Method("SetUpUpgradePanel", &UpgradePanel::SetUpUpgradePanel);
}

void UpgradePanel::OnEnable() {
    // Rebuilt on every showing, so reopening the panel never lists a button twice.
    upgradeBtnsList.clear();
    if (upgradeBtnsCollector) {
        for (Transform* child : upgradeBtnsCollector->children()) {
            UpgradeBtn* btn = child->gameObject().GetComponent<UpgradeBtn>();
            if (!btn) continue;
            if (std::find(upgradeBtnsList.begin(), upgradeBtnsList.end(), Ref<UpgradeBtn>(btn)) ==
                upgradeBtnsList.end())
                upgradeBtnsList.emplace_back(btn);
        }
    }
    SetUpUpgradePanel();
}

void UpgradePanel::SetUpUpgradePanel() {
    // A button's set-up never changes the list, but a copy keeps the loop safe regardless.
    std::vector<Ref<UpgradeBtn>> buttons = upgradeBtnsList;
    for (const Ref<UpgradeBtn>& btn : buttons)
        if (btn) btn->SetUpBtn();
}

}  // namespace floe
