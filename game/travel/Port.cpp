/*
 * Runs a voyage from both ends. On departure the player's contact starts a timed circle; if it
 * completes, the player is hidden, the camera goes to the ship, the ship sails to travelPoint and
 * the next scene loads. On arrival GoShipToPort sails the ship in and GetOffFromShip puts the
 * player ashore, undoing what the departure switched off. The player's onShip flag links the two
 * halves across the scene change.
 */
#include "game/travel/Port.hpp"

#include "engine/physics/physics.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameController.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/VirtualCameraController.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void Port::Describe(TypeBuilder<Port>& t) {
    t.Field("isBasePort", &Port::isBasePort)
        .Field("shipCM", &Port::shipCM)
        .Field("playerSpawnPoint", &Port::playerSpawnPoint)
        .Field("ship", &Port::ship)
        .Field("shipDefaultRot", &Port::shipDefaultRot)
        .Field("shipDefaultPos", &Port::shipDefaultPos)
        .Field("travelPoint", &Port::travelPoint)
        .Field("returnPoint", &Port::returnPoint)
        .Field("shipMoveTime", &Port::shipMoveTime)
        .Field("shipLookAtTime", &Port::shipLookAtTime)
        .Field("fillTime", &Port::fillTime)
        .Field("fillerCircle", &Port::fillerCircle)
        .Field("circleFillingCoroutine", &Port::circleFillingCoroutine);
    t.Method("StartCircleFilling", &Port::StartCircleFilling)
        .Method("StopCircleFilling", &Port::StopCircleFilling)
        .Method("GoShipToPort", &Port::GoShipToPort);
}

namespace {
InGamePanel* Panel() {
    return UIController::instance ? UIController::instance->inGamePanel.Get() : nullptr;
}
void SetJoystickShown(bool shown) {
    if (InGamePanel* p = Panel())
        if (p->joystick) p->joystick->gameObject().SetActive(shown);
}
}  // namespace

// The docked pose is recorded before any Start runs, because GoShipToPort, called from
// BaseController::Start, moves the ship away and needs this pose as its goal.
void Port::OnEnable() {
    if (ship) {
        shipDefaultRot = ship->eulerAngles();
        shipDefaultPos = ship->position();
    }
}

void Port::Start() {
    // Opened here rather than in the enable step, so that the tutorial controller has loaded the
    // saved step; without a tutorial controller the port stays as the scene set it.
    if (isBasePort && TutorialController::instance &&
        TutorialController::instance->activeTutorialIndex >= 2)
        if (Collider* trigger = GetComponent<Collider>()) trigger->SetEnabled(true);
}

void Port::StartCircleFilling() {
    // A stored handle means a fill was already started, so a repeated contact does not start a
    // second countdown.
    if (circleFillingCoroutine) return;
    circleFillingCoroutine = StartRoutine(CircleFillingRoutine());
}

Routine Port::CircleFillingRoutine() {
    Feedback::Emit(&Feedback::OnPortFilling, true);
    if (UIImage* fill = fillerCircle.Get()) {
        // An emptying tween from an earlier cancel may still run and would pull the same fill
        // amount the other way.
        if (Tween::IsTweening(*fill)) Tween::Kill(*fill);
        Tween::Fill(*fill, 1.f, fillTime);
    }
    // Waits as long as the fill tween takes, so the ship leaves when the circle is full. The wait
    // also runs without a circle image.
    co_await WaitForSeconds(fillTime);
    OnCircleFill();
}

void Port::StopCircleFilling() {
    if (!circleFillingCoroutine) return;
    // Stopping the routine during its wait keeps OnCircleFill from running; clearing the handle
    // lets the next contact start again.
    StopRoutine(circleFillingCoroutine);
    circleFillingCoroutine.Clear();
    Feedback::Emit(&Feedback::OnPortFilling, false);
    OnCancelFilling();
}

void Port::OnCancelFilling() {
    if (UIImage* fill = fillerCircle.Get()) {
        if (Tween::IsTweening(*fill)) Tween::Kill(*fill);
        Tween::Fill(*fill, 0.f, 0.3f);
    }
}

// The joystick and the player are switched off before the ship moves, so no input reaches the
// player during the voyage.
void Port::OnCircleFill() {
    Feedback::Emit(&Feedback::OnPortFilling, false);
    Feedback::Emit(&Feedback::OnShipHorn);
    SetJoystickShown(false);
    if (PlayerController* player = PlayerController::instance.Get()) {
        // Read by BaseController::Start after the scene change to decide whether a ship has to
        // come in.
        player->onShip = true;
        player->gameObject().SetActive(false);
    }
    if (VirtualCameraController::instance)
        VirtualCameraController::instance->ChangeCamera(false, shipCM.Get(), ship.Get());
    if (!isBasePort && PlayerController::instance)
        PlayerController::instance->SetActiveHelpers(false);
    if (ship && travelPoint) {
        Vec3 tp = travelPoint->position();
        // Keeps the ship's own height, so it travels level whatever the height of travelPoint.
        Vec3 d{tp.x, ship->position().y, tp.z};
        // The scene change hangs on this tween's completion: with shipMoveTime 4 it comes 4.6 s
        // after the circle fills. The turn starts 0.1 s before the move.
        Tween::Move(*ship, d, shipMoveTime).SetEase(Ease::Linear).SetDelay(0.6f).OnComplete([this] {
            OnTravelComplete();
        });
        Tween::LookAt(*ship, d, shipLookAtTime).SetDelay(0.5f);
    }
    if (InGamePanel* p = Panel()) p->StartFadeEffect(true, 1.f);
}

// With a last index of 5, -1 becomes 0, 3 stays 3, and 7 is replaced by a random level. A negative
// last index turns the upper limit off, so 7 stays 7.
int Port::ChooseLevelIndex(int levelIndex, int lastLevelIndex) {
    int l = levelIndex < 0 ? 0 : levelIndex;
    if (l > lastLevelIndex && lastLevelIndex >= 0) l = Random::Range(0, lastLevelIndex + 1);
    return l;
}

void Port::OnTravelComplete() {
    Log::Info("Ship compeleted travel!");
    GameController* gc = GameController::instance.Get();
    int level = gc ? ChooseLevelIndex(gc->levelIndex, gc->lastLevelIndex) : 0;
    // Reported before the scene load is requested; the step number depends on which end the voyage
    // began.
    if (TutorialController::instance)
        TutorialController::instance->OnCompleteTutorialStep(isBasePort ? 2 : 5);
    if (isBasePort) {
        // The scene name is the prefix followed directly by the number; without a game controller
        // it is just "0".
        world().LoadScene((gc ? gc->levelSceneNamePrefix : std::string()) + std::to_string(level));
    } else {
        world().LoadScene("S_Base");
    }
}

void Port::GoShipToPort() {
    Feedback::Emit(&Feedback::OnShipHorn);
    if (VirtualCameraController::instance)
        VirtualCameraController::instance->ChangeCamera(false, shipCM.Get(), ship.Get());
    if (ship) {
        // Without a return point the ship sails in from where it stands.
        if (returnPoint)
            ship->SetPositionAndRotation(returnPoint->position(), returnPoint->rotation());
        Tween::Move(*ship, shipDefaultPos, shipMoveTime);
        Tween::LookAt(*ship, shipDefaultPos, shipLookAtTime);
        // Delayed until the move ends, so the ship faces its course on the way and only then turns
        // to its docked angles.
        Tween::Rotate(*ship, shipDefaultRot, 0.5f).SetDelay(shipMoveTime);
    }
    if (InGamePanel* p = Panel()) p->StartFadeEffect(false, 0.3f);
    // Lands the player 0.2 s after the ship stops: with shipMoveTime 3 that is at 3.2 s, while the
    // final turn lasts until 3.5 s.
    Invoke(&Port::GetOffFromShip, shipMoveTime + 0.2f);
}

void Port::GetOffFromShip() {
    Feedback::Emit(&Feedback::OnShipArrived);
    PlayerController* player = PlayerController::instance.Get();
    if (player) {
        player->onShip = false;
        player->gameObject().SetActive(true);
        if (playerSpawnPoint) {
            Transform& pt = player->transform();
            Vec3 sp = playerSpawnPoint->position();
            // Takes only x and z from the spawn point; the player keeps its own height.
            pt.SetPosition({sp.x, pt.position().y, sp.z});
            pt.SetRotation(playerSpawnPoint->rotation());
        }
    }
    SetJoystickShown(true);
    // No camera is passed: the rig remembers the ship's camera from the earlier call and lowers
    // it.
    if (VirtualCameraController::instance)
        VirtualCameraController::instance->ChangeCamera(true, nullptr, nullptr);
    // Helpers are active away from the base only, matching the departure, which switches them off
    // at ports other than the base.
    if (player) player->SetActiveHelpers(!isBasePort);
}

}  // namespace floe
