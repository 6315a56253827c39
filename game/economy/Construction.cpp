/*
 * Moves money from the player's wallet into a site and puts the building in the site's place once
 * constructionHaveItems reaches constructionPrice. Payments come in through
 * AddMoneyToConstruction, which raises and saves the total, flies coins and restarts a delayed
 * completion check. Start runs the same completion straight after loading, so a site paid off
 * earlier is finished without the delay and without the finished feedback. The coins are only for
 * show: the total rises at once, whether or not a coin could be spawned.
 */
#include "game/economy/Construction.hpp"

#include <algorithm>
#include <climits>
#include <glm/geometric.hpp>

#include "engine/physics/physics.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/Saturating.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/MoneyItem.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"
#include "game/travel/BaseController.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {
constexpr int kMaxCoinsPerTransfer = 5;
constexpr float kNearBuildingDistance = 4.f;
constexpr float kStepAsideDistance = 3.f;
}  // namespace

void Construction::Describe(TypeBuilder<Construction>& t) {
    t.Field("builtObject", &Construction::builtObject)
        .Field("unhideObjectsListAfterBuilt", &Construction::unhideObjectsListAfterBuilt)
        .Field("priceBox", &Construction::priceBox)
        .Field("itemsNeedsTxt", &Construction::itemsNeedsTxt)
        .Field("itemReceivePoint", &Construction::itemReceivePoint)
        .Field("constructionPrice", &Construction::constructionPrice)
        .Field("constructionHaveItems", &Construction::constructionHaveItems)
        .Field("isExchangeBuilding", &Construction::isExchangeBuilding)
        .Field("isUpgradingBuilding", &Construction::isUpgradingBuilding)
        .Field("checkOnFinishCoroutine", &Construction::checkOnFinishCoroutine);
    t.Method("CheckSaves", &Construction::CheckSaves)
        .Method("AddMoneyToConstruction", &Construction::AddMoneyToConstruction)
        .Method("ScaleUpPriceBox", &Construction::ScaleUpPriceBox)
        .Method("ScaleDownPriceBox", &Construction::ScaleDownPriceBox);
}

// A parent named "Dock" gives "DockconstructionHaveItems"; a site without a parent uses the bare
// suffix. Sites are told apart by the parent's name alone, so those names must differ, and
// renaming a parent leaves its saved amount behind under the old key.
std::string Construction::SaveKey() const {
    Transform* parent = transform().parent();
    return (parent ? parent->gameObject().name() : std::string()) + "constructionHaveItems";
}

void Construction::Start() {
    // The saved total has to be in place before the completion check and the label use it.
    CheckSaves();
    CheckOnFinishConstruction();
    UpdateItemsNeedsText();
}

void Construction::CheckSaves() {
    // A negative saved amount reads as 0. The upper bound is not the price, so 120 saved against a
    // price of 100 is kept and counts as fully paid.
    constructionHaveItems =
        SaveSystemManager::LoadBounded(SaveKey(), constructionHaveItems, 0, INT_MAX);
}

void Construction::AddMoneyToConstruction(int value) {
    // Also turns away payments that arrive between the last coin and the delayed completion.
    if (constructionHaveItems >= constructionPrice) return;
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    // 64-bit sums: a saved amount near the int limit must not wrap.
    long long amount = std::max(value, 0);
    long long remaining = static_cast<long long>(constructionPrice) - constructionHaveItems;
    // With a price of 100, 70 already paid and a value of 50, remaining is 30 and only 30 is
    // taken. The amount never exceeds value, so the cast to int below loses nothing.
    if (amount > remaining) amount = remaining;
    int paid = static_cast<int>(amount);

    // The wallet and the site's total are saved together: a kill in between would lose coins.
    SaveSystemManager::SaveBatch payment;
    player->UpdateMoneyCount(-paid);

    GameController* game = GameController::instance.Get();
    GameManager* tuning = GameManager::instance.Get();
    // A payment of 3 flies 3 coins, one of 40 flies 5; the number of coins does not affect the
    // amount paid.
    int coins = std::min(paid, kMaxCoinsPerTransfer);
    if (game && tuning && itemReceivePoint) {
        float flightSeconds = tuning->materialBoxTransferTime;
        float power = tuning->materialTransferJumpPower;
        for (int i = 0; i < coins; ++i) {
            GameObject* coin = Instantiate(game->moneyPrefab);
            if (!coin) break;
            // The coin is stripped of its physics before the tween moves it, and is marked as
            // picked up although it flies away from the player.
            MoneyItem::RemovePhysics(*coin);
            if (MoneyItem* money = coin->GetComponent<MoneyItem>()) money->pickedUp = true;
            coin->transform().SetPosition(player->transform().position());
            // The random power keeps coins of one payment from flying the same arc: a power of 3
            // gives 2.5 to 3.6.
            Tween::Jump(coin->transform(), itemReceivePoint->position(),
                        Random::Range(power / 1.2f, power * 1.2f),
                        tuning->materialTransferJumpCount, flightSeconds);
            // The extra 0.1 s lets the jump finish before its target is destroyed.
            world().Destroy(coin, flightSeconds + 0.1f);
        }
    }

    constructionHaveItems = SaturatingAdd(constructionHaveItems, paid);
    // Goes into the payment batch, which ends when this method returns; only then, or at the end
    // of an outer batch, does it reach the store.
    SaveSystemManager::SaveField(SaveKey(), constructionHaveItems);
    Feedback::Emit(&Feedback::OnCoinPaid, -1);
    UpdateItemsNeedsText();

    // One check at most is pending: each payment replaces the one before, so completion is timed
    // from the latest payment.
    if (checkOnFinishCoroutine) StopRoutine(checkOnFinishCoroutine);
    checkOnFinishCoroutine = StartRoutine(CheckOnFinishRoutine());
}

Routine Construction::CheckOnFinishRoutine() {
    float flightSeconds =
        GameManager::instance ? GameManager::instance->materialBoxTransferTime : 0.f;
    // With a flight of 0.5 s the check comes after 0.3 s, while the coins are still in the air.
    co_await WaitForSeconds(flightSeconds * 0.6f);
    // Only a site finished by this payment cheers; Start re-completes sites paid earlier.
    if (constructionHaveItems >= constructionPrice) Feedback::Emit(&Feedback::OnBuildingFinished);
    CheckOnFinishConstruction();
}

void Construction::CheckOnFinishConstruction() {
    // Part payments end here, since the check follows every payment and not just the last.
    if (constructionHaveItems < constructionPrice) return;
    if (builtObject) {
        builtObject->SetActive(true);
        Tween::PunchScale(builtObject->transform(), {0.3f, 0.3f, 0.3f}, 0.5f, 10, 1);
    }
    // Only the amount paid is saved, so this runs again each time Start completes a paid site: the
    // port's collider is enabled anew and the step is reported again.
    if (isExchangeBuilding) {
        if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(1);
        if (BaseController::instance && BaseController::instance->port)
            if (Collider* trigger = BaseController::instance->port->GetComponent<Collider>())
                trigger->SetEnabled(true);
    }
    if (isUpgradingBuilding && TutorialController::instance)
        TutorialController::instance->OnCompleteTutorialStep(7);
    // Deactivating an object stops its routines, and CheckOnFinishRoutine belongs to this one, so
    // that routine must have nothing left to do after this call.
    gameObject().SetActive(false);
    for (const Ref<GameObject>& object : unhideObjectsListAfterBuilt)
        if (object) object->SetActive(true);
    // A player standing where the building appeared is set down in front of it.
    PlayerController* player = PlayerController::instance.Get();
    if (player && builtObject) {
        Transform& built = builtObject->transform();
        Vec3 playerPos = player->transform().position();
        // The distance counts height as well as the ground plane.
        if (glm::distance(playerPos, built.position()) < kNearBuildingDistance) {
            // Only x and z are taken from the target; the player keeps their own height. For a
            // building at (10, 0, 5) with forward (0, 0, 1), the player lands at x 10, z 8.
            Vec3 target = built.position() + kStepAsideDistance * built.forward();
            player->transform().SetPosition({target.x, playerPos.y, target.z});
        }
    }
}

void Construction::UpdateItemsNeedsText() {
    Text* label = itemsNeedsTxt.Get();
    if (!label) return;
    long long needed = static_cast<long long>(constructionPrice) - constructionHaveItems;
    label->text = std::to_string(needed);
    // The number changes every time, but a new punch waits until the last is over, so quick
    // payments do not pile up punches on the label.
    if (!Tween::IsTweening(label->transform()))
        Tween::PunchScale(label->transform(), {0.25f, 0.25f, 0.25f}, 0.25f, 10, 1);
}

void Construction::OnPlayerEnter(PlayerController& player) {
    ScaleUpPriceBox();
    player.StartBuildingConstruction(*this);
}

void Construction::OnPlayerExit(PlayerController& player) {
    ScaleDownPriceBox();
    player.StopBuildingConstruction();
}

void Construction::ScaleUpPriceBox() {
    if (!priceBox) return;
    // Stepping in and out within 0.25 s would otherwise leave a growing and a shrinking tween on
    // the same board.
    if (Tween::IsTweening(*priceBox)) Tween::Kill(*priceBox);
    Tween::Scale(*priceBox, {1.2f, 1.2f, 1.2f}, 0.25f);
}

void Construction::ScaleDownPriceBox() {
    if (!priceBox) return;
    if (Tween::IsTweening(*priceBox)) Tween::Kill(*priceBox);
    Tween::Scale(*priceBox, {1, 1, 1}, 0.25f);
}

}  // namespace floe
