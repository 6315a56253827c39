/*
 * Follows one stay of the player with a single routine handle, firing one hook after a delay and
 * another on leaving. StartPreparing sets the handle, and StopPreparing clears it, which is what
 * lets the next stay begin. The colour methods work apart from the stay and touch the marker only.
 */
#include "game/economy/BuildingTrigger.hpp"

#include "engine/render/render.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"

namespace floe {

void BuildingTrigger::Describe(TypeBuilder<BuildingTrigger>& t) {
    t.Field("actionAfterStopNearBuilding", &BuildingTrigger::actionAfterStopNearBuilding)
        .Field("actionAfterLeaveBuilding", &BuildingTrigger::actionAfterLeaveBuilding)
        .Field("startPreparingCoroutine", &BuildingTrigger::startPreparingCoroutine)
        .Field("indicator", &BuildingTrigger::indicator)
        .Field("normalColor", &BuildingTrigger::normalColor)
        .Field("warningColor", &BuildingTrigger::warningColor);
    t.Method("StartPreparing", &BuildingTrigger::StartPreparing)
        .Method("StopPreparing", &BuildingTrigger::StopPreparing)
        .Method("ChangeIndicatorColor_Normal", &BuildingTrigger::ChangeIndicatorColor_Normal)
        .Method("ChangeIndicatorColor_Warning", &BuildingTrigger::ChangeIndicatorColor_Warning);
}

void BuildingTrigger::OnEnable() {
    Tween::PunchScale(transform(), {0.3f, 0.3f, 0.3f}, 0.5f, 10, 1);
}

void BuildingTrigger::StartPreparing() {
    if (startPreparingCoroutine) return;
    startPreparingCoroutine = StartRoutine(StartPreparingRoutine());
}

Routine BuildingTrigger::StartPreparingRoutine() {
    // Without a GameManager the delay is 0 seconds.
    co_await WaitForSeconds(GameManager::instance ? GameManager::instance->delayOnPortPreparing
                                                  : 0.f);
    actionAfterStopNearBuilding.Invoke();
}

void BuildingTrigger::StopPreparing() {
    if (!startPreparingCoroutine) return;
    StopRoutine(startPreparingCoroutine);
    // Cleared before the hook runs, so a listener that calls StartPreparing begins a new stay
    // instead of being turned away.
    startPreparingCoroutine.Clear();
    actionAfterLeaveBuilding.Invoke();
}

void BuildingTrigger::ChangeIndicatorColor_Normal() {
    ChangeIndicatorColor(normalColor);
}
void BuildingTrigger::ChangeIndicatorColor_Warning() {
    ChangeIndicatorColor(warningColor);
}

void BuildingTrigger::ChangeIndicatorColor(const Color32& target) {
    SpriteRenderer* marker = indicator.Get();
    // The marker's present colour is compared, not the target of a running tween.
    if (!marker || Color32::FromColor(marker->color) == target) return;
    // Warning followed by normal within 0.3 s would otherwise leave two tweens pulling the marker
    // to different colours.
    Tween::Kill(*marker);
    Tween::ColorTo(*marker, target.ToColor(), 0.3f);
}

}  // namespace floe
