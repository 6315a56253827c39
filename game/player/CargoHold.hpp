#pragma once
// The player's cargo hold: wood boxes stacked in a grid at the cargo point, the HUD wood counter
// and the saved wood count kept in step, the cargo rebuilt from the save, and the flashing alert
// box shown when a box does not fit. It works on the PlayerController's cargo fields (scene data
// and the rules name them there) and is reached through the controller's cargo operations,
// which forward here.
#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class PlayerController;
class CargoBox;

class CargoHold {
  public:
    using MaterialTypes = GameController::MaterialTypes;

    explicit CargoHold(PlayerController& player) : player_(player) {}
    CargoHold(const CargoHold&) = delete;
    CargoHold& operator=(const CargoHold&) = delete;

    // The cargo holds at most GameManager.CargoLimit() boxes (no limit without a GameManager or
    // with no base capacity), and never more than kMaxCargoBoxes.
    static constexpr int kMaxCargoBoxes = 1000;

    // Rebuilds the boxes from the saved wood count (once, from the player's Start); they snap
    // into their slots at the end of the frame and the HUD wood counter shows the count.
    void LoadCargoMaterials_Save();
    // value boxes of materialType more (or fewer, when negative; the count stays in
    // 0..kMaxCargoBoxes): count, HUD counter, list, save.
    void UpdateMaterialsCount(int value, MaterialTypes materialType);
    // Takes a touched box into the next free slot; when the cargo is full the box stays lying,
    // the alert box shows and the result is false.
    bool AddBoxIntoCargo(CargoBox& materialItem);
    // Takes the top box (randomBox) or the last box of materialType out of the cargo; it jumps to
    // desPoint and vanishes, or vanishes at once without desPoint. Logs when none matches.
    void RemoveBoxFromCargo(Ref<Transform> desPoint, bool randomBox, MaterialTypes materialType);
    // Lays every box out in its slot; a box still being tweened (arriving) is left alone.
    void SetUpBoxesInCargo(bool withTweening);
    // Shows the flashing alert box the height of the stack; ignored while it shows.
    void ShowCargoAlertbox();
    // True when no further box fits.
    bool IsCargoFull() const;
    // Hides a showing alert whose routine was stopped (the player was deactivated).
    void CancelAlert();

  private:
    Routine SetUpBoxesAtEndOfFrameRoutine();
    Routine AlertFlashRoutine();

    PlayerController& player_;
    RoutineHandle alertFlashCoroutine_;
};

}  // namespace floe
