/*
 * Keeps the player's wallet, earned helpers and grinder parts, and passes trigger contacts to the
 * component whose tag matches. Awake sets the instance and gathers the helpers; Start then loads
 * the saved wallet, helper count and cargo, while later wallet and helper changes are saved as
 * they happen. A pay-in runs as two routines sharing perReceiveMoneyCount: one raises the amount
 * over time, the other hands it to the site. They start and stop as a pair, and a set handle means
 * that a pay-in is running.
 */
#include "game/player/PlayerController.hpp"

#include <algorithm>
#include <climits>

#include "engine/fx/fx.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/Saturating.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/player/PayInSite.hpp"
#include "game/player/PlayerContact.hpp"
#include "game/player/PlayerMovement.hpp"
#include "game/tutorial/Indicator.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

// The strings are the names by which scene data reaches the members. Changing one breaks data that
// uses the old name, even though the C++ still compiles.
void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
    t.Field("cameraLookPoint", &PlayerController::cameraLookPoint)
        .Field("playerMovement", &PlayerController::playerMovement)
        .Field("moneyCount", &PlayerController::moneyCount)
        .Field("onShip", &PlayerController::onShip)
        .Field("snowBlockSpawnPoint", &PlayerController::snowBlockSpawnPoint)
        .Field("grinderUpgradeParts", &PlayerController::grinderUpgradeParts)
        .Field("helpersParent", &PlayerController::helpersParent)
        .Field("helpersList", &PlayerController::helpersList)
        .Field("activeHelpersCount", &PlayerController::activeHelpersCount)
        .Field("tutorialIndicator", &PlayerController::tutorialIndicator)
        .Field("materialPickUpOnShipParticle", &PlayerController::materialPickUpOnShipParticle)
        .Field("snowCuttingParticle", &PlayerController::snowCuttingParticle)
        .Field("materialsPlacePointInCargo", &PlayerController::materialsPlacePointInCargo)
        .Field("materialsCountInCargo", &PlayerController::materialsCountInCargo)
        .Field("inCargoMaterialsList", &PlayerController::inCargoMaterialsList)
        .Field("alertBox", &PlayerController::alertBox)
        .Field("alertBoxCubeParent", &PlayerController::alertBoxCubeParent)
        .Field("alertBoxCube", &PlayerController::alertBoxCube)
        .Field("alertBoxStartColor", &PlayerController::alertBoxStartColor)
        .Field("alertBoxEndColor", &PlayerController::alertBoxEndColor)
        .Field("alertFlashTime", &PlayerController::alertFlashTime)
        .Field("alertFlashCount", &PlayerController::alertFlashCount)
        .Field("receiveTime", &PlayerController::receiveTime)
        .Field("maxCountOfMat_z", &PlayerController::maxCountOfMat_z)
        .Field("maxCountOfMat_x", &PlayerController::maxCountOfMat_x)
        .Field("distanceEachBox", &PlayerController::distanceEachBox)
        .Field("distance_Y", &PlayerController::distance_Y)
        .Field("scaleValue", &PlayerController::scaleValue)
        .Field("randTextPopUpPoint", &PlayerController::randTextPopUpPoint)
        .Field("randTextPopUpPrefab", &PlayerController::randTextPopUpPrefab)
        .Field("StartBuildingConstructionCoroutine",
               &PlayerController::StartBuildingConstructionCoroutine)
        .Field("increasePerMoneyCountCoroutine", &PlayerController::increasePerMoneyCountCoroutine)
        .Field("perReceiveMoneyCount", &PlayerController::perReceiveMoneyCount);
    // SetUpBoxesInCargo is private; its address can be taken here because Describe is a member of
    // the class.
    t.Method("UpdateMoneyCount", &PlayerController::UpdateMoneyCount)
        .Method("GrinderPartsAppear", &PlayerController::GrinderPartsAppear)
        .Method("SetActiveHelpers", &PlayerController::SetActiveHelpers)
        .Method("AddActiveHelper", &PlayerController::AddActiveHelper)
        .Method("SpawnRandTextPopup", &PlayerController::SpawnRandTextPopup)
        .Method("LoadCargoMaterials_Save", &PlayerController::LoadCargoMaterials_Save)
        .Method("UpdateMaterialsCount", &PlayerController::UpdateMaterialsCount)
        .Method("RemoveBoxFromCargo", &PlayerController::RemoveBoxFromCargo)
        .Method("SetUpBoxesInCargo", &PlayerController::SetUpBoxesInCargo)
        .Method("ShowCargoAlertbox", &PlayerController::ShowCargoAlertbox)
        .Method("StopBuildingConstruction", &PlayerController::StopBuildingConstruction);
}

void PlayerController::Awake() {
    instance = Ref<PlayerController>(this);
    // Collected here rather than in Start: a follower that moves itself out from under
    // helpersParent in its own Start must not drop out of the list.
    if (helpersParent)
        for (Transform* child : helpersParent->children())
            helpersList.emplace_back(&child->gameObject());
    // The parts wait for this signal because they depend on the grinder level, which is only
    // meaningful once it has been restored.
    GameManager::upgradeLevelsRestored.Listen(*this, [this] { GrinderPartsAppear(); });
    TutorialController::activePointFound.Listen(*this, [this](Transform& point) {
        if (tutorialIndicator) tutorialIndicator->target = Ref<Transform>(&point);
    });
}

void PlayerController::Start() {
    if (!playerMovement) playerMovement = Ref<PlayerMovement>(GetComponent<PlayerMovement>());
    // The scene's moneyCount serves as the default when loading, and the lower bound of 0 keeps a
    // saved debt from coming back.
    moneyCount = SaveSystemManager::LoadBounded("moneyCount", moneyCount, 0, INT_MAX);
    // Adding 0 leaves the wallet alone but shows it in the HUD and writes the bounded value back
    // to the save.
    UpdateMoneyCount(0);
    LoadActiveHelpersCount();
    LoadCargoMaterials_Save();
}

void PlayerController::OnDisable() {
    // Boarding the ship deactivates the player, which stops the routines but leaves their
    // handles set: a pay-in would then refuse to start for the rest of the run.
    if (StartBuildingConstructionCoroutine) StopBuildingConstruction();
    // The flash routine that would hide the alert box has stopped too.
    cargo_.CancelAlert();
}

namespace {
// The component of the other object that the contact's tag stands for.
PlayerContact* ContactOf(Collider& other) {
    GameObject& go = other.gameObject();
    std::vector<PlayerContact*> contacts;
    go.GetComponents<PlayerContact>(contacts);
    // An object may carry several contacts; the first whose tag matches wins and the others are
    // not told. Null means that the trigger is ignored.
    for (PlayerContact* contact : contacts)
        if (go.CompareTag(contact->ContactTag())) return contact;
    return nullptr;
}
}  // namespace

void PlayerController::OnTriggerEnter(Collider& other) {
    if (PlayerContact* contact = ContactOf(other)) contact->OnPlayerEnter(*this);
}

// The contact is looked up again on exit, so an object has to keep its tag between enter and exit
// for both calls to reach the same component.
void PlayerController::OnTriggerExit(Collider& other) {
    if (PlayerContact* contact = ContactOf(other)) contact->OnPlayerExit(*this);
}

// Without a HUD the number is dropped silently. Callers change and save their own state
// regardless, so nothing but the display is lost.
void PlayerController::ShowCount(int value, bool moneyBox, MaterialTypes materialType) {
    if (!UIController::instance || !UIController::instance->inGamePanel) return;
    UIController::instance->inGamePanel->UpdateMaterialCountTxt(value, moneyBox, materialType);
}

void PlayerController::StartBuildingConstruction(PayInSite& construction) {
    // While one pay-in runs, a second site is ignored, not queued; it needs another call after the
    // first has ended.
    if (StartBuildingConstructionCoroutine) return;
    // The ramp first, so the first transfer (same frame) already has its amount.
    increasePerMoneyCountCoroutine = StartRoutine(IncreasePerMoneyCountRoutine());
    StartBuildingConstructionCoroutine =
        StartRoutine(StartBuildingConstructionRoutine(Ref<PayInSite>(&construction)));
}

// Does nothing when no pay-in runs, so leaving a site that has already completed is harmless. The
// pay-in routine also calls it on itself and then returns at once.
void PlayerController::StopBuildingConstruction() {
    if (!StartBuildingConstructionCoroutine) return;
    StopRoutine(StartBuildingConstructionCoroutine);
    // The ramp loops for ever and does not end by itself, so it has to be stopped together with
    // the pay-in.
    StopRoutine(increasePerMoneyCountCoroutine);
    // StartBuildingConstruction tests this handle, so a handle left set would block the next
    // pay-in.
    StartBuildingConstructionCoroutine.Clear();
    increasePerMoneyCountCoroutine.Clear();
}

// The amount grows by a fixed step, it does not double: a step of 10 gives 10, 20, 30. The step is
// read once, so a changed moneyCountPerTransfer counts from the next pay-in, while the interval is
// read anew on each turn.
Routine PlayerController::IncreasePerMoneyCountRoutine() {
    int step = GameManager::instance ? GameManager::instance->moneyCountPerTransfer : 0;
    perReceiveMoneyCount = step;
    for (;;) {
        co_await WaitForSeconds(GameManager::instance
                                    ? GameManager::instance->duplicationOfMoneyTransferInSeconds
                                    : 0.f);
        // A very long stay saturates instead of wrapping round to a negative amount.
        perReceiveMoneyCount = SaturatingAdd(perReceiveMoneyCount, step);
    }
}

// Holds the site as a Ref and resolves it after each wait, because the site may be destroyed
// between two transfers.
Routine PlayerController::StartBuildingConstructionRoutine(Ref<PayInSite> construction) {
    for (;;) {
        PayInSite* site = construction.Get();
        if (!site) {
            StopBuildingConstruction();
            co_return;
        }
        // Never offers more than the wallet holds: at a rate of 50 with 35 left, it offers 35. An
        // empty wallet skips the transfer but keeps the loop alive, so money earned while standing
        // here is still paid in. The site takes the money from the wallet itself, so nothing is
        // subtracted here.
        if (moneyCount > 0)
            site->AddMoneyToConstruction(std::min(perReceiveMoneyCount, moneyCount));
        // A completed site has hidden itself: the pay-in ends by itself.
        if (!site->gameObject().activeInHierarchy()) {
            StopBuildingConstruction();
            co_return;
        }
        co_await WaitForSeconds(GameManager::instance ? GameManager::instance->sendMoneyEverySeconds
                                                      : 0.f);
    }
}

void PlayerController::UpdateMoneyCount(int value) {
    // Saturates: a wrapped wallet would be saved as a debt.
    moneyCount = SaturatingAdd(moneyCount, value);
    // With moneyBox set the number goes to the money counter, so no material type is named.
    ShowCount(moneyCount, true, MaterialTypes::None);
    SaveSystemManager::SaveField("moneyCount", moneyCount);
}

void PlayerController::GrinderPartsAppear() {
    if (!grinderUpgradeParts || !GameManager::instance) return;
    // The level is an index and one more part is shown: level 0 activates parts 0 and 1. The
    // saturating add keeps a huge level from wrapping to a negative number, which would show none.
    const int last = SaturatingAdd(GameManager::instance->grinderUpgradeIndex, 1);
    const std::vector<Transform*> parts = grinderUpgradeParts->children();
    // Parts are only switched on, so running this again after each upgrade is harmless, but a
    // lower level hides nothing.
    for (int i = 0; i < static_cast<int>(parts.size()) && i <= last; ++i)
        parts[static_cast<size_t>(i)]->gameObject().SetActive(true);
}

void PlayerController::SetActiveHelpers(bool appear) {
    // More helpers earned than helper objects: switch the ones there are.
    int count = std::min(activeHelpersCount, static_cast<int>(helpersList.size()));
    for (int i = 0; i < count; ++i)
        if (GameObject* helper = helpersList[static_cast<size_t>(i)].Get())
            helper->SetActive(appear);
}

// Whichever of Start and AddActiveHelper comes first does the loading, and the flag turns later
// calls into nothing. The scene's value is the default when nothing is saved.
void PlayerController::LoadActiveHelpersCount() {
    if (activeHelpersCountLoaded_) return;
    activeHelpersCountLoaded_ = true;
    activeHelpersCount =
        SaveSystemManager::LoadBounded("activeHelpersCount", activeHelpersCount, 0, INT_MAX);
}

void PlayerController::AddActiveHelper() {
    // With 3 saved and 0 in the scene, a helper added before Start would otherwise be saved as 1
    // instead of 4.
    LoadActiveHelpersCount();
    activeHelpersCount = SaturatingAdd(activeHelpersCount, 1);
    SaveSystemManager::SaveField("activeHelpersCount", activeHelpersCount);
}

void PlayerController::SpawnRandTextPopup(const std::string& text) {
    if (!randTextPopUpPrefab || !randTextPopUpPoint) return;
    GameObject* popup = Instantiate(randTextPopUpPrefab, randTextPopUpPoint.Get());
    if (!popup) return;
    Transform& t = popup->transform();
    // The label is expected on the first child; without one the pop-up still appears, with
    // whatever text the prefab has.
    if (t.childCount() > 0)
        if (Text* label = t.GetChild(0)->gameObject().GetComponent<Text>()) label->text = text;
    float r1 = Random::Range(-0.5f, 0.5f);
    float r2 = Random::Range(1.f, 1.5f);
    // Placed while still a child of the anchor, so the offset is relative to it: up to 0.5 to
    // either side and 1 to 1.5 up, which keeps pop-ups in quick succession from covering each
    // other exactly. Detaching comes last, so that the text does not follow the player.
    t.SetLocalPosition(Vec3(-1, 0, 0) * r1 + kUp * r2);
    t.SetParent(nullptr, true);
}

}  // namespace floe
