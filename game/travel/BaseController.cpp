/*
 * Start runs the arrival at the base: it docks the ship if needed, then updates the panel and the
 * tutorial, skipping whatever is absent.
 */
#include "game/travel/BaseController.hpp"

#include "engine/tween/tween.hpp"
#include "game/core/GameController.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void BaseController::Describe(TypeBuilder<BaseController>& t) {
    t.Field("port", &BaseController::port);
}

void BaseController::Start() {
    // onShip is set by Port on departure and cleared on landing, so a start without a voyage skips
    // the docking.
    if (PlayerController::instance && PlayerController::instance->onShip && port)
        port->GoShipToPort();
    InGamePanel* panel =
        UIController::instance ? UIController::instance->inGamePanel.Get() : nullptr;
    if (panel && panel->levelProgressFiller) {
        Transform& bar = *panel->levelProgressFiller;
        Vec3 s = bar.localScale();
        // Only the x scale shrinks to 0; height and depth keep their values.
        Tween::Scale(bar, {0.f, s.y, s.z}, 0.2f);
    }
    if (panel && panel->currentLevelTxt && GameController::instance)
        panel->currentLevelTxt->text =
            GameController::LevelNumberText(GameController::instance->levelIndex);
    if (TutorialController::instance) TutorialController::instance->FindActiveTutorialPoint();
}

}  // namespace floe
