/*
 * Opens parts of the scene by completed levels and gives each a one-time camera reveal. Awake
 * switches the objects on, Start decides whether a reveal is due, and RevealRoutine waits its
 * turn, takes the camera and finishes through EndReveal. All instances share two statics:
 * revealing_ keeps reveals one at a time, and waitingReveals_ tells the one that ends whether
 * another is queued.
 */
#include "game/economy/LevelUnlock.hpp"

#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/VirtualCameraController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

namespace {

void ShowStick(bool shown) {
    InGamePanel* panel =
        UIController::instance ? UIController::instance->inGamePanel.Get() : nullptr;
    if (panel && panel->joystick) panel->joystick->gameObject().SetActive(shown);
}

bool PlayerAshore() {
    PlayerController* player = PlayerController::instance.Get();
    return player && !player->onShip && player->gameObject().activeInHierarchy();
}

}  // namespace

void LevelUnlock::Describe(TypeBuilder<LevelUnlock>& t) {
    t.Field("unlockAtLevelIndex", &LevelUnlock::unlockAtLevelIndex)
        .Field("unlockObjects", &LevelUnlock::unlockObjects)
        .Field("revealCamera", &LevelUnlock::revealCamera)
        .Field("revealSeconds", &LevelUnlock::revealSeconds);
}

bool LevelUnlock::IsOpen() const {
    return GameController::instance && GameController::instance->levelIndex >= unlockAtLevelIndex;
}

std::string LevelUnlock::SaveKey() const {
    return gameObject().name() + "unlockShown";
}

void LevelUnlock::Awake() {
    if (!IsOpen()) return;
    for (const Ref<GameObject>& object : unlockObjects)
        if (object) object->SetActive(true);
}

void LevelUnlock::Start() {
    if (!IsOpen() || !revealCamera || SaveSystemManager::LoadField(SaveKey(), 0) != 0) return;
    StartRoutine(RevealRoutine());
}

Routine LevelUnlock::RevealRoutine() {
    // After the ship has set the player ashore, and after any other part's reveal.
    waiting_ = true;
    ++waitingReveals_;
    co_await WaitUntil([] { return PlayerAshore() && !Revealing(); });
    // Leaves the queue before taking the turn, so the count EndReveal tests holds just the other
    // parts.
    StopWaiting();
    VirtualCameraController* rig = VirtualCameraController::instance.Get();
    if (!rig || !revealCamera) co_return;
    revealing_ = Ref<LevelUnlock>(this);
    SaveSystemManager::SaveField(SaveKey(), 1);
    ShowStick(false);
    rig->ChangeCamera(false, revealCamera.Get(), &revealCamera->transform());
    co_await WaitForSeconds(revealSeconds);
    EndReveal();
}

void LevelUnlock::EndReveal() {
    // OnDisable calls this for parts that are not revealing too; the check keeps them from ending
    // another part's reveal.
    if (revealing_.Get() != this) return;
    revealing_ = {};
    // Another part waits to be shown: the camera goes straight on to it.
    if (waitingReveals_ > 0) {
        if (revealCamera) revealCamera->priority = 0;
        // Returns before ShowStick, so the stick stays hidden between two reveals.
        return;
    }
    if (VirtualCameraController* rig = VirtualCameraController::instance.Get())
        rig->ChangeCamera(true, nullptr, nullptr);
    ShowStick(true);
}

// Runs from both the routine and OnDisable; waiting_ makes sure one increment is matched by one
// decrement, whichever comes first.
void LevelUnlock::StopWaiting() {
    if (!waiting_) return;
    waiting_ = false;
    --waitingReveals_;
}

void LevelUnlock::OnDisable() {
    StopWaiting();
    EndReveal();
}

}  // namespace floe
