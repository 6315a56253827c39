#pragma once
// A quay: standing in its trigger boards the ship, which sails off while the screen fades and
// the next scene loads; in the new scene the ship sails in and sets the player ashore.
#include "engine/camera/camera.hpp"
#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"
#include "game/player/PlayerContact.hpp"

namespace floe {

class Port : public Component, public PlayerContact {
  public:
    FLOE_COMPONENT(Port)

    bool isBasePort = false;
    Ref<VirtualCamera> shipCM;
    Ref<Transform> playerSpawnPoint;
    Ref<Transform> ship;
    Ref<Transform> travelPoint;
    Ref<Transform> returnPoint;
    float shipMoveTime = 0;
    float shipLookAtTime = 0;
    float fillTime = 0;
    Ref<UIImage> fillerCircle;

    void OnEnable() override;
    void Start() override;
    // Starts the boarding wait unless one was started since the last cancel.
    void StartCircleFilling();
    // Cancels a started boarding wait and empties the fill image.
    void StopCircleFilling();
    // The arrival: the ship sails from returnPoint to its berth and sets the player ashore.
    void GoShipToPort();
    // The player on the quay (tag "Port"): StartCircleFilling, and StopCircleFilling on leaving.
    const char* ContactTag() const override { return "Port"; }
    void OnPlayerEnter(PlayerController&) override { StartCircleFilling(); }
    void OnPlayerExit(PlayerController&) override { StopCircleFilling(); }

    // The level index the base port sails to: levelIndex, or a random level once all are done.
    static int ChooseLevelIndex(int levelIndex, int lastLevelIndex);

    static void Describe(TypeBuilder<Port>& t);

  private:
    void OnCancelFilling();
    void OnCircleFill();
    void OnTravelComplete();
    void GetOffFromShip();
    Routine CircleFillingRoutine();
    Vec3 shipDefaultRot{0, 0, 0};
    Vec3 shipDefaultPos{0, 0, 0};
    RoutineHandle circleFillingCoroutine;
};

}  // namespace floe
