#pragma once
// A trigger volume in front of a building: staying in it for GameManager.delayOnPortPreparing
// seconds fires the near hook (at most once per stay); leaving fires the leave hook.
#include "engine/data/data.hpp"
#include "game/player/PlayerContact.hpp"

namespace floe {

class SpriteRenderer;

class BuildingTrigger : public Component, public PlayerContact {
  public:
    FLOE_COMPONENT(BuildingTrigger)

    // Fired once the player has stayed for the preparing delay.
    EventHook actionAfterStopNearBuilding;
    // Fired when the player leaves after a stay began, also when the delay was not over yet.
    EventHook actionAfterLeaveBuilding;
    // A marker whose colour the two colour operations change.
    Ref<SpriteRenderer> indicator;
    Color32 normalColor;
    Color32 warningColor;

    // Punches the trigger's own scale each time it becomes active.
    void OnEnable() override;
    // Starts the preparing timer unless one was already started in this stay.
    void StartPreparing();
    // Ends the stay: stops the timer and fires the leave hook (only if a stay began).
    void StopPreparing();
    // The player's stay (tag "BuildingTrigger"): StartPreparing on entering, StopPreparing on
    // leaving.
    const char* ContactTag() const override { return "BuildingTrigger"; }
    void OnPlayerEnter(PlayerController&) override { StartPreparing(); }
    void OnPlayerExit(PlayerController&) override { StopPreparing(); }
    // Tweens the marker to its normal / warning colour over 0.3 s unless it already has it.
    void ChangeIndicatorColor_Normal();
    void ChangeIndicatorColor_Warning();

    static void Describe(TypeBuilder<BuildingTrigger>& t);

  private:
    Routine StartPreparingRoutine();
    void ChangeIndicatorColor(const Color32& target);

    // The preparing timer of the current stay; stays set after it ran out, until the player leaves.
    RoutineHandle startPreparingCoroutine;
};

}  // namespace floe
