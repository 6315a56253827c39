#pragma once
// The player singleton: the wallet, the cargo of carried boxes (its operations forward to the
// CargoHold), the helpers and grinder parts, the anchor points and effects other components
// use, the pay-in into construction sites, and the dispatch of the player's trigger contacts to
// the PlayerContact their tag names. Lives under the persistent root, so its state survives
// scene loads.
#include <string>
#include <utility>
#include <vector>

#include "engine/data/data.hpp"
#include "game/core/GameController.hpp"
#include "game/player/CargoHold.hpp"

namespace floe {

class PlayerMovement;
class Indicator;
class ParticleSystem;
class MeshRenderer;
class CargoBox;
class PayInSite;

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

    // Pay-in into a construction site while the player stands in it: the first transfer at once,
    // then one every GameManager.sendMoneyEverySeconds; the amount starts at
    // moneyCountPerTransfer and grows by it every duplicationOfMoneyTransferInSeconds. One pay-in
    // at a time; it ends on leaving, when the site completes, and when the player is deactivated.
    void StartBuildingConstruction(PayInSite& construction);
    void StopBuildingConstruction();
    Routine IncreasePerMoneyCountRoutine();
    Routine StartBuildingConstructionRoutine(Ref<PayInSite> construction);
    RoutineHandle StartBuildingConstructionCoroutine;  // described as a field, read-only
    RoutineHandle increasePerMoneyCountCoroutine;      // its own handle for the rate ramp
    int perReceiveMoneyCount = 0;

    // Sets instance, collects helpersList from helpersParent's children, and listens for the
    // restored grinder level and the tutorial's active point.
    void Awake() override;
    // Restores the wallet, the helper count and the cargo from the save store.
    void Start() override;
    // Ends a running pay-in and a showing alert box (their routines stop with the object).
    void OnDisable() override;
    // To the first PlayerContact of the other object whose tag it names.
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

    // The cargo (CargoHold says what each operation does).
    void LoadCargoMaterials_Save() { cargo_.LoadCargoMaterials_Save(); }
    void UpdateMaterialsCount(int value, MaterialTypes materialType) {
        cargo_.UpdateMaterialsCount(value, materialType);
    }
    bool AddBoxIntoCargo(CargoBox& materialItem) { return cargo_.AddBoxIntoCargo(materialItem); }
    void RemoveBoxFromCargo(Ref<Transform> desPoint, bool randomBox, MaterialTypes materialType) {
        cargo_.RemoveBoxFromCargo(std::move(desPoint), randomBox, materialType);
    }
    void ShowCargoAlertbox() { cargo_.ShowCargoAlertbox(); }
    bool IsCargoFull() const { return cargo_.IsCargoFull(); }

    static void Describe(TypeBuilder<PlayerController>& t);

  private:
    friend class CargoHold;
    void SetUpBoxesInCargo(bool withTweening) { cargo_.SetUpBoxesInCargo(withTweening); }
    void LoadActiveHelpersCount();
    // The HUD counter of money (moneyBox) or of a material.
    void ShowCount(int value, bool moneyBox, MaterialTypes materialType);

    bool activeHelpersCountLoaded_ = false;
    CargoHold cargo_{*this};
};

}  // namespace floe
