#include "game/economy/MoneyItem.hpp"

#include <vector>

#include "engine/fx/fx.hpp"
#include "engine/physics/physics.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

namespace {
constexpr float kFlightSeconds = 0.5f;
constexpr float kSplashHeight = 0.3f;
constexpr float kSplashSeconds = 1.f;
}  // namespace

void MoneyItem::Describe(TypeBuilder<MoneyItem>& t) {
    t.Field("hideOnPickUp", &MoneyItem::hideOnPickUp)
        .Field("pickedUp", &MoneyItem::pickedUp)
        .Field("siblingIndex", &MoneyItem::siblingIndex);
    t.Method("GoToPlayer", &MoneyItem::GoToPlayer)
        .Method("HideOnPickUpFunc", &MoneyItem::HideOnPickUpFunc);
}

std::string MoneyItem::PickStatusKey(int _siblingIndex) {
    return "MoneyBoxPickStatus" + std::to_string(_siblingIndex);
}

void MoneyItem::RemovePhysics(GameObject& coin) {
    std::vector<Collider*> colliders;
    coin.GetComponents<Collider>(colliders);
    for (Collider* c : colliders) coin.world().Destroy(c);
    if (Rigidbody* body = coin.GetComponent<Rigidbody>()) coin.world().Destroy(body);
}

void MoneyItem::Start() {
    if (!hideOnPickUp) return;
    siblingIndex = transform().GetSiblingIndex();
    if (SaveSystemManager::LoadFlag(PickStatusKey(siblingIndex))) {
        gameObject().SetActive(false);
        // The pickup is saved at once but its tutorial report comes half a second later; a run
        // that ended in between would leave the first step waiting for coins that are gone.
        // The tutorial ignores the report unless that step is still the active one.
        if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(0);
    }
}

void MoneyItem::GoToPlayer() {
    if (pickedUp) return;
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    pickedUp = true;
    RemovePhysics(gameObject());
    {
        // A one-time coin is counted and marked taken together, so a kill never pays it twice.
        SaveSystemManager::SaveBatch pickup;
        player->UpdateMoneyCount(1);
        if (hideOnPickUp) SaveSystemManager::SaveField(PickStatusKey(siblingIndex), 1);
    }
    Feedback::Emit(&Feedback::OnCoinPicked);
    if (hideOnPickUp) {
        Invoke(&MoneyItem::HideOnPickUpFunc, kFlightSeconds);
    } else {
        transform().SetParent(nullptr, true);
        world().Destroy(&gameObject(), kFlightSeconds);
    }
    transform().SetParent(&player->transform(), true);
    Tween::JumpLocal(transform(), {0, 0, 0}, 1.f, 1, kFlightSeconds);
    GameController* game = GameController::instance.Get();
    if (game && game->moneyPickUpWaterParticle) {
        Vec3 at = transform().position();
        if (GameObject* splash = Instantiate(game->moneyPickUpWaterParticle,
                                             {at.x, kSplashHeight, at.z}, Quat{1, 0, 0, 0}))
            world().Destroy(splash, kSplashSeconds);
    }
    if (player->materialPickUpOnShipParticle) player->materialPickUpOnShipParticle->Play();
}

void MoneyItem::HideOnPickUpFunc() {
    if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(0);
    gameObject().SetActive(false);
}

}  // namespace floe
