#pragma once
// The player singleton: the wallet, the cargo of carried boxes, the helpers and grinder parts,
// the anchor points and effects other components use, and the dispatch of the player's trigger
// contacts by tag. Lives under the persistent root, so its state survives scene loads.
#include <string>
#include <vector>

#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"

namespace floe {

class PlayerMovement;
class Indicator;
class ParticleSystem;
class MeshRenderer;
class MaterialItem;
class Construction;

class PlayerController : public Component {
  public:
    FLOE_COMPONENT(PlayerController)
    using MaterialTypes = GameController::MaterialTypes;

    static inline Ref<PlayerController> instance;

    // Point on the player that the follow camera targets.
    Ref<Transform> cameraLookPoint;
    // Taken from the same object in Start when empty.
    Ref<PlayerMovement> playerMovement;
    // The wallet; may go negative (callers decide what they take), though a saved debt reads as
    // 0. Saved as "moneyCount".
    int moneyCount = 0;
    // From boarding a ship until getting off it; never saved.
    bool onShip = false;
    // Where the cutter creates snow blocks.
    Ref<Transform> snowBlockSpawnPoint;
    // One child per grinder part, shown by grinder level (the scene starts them inactive).
    Ref<Transform> grinderUpgradeParts;
    // Parent of the helper objects.
    Ref<Transform> helpersParent;
    // The helpers in child order of helpersParent (collected in Awake).
    std::vector<Ref<GameObject>> helpersList;
    // Helpers earned; the first this-many of helpersList are the active ones. Saved.
    int activeHelpersCount = 0;
    // The arrow that points at the current tutorial point.
    Ref<Indicator> tutorialIndicator;
    // Played when a box or money is picked up.
    Ref<ParticleSystem> materialPickUpOnShipParticle;
    // Played while the cutter carves.
    Ref<ParticleSystem> snowCuttingParticle;
    // Origin of the cargo grid; every box in the cargo is a direct child of it (child i = slot i).
    Ref<Transform> materialsPlacePointInCargo;
    // Boxes in the cargo.
    int materialsCountInCargo = 0;
    // One entry per box in the cargo (saved as the wood count "Wood_CountInCargo").
    std::vector<MaterialTypes> inCargoMaterialsList;
    // The cargo alert box, inactive while not showing.
    Ref<GameObject> alertBox;
    // Its body, stretched to the height of the stack.
    Ref<Transform> alertBoxCubeParent;
    // Its visible mesh, whose colour flashes.
    Ref<MeshRenderer> alertBoxCube;
    Color32 alertBoxStartColor;
    Color32 alertBoxEndColor;
    // Seconds of one full flash, and the number of flashes.
    float alertFlashTime = 0;
    int alertFlashCount = 0;
    // Seconds for a box to level its rotation and reach its cargo scale.
    float receiveTime = 0;
    // Rows (backward) and columns (leftward) of one cargo layer; both at least 1.
    int maxCountOfMat_z = 1;
    int maxCountOfMat_x = 1;
    // Spacing of boxes within a layer, and the height of one layer (scene units).
    float distanceEachBox = 0;
    float distance_Y = 0;
    // Local scale of a box in the cargo.
    Vec3 scaleValue{1, 1, 1};
    // Anchor and template of the floating text pop-ups.
    Ref<Transform> randTextPopUpPoint;
    Prefab randTextPopUpPrefab;

    // Pay-in into construction sites.
    void StartBuildingConstruction(Construction& construction);
    void StopBuildingConstruction();
    Routine IncreasePerMoneyCountRoutine();
    Routine StartBuildingConstructionRoutine(Ref<Construction> construction);
    RoutineHandle StartBuildingConstructionCoroutine;  // described as a field, read-only
    RoutineHandle increasePerMoneyCountCoroutine;      // its own handle for the rate ramp
    int perReceiveMoneyCount = 0;

    // Sets instance and collects helpersList from helpersParent's children.
    void Awake() override;
    // Restores the wallet, the helper count and the cargo from the save store.
    void Start() override;
    // Ends a running pay-in and a showing alert box (their routines stop with the object).
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Adds value (may be negative) to the wallet, stopping at the int limits, shows it in the HUD
    // and saves it.
    void UpdateMoneyCount(int value);
    // Activates grinder part i for every i <= GameManager.grinderUpgradeIndex + 1.
    void GrinderPartsAppear();
    // Shows or hides the first activeHelpersCount helpers (no more than helpersList holds).
    void SetActiveHelpers(bool appear);
    // One more helper earned, saved at once. Loads the saved count first if Start has not yet,
    // so an igloo that starts before the player never overwrites the saved count.
    void AddActiveHelper();
    // A floating text above the player, left where it appeared; its animation removes it.
    void SpawnRandTextPopup(const std::string& text);

    // Cargo. The cargo holds at most GameManager.CargoLimit() boxes (no limit without a
    // GameManager or with no base capacity), and never more than 1000.
    // Rebuilds the boxes from the saved wood count (once, from Start); they snap into their
    // slots at the end of the frame and the HUD wood counter shows the count.
    void LoadCargoMaterials_Save();
    // value boxes of materialType more (or fewer, when negative; the count stays in 0..1000):
    // count, HUD counter, list, save.
    void UpdateMaterialsCount(int value, MaterialTypes materialType);
    // Takes a touched item into the next free slot; when the cargo is full the item stays
    // lying, the alert box shows and the result is false.
    bool AddBoxIntoCargo(MaterialItem& materialItem);
    // Takes the top box (randomBox) or the last box of materialType out of the cargo; it jumps
    // to desPoint and vanishes, or vanishes at once without desPoint. Logs when none matches.
    void RemoveBoxFromCargo(Ref<Transform> desPoint, bool randomBox, MaterialTypes materialType);
    // Shows the flashing alert box the height of the stack; ignored while it shows.
    void ShowCargoAlertbox();
    // True when no further box fits in the cargo.
    bool IsCargoFull() const;

    static void Describe(TypeBuilder<PlayerController>& t);

  private:
    // Lays every box out in its slot; a box still being tweened (arriving) is left alone.
    void SetUpBoxesInCargo(bool withTweening);
    Routine SetUpBoxesAtEndOfFrameRoutine();
    Routine AlertFlashRoutine();
    void LoadActiveHelpersCount();
    void ShowCount(int value, bool moneyBox, MaterialTypes materialType);

    bool activeHelpersCountLoaded_ = false;
    RoutineHandle alertFlashCoroutine_;
};

}  // namespace floe
