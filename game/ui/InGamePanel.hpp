#pragma once
// The overlay's widgets: joystick, counters, level number and progress bar, fade, upgrade panel.
#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/ui/LevelProgressSource.hpp"
#include "game/ui/UpgradePanelBase.hpp"

namespace floe {

class MaterialHudBox;

class InGamePanel : public Component {
  public:
    FLOE_COMPONENT(InGamePanel)

    Ref<Joystick> joystick;
    Ref<UIImage> fadeImg;
    Ref<Text> currentLevelTxt;
    Ref<Transform> levelProgressFiller;
    Ref<MaterialHudBox> money_MaterialHudBox;
    Ref<MaterialHudBox> wood_MaterialHudBox;
    Ref<UpgradePanelBase> upgradePanel;

    // After StartEffectAfterSeconds of real time, fades to opaque (fadeIn) or clear over
    // GameManager.fadeEffectTime. Earlier fades are not stopped; a later one takes over.
    void StartFadeEffect(bool fadeIn, float StartEffectAfterSeconds);
    // Shows _value on the selected counter, or hides it when _value <= 0.
    void UpdateMaterialCountTxt(int _value, bool _targetIsMoneyBox,
                                GameController::MaterialTypes _materialType);
    // Tweens the progress bar's x scale to the level's progress over 0.2 s (re-aimed every
    // frame) and completes the level when the bar is full. Nothing for a missing or completed
    // level.
    void UpdateLevelProgressBarStatus(LevelProgressSource* levelController);

    // Cancels fades still waiting for their start (a scene load must not leave the screen
    // opaque when a short journey's fade-out would start after the arrival's fade-in).
    void CancelWaitingFades();

    void Awake() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<InGamePanel>& t);

  private:
    Routine FadeEffectRoutine(bool fadeIn, float StartEffectAfterSeconds);
    std::vector<RoutineHandle> fadeRoutines_;
};

}  // namespace floe
