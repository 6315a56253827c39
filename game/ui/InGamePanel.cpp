/*
 * Drives the overlay's delayed screen fades, its material counters and the level's progress bar. A
 * fade is a routine that waits and then starts an alpha tween; its handle is kept in fadeRoutines_
 * so that a scene unload can cancel it while it waits. A small world system, created in Awake,
 * watches for that unload and reaches the panel through UIController. The counter and bar methods
 * have no wait of their own and act on the values of the call.
 */
#include "game/ui/InGamePanel.hpp"

#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/ui/MaterialHudBox.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void InGamePanel::Describe(TypeBuilder<InGamePanel>& t) {
    t.Field("joystick", &InGamePanel::joystick)
        .Field("fadeImg", &InGamePanel::fadeImg)
        .Field("currentLevelTxt", &InGamePanel::currentLevelTxt)
        .Field("levelProgressFiller", &InGamePanel::levelProgressFiller)
        .Field("money_MaterialHudBox", &InGamePanel::money_MaterialHudBox)
        .Field("wood_MaterialHudBox", &InGamePanel::wood_MaterialHudBox)
        .Field("upgradePanel", &InGamePanel::upgradePanel);
    t.Method("StartFadeEffect", &InGamePanel::StartFadeEffect);
    t.Method("UpdateMaterialCountTxt", &InGamePanel::UpdateMaterialCountTxt);
}

namespace {
class HudLoadWatcher final : public WorldSystem {
  public:
    void OnSceneUnloading(World&, Scene&) override {
        if (UIController::instance && UIController::instance->inGamePanel)
            UIController::instance->inGamePanel->CancelWaitingFades();
    }
};
}  // namespace

void InGamePanel::Awake() {
    world().System<HudLoadWatcher>();
}

void InGamePanel::StartFadeEffect(bool fadeIn, float StartEffectAfterSeconds) {
    // Handles of finished fades are dropped here, so the list does not grow with every fade of a
    // long session.
    std::erase_if(fadeRoutines_, [this](RoutineHandle h) { return !IsRoutineRunning(h); });
    fadeRoutines_.push_back(StartRoutine(FadeEffectRoutine(fadeIn, StartEffectAfterSeconds)));
}

void InGamePanel::CancelWaitingFades() {
    // A fade past its wait has already handed its work to the tween service and ended, so stopping
    // routines here leaves a running alpha tween alone.
    for (RoutineHandle h : fadeRoutines_) StopRoutine(h);
    fadeRoutines_.clear();
}

Routine InGamePanel::FadeEffectRoutine(bool fadeIn, float StartEffectAfterSeconds) {
    co_await WaitForSeconds(StartEffectAfterSeconds);
    UIImage* img = fadeImg.Get();
    if (!img) co_return;
    // The fade whose wait ends last takes over: with waits of 1 s and 3 s, the second kills
    // whatever tween the first still has running.
    if (Tween::IsTweening(*img)) Tween::Kill(*img);
    // Without a GameManager the fade gets a duration of 0.
    float seconds = GameManager::instance ? GameManager::instance->fadeEffectTime : 0.f;
    Tween::Alpha(*img, fadeIn ? 1.f : 0.f, seconds);
}

void InGamePanel::OnDisable() {
    fadeRoutines_.clear();
}

void InGamePanel::UpdateMaterialCountTxt(int _value, bool _targetIsMoneyBox,
                                         GameController::MaterialTypes _materialType) {
    MaterialHudBox* selectedMaterialHudBox = nullptr;
    // The money flag outranks the material type; without it only Wood has a counter, and other
    // types end in the error below.
    if (_targetIsMoneyBox)
        selectedMaterialHudBox = money_MaterialHudBox.Get();
    else if (_materialType == GameController::MaterialTypes::Wood)
        selectedMaterialHudBox = wood_MaterialHudBox.Get();
    if (!selectedMaterialHudBox) {
        Log::Error(
            "selectedMaterialHudBox is null, Check InGamePanel Script MaterialHudBox fields");
        return;
    }
    if (_value <= 0) {
        selectedMaterialHudBox->gameObject().SetActive(false);
        return;
    }
    selectedMaterialHudBox->gameObject().SetActive(true);
    Text* label = selectedMaterialHudBox->countTxt.Get();
    if (!label) return;
    label->text = std::to_string(_value);
    // A count that changes again during a punch updates the text but starts no second punch, which
    // would begin from a label already off its rest scale.
    if (!Tween::IsTweening(label->transform()))
        Tween::PunchScale(label->transform(), {0.2f, 0.2f, 0.2f}, 0.2f, 10, 1);
}

void InGamePanel::UpdateLevelProgressBarStatus(LevelProgressSource* levelController) {
    if (!levelController || levelController->IsLevelCompleted()) return;
    float progress = levelController->LevelProgress();
    if (Transform* bar = levelProgressFiller.Get()) {
        // The previous call's tween may still be running, and two tweens must not pull the same
        // scale towards different values.
        if (Tween::IsTweening(*bar)) Tween::Kill(*bar);
        Vec3 s = bar->localScale();
        // Re-aimed every frame: the tween service moves a tween made before its pass in that same
        // frame, so each frame's tween carries the bar one frame of the way.
        Tween::Scale(*bar, {progress, s.y, s.z}, 0.2f);
    }
    if (progress == 1.f) levelController->CompleteLevel();
}

}  // namespace floe
