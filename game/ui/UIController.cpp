/*
 * Publishes itself as the HUD singleton and subscribes to the game flow's level and frame rate
 * events, writing both into labels. The labels are looked up at each event, so an unset one is
 * skipped.
 */
#include "game/ui/UIController.hpp"

#include <string>

#include "game/core/GameController.hpp"
#include "game/ui/InGamePanel.hpp"

namespace floe {

void UIController::Describe(TypeBuilder<UIController>& t) {
    t.Field("materialsSprites", &UIController::materialsSprites)
        .Field("fpsTxt", &UIController::fpsTxt)
        .Field("inGamePanel", &UIController::inGamePanel);
}

void UIController::Awake() {
    instance = Ref<UIController>(this);
    GameController::levelIndexLoaded.Listen(*this, [this](int levelIndex) {
        if (inGamePanel && inGamePanel->currentLevelTxt)
            inGamePanel->currentLevelTxt->text = GameController::LevelNumberText(levelIndex);
    });
    GameController::fpsRead.Listen(*this, [this](float fps) {
        // The cast cuts off the fraction: 59.9 shows as 59.
        if (fpsTxt) fpsTxt->text = std::to_string(static_cast<long long>(fps));
    });
}

}  // namespace floe
