/*
 * Wraps two calls the economy components share, so callers need neither a tutorial null check nor
 * their own punch settings.
 */
#include "game/economy/EconomyCommon.hpp"

#include "engine/tween/tween.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

void ReportTutorialStep(int step) {
    if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(step);
}

void PunchScale(Transform& target, float amount, float seconds) {
    Tween::PunchScale(target, {amount, amount, amount}, seconds, 10, 1);
}

}  // namespace floe
