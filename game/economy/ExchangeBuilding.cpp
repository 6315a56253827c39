/*
 * Sells the player's cargo in timed batches, using two routines that run side by side.
 * StartExchangingRoutine waits for boxes, sells up to perReceiveBoxCount of them and pauses, while
 * IncreasePerBoxCountRoutine raises that count as the stay goes on. StartExchanging and
 * StopExchanging handle the two as a pair, and startExchangingCoroutine alone tells whether an
 * exchange is running. SellLastBox does the single sale, with the price looked up by material
 * type.
 */
#include "game/economy/ExchangeBuilding.hpp"

#include "engine/fx/fx.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/Saturating.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/PriceBox.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void ExchangeBuilding::Describe(TypeBuilder<ExchangeBuilding>& t) {
    t.Field("materialReceivePoint", &ExchangeBuilding::materialReceivePoint)
        .Field("meshTrans", &ExchangeBuilding::meshTrans)
        .Field("startExchangingCoroutine", &ExchangeBuilding::startExchangingCoroutine)
        .Field("perReceiveBoxCount", &ExchangeBuilding::perReceiveBoxCount)
        .Field("pricesBoxObj", &ExchangeBuilding::pricesBoxObj)
        .Field("priceBoxCollector", &ExchangeBuilding::priceBoxCollector)
        .Field("priceBoxPrefab", &ExchangeBuilding::priceBoxPrefab)
        .Field("alertEvent", &ExchangeBuilding::alertEvent)
        .Field("disableAlertEvent", &ExchangeBuilding::disableAlertEvent)
        .Field("onMaterialReceiveParticle", &ExchangeBuilding::onMaterialReceiveParticle)
        .Field("increasePerBoxCountCoroutine", &ExchangeBuilding::increasePerBoxCountCoroutine);
    t.Method("StartExchanging", &ExchangeBuilding::StartExchanging)
        .Method("StopExchanging", &ExchangeBuilding::StopExchanging)
        .Method("SetActivePriceBox", &ExchangeBuilding::SetActivePriceBox);
}

void ExchangeBuilding::Start() {
    GameManager* tuning = GameManager::instance.Get();
    if (!tuning || !priceBoxCollector) return;
    // Null without a UIController; the rows then get their prices with an empty sprite.
    const std::vector<Sprite>* sprites =
        UIController::instance ? &UIController::instance->materialsSprites : nullptr;
    for (size_t i = 0; i < tuning->materialPrices.size(); ++i) {
        GameObject* row = Instantiate(priceBoxPrefab, priceBoxCollector.Get());
        if (!row) return;
        PriceBox* box = row->GetComponent<PriceBox>();
        // A row without a PriceBox is left as it is and the next one is tried, while a row that
        // cannot be created ends the filling.
        if (!box) continue;
        // Row i stands for material type i + 1, as in SellLastBox. With 5 prices and 3 sprites,
        // the last two rows get an empty sprite.
        Sprite icon = sprites && i < sprites->size() ? (*sprites)[i] : Sprite{};
        box->SetUpPricebox(icon, tuning->materialPrices[i]);
    }
}

// A handle left set would make StartExchanging believe an exchange is still running and refuse to
// begin. A StopExchanging that comes later finds no handle and returns, so disableAlertEvent is
// not fired on this path.
void ExchangeBuilding::OnDisable() {
    // Deactivation has already stopped both routines; only the handles are left.
    startExchangingCoroutine.Clear();
    increasePerBoxCountCoroutine.Clear();
}

void ExchangeBuilding::StartExchanging() {
    if (startExchangingCoroutine) return;
    if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(6);
    // The ramp goes first because it sets perReceiveBoxCount; the first batch would otherwise use
    // the size left over from an earlier stay.
    increasePerBoxCountCoroutine = StartRoutine(IncreasePerBoxCountRoutine());
    Log::Info("Exchanging...");
    startExchangingCoroutine = StartRoutine(StartExchangingRoutine());
}

void ExchangeBuilding::StopExchanging() {
    if (!startExchangingCoroutine) return;
    StopRoutine(startExchangingCoroutine);
    StopRoutine(increasePerBoxCountCoroutine);
    startExchangingCoroutine.Clear();
    increasePerBoxCountCoroutine.Clear();
    disableAlertEvent.Invoke();
    SetActivePriceBox(false);
}

void ExchangeBuilding::SetActivePriceBox(bool activate) {
    if (!pricesBoxObj) return;
    if (pricesBoxObj->activeInHierarchy() == activate) return;
    // Taken once, before the first punch made here; reading it later could catch the board in the
    // middle of a punch and keep that size as its own.
    if (!priceBoxRestScale_) priceBoxRestScale_ = pricesBoxObj->transform().localScale();
    pricesBoxObj->SetActive(activate);
    if (activate)
        Tween::PunchScaleFromRest(pricesBoxObj->transform(), *priceBoxRestScale_,
                                  {0.2f, 0.2f, 0.2f}, 0.3f, 10, 1);
}

Routine ExchangeBuilding::IncreasePerBoxCountRoutine() {
    // The step is read once per stay and added each time, not doubled: a step of 2 gives batches
    // of up to 2, 4, 6 and so on.
    int step = GameManager::instance ? GameManager::instance->boxCountPerExchange : 0;
    perReceiveBoxCount = step;
    // Has no end of its own; it runs until StopExchanging stops it or the building is deactivated.
    for (;;) {
        co_await WaitForSeconds(GameManager::instance
                                    ? GameManager::instance->duplicationOfMaterialTransferInSeconds
                                    : 0.f);
        perReceiveBoxCount = SaturatingAdd(perReceiveBoxCount, step);
    }
}

// A missing player or cargo point counts as empty, so the exchange waits for boxes instead of
// failing.
bool ExchangeBuilding::CargoIsEmpty() const {
    PlayerController* player = PlayerController::instance.Get();
    return !player || !player->materialsPlacePointInCargo ||
           player->materialsPlacePointInCargo->childCount() == 0;
}

bool ExchangeBuilding::SellLastBox() {
    PlayerController* player = PlayerController::instance.Get();
    GameManager* tuning = GameManager::instance.Get();
    if (!player || !tuning || CargoIsEmpty()) return false;
    Transform& cargo = *player->materialsPlacePointInCargo;
    MaterialItem* box =
        cargo.GetChild(cargo.childCount() - 1)->gameObject().GetComponent<MaterialItem>();
    int price = 0;
    // Type 1 uses materialPrices[0]. A box without a MaterialItem gets -1, which the range check
    // below turns into a price of 0; it is still removed, so it cannot block the boxes under it.
    int index = box ? static_cast<int>(box->materialType) - 1 : -1;
    if (index >= 0 && index < static_cast<int>(tuning->materialPrices.size()))
        price = tuning->materialPrices[static_cast<size_t>(index)];
    else
        Log::Error(
            "ExchangeBuilding: the cargo's last box has no price in GameManager.materialPrices; "
            "sold for 0");
    // Compared after the sale: 4 boxes before and 3 after reports true, 4 and 4 reports false and
    // ends the batch.
    int before = cargo.childCount();
    {
        // The wallet and the cargo are saved together: a kill in between would sell a box twice
        // or for nothing.
        SaveSystemManager::SaveBatch sale;
        player->UpdateMoneyCount(price);
        player->RemoveBoxFromCargo(materialReceivePoint, true, GameController::MaterialTypes::None);
    }
    // The sale batch has closed by now, so the popup and the feedback come after the saves were
    // handed on.
    player->SpawnRandTextPopup("+" + std::to_string(price));
    Feedback::Emit(&Feedback::OnWoodSold);
    // The box must have left the cargo at once; otherwise the next turn would sell it again.
    return cargo.childCount() < before;
}

Routine ExchangeBuilding::StartExchangingRoutine() {
    for (;;) {
        if (CargoIsEmpty()) {
            // Fires once per empty spell, because the routine then stays in the wait below until
            // boxes arrive.
            alertEvent.Invoke();
            Feedback::Emit(&Feedback::OnAlert);
            SetActivePriceBox(true);
        } else {
            // A board raised in an empty spell is not hidden when the wait ends but on the next
            // pass, after a batch and a pause, and only if boxes are left then.
            SetActivePriceBox(false);
        }
        if (CargoIsEmpty()) co_await WaitUntil([this] { return !CargoIsEmpty(); });
        // Invoked on every pass, also when no alert came before it, so listeners must put up with
        // repeats.
        disableAlertEvent.Invoke();

        // Turns that find the cargo empty do nothing, so the batch ends with the last box.
        for (int turn = 0; turn < perReceiveBoxCount; ++turn)
            if (!SellLastBox()) break;

        // An effect still playing from the last batch is restarted, so that each batch shows its
        // own burst.
        if (ParticleSystem* particle = onMaterialReceiveParticle.Get()) {
            if (particle->IsPlaying())
                particle->Restart();
            else
                particle->Play();
        }
        if (meshTrans && !Tween::IsTweening(*meshTrans))
            Tween::PunchScale(*meshTrans, {0.2f, 0.2f, 0.2f}, 0.2f, 10, 1);

        // The pause follows short batches too; the cargo is looked at again only after it.
        co_await WaitForSeconds(GameManager::instance ? GameManager::instance->delayPerExchange
                                                      : 0.f);
    }
}

}  // namespace floe
