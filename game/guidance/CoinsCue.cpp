/*
 * Tells the player once per stay that the coins have run out at an unfinished site. Update watches
 * the player's pay-in coroutine and, with an empty wallet, looks for the site in reach, then calls
 * NotEnoughCoins and shakes the price board. A refused upgrade arrives through the listener set in
 * Awake and shows only the text.
 */
#include "game/guidance/CoinsCue.hpp"

#include "engine/tween/tween.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/UpgradeBtn.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

void CoinsCue::Describe(TypeBuilder<CoinsCue>& t) {
    t.Field("notEnoughText", &CoinsCue::notEnoughText).Field("siteReach", &CoinsCue::siteReach);
}

void CoinsCue::Awake() {
    instance = Ref<CoinsCue>(this);
    UpgradeBtn::notEnoughCoins.Listen(*this, [this] {
        // A cue that is no longer the current instance stays silent, so one refusal gives one
        // text.
        if (instance.Get() == this) ShowNotEnoughText();
    });
}

void CoinsCue::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void CoinsCue::ShowNotEnoughText() {
    CoinsCue* cue = instance.Get();
    PlayerController* player = PlayerController::instance.Get();
    if (cue && player && !cue->notEnoughText.empty())
        player->SpawnRandTextPopup(cue->notEnoughText);
}

void CoinsCue::NotEnoughCoins() {
    ShowNotEnoughText();
    Feedback::Emit(&Feedback::OnNotEnoughCoins);
}

Construction* CoinsCue::SiteAtPlayer() const {
    Vec3 me = transform().position();
    Construction* best = nullptr;
    // Starting at siteReach makes the reach the upper limit, itself included. Height is ignored: a
    // site 2 units away on the ground matches even if it lies 5 units higher.
    float bestDistance = siteReach;
    for (Construction* site : world().FindObjectsOfType<Construction>()) {
        Vec3 p = site->transform().position();
        float d = glm::length(Vec2(p.x - me.x, p.z - me.z));
        if (d <= bestDistance) best = site, bestDistance = d;
    }
    return best;
}

void CoinsCue::Update() {
    PlayerController* player = PlayerController::instance.Get();
    if (!player || !player->StartBuildingConstructionCoroutine) {
        // The end of the pay-in ends the stay, so the next one may be told again.
        toldThisStay_ = false;
        return;
    }
    if (toldThisStay_ || player->moneyCount > 0) return;
    Construction* site = SiteAtPlayer();
    if (!site || site->constructionHaveItems >= site->constructionPrice) return;
    toldThisStay_ = true;
    NotEnoughCoins();
    // The board is set to a fixed 1.2 before the punch, so an interrupted shake can't change its
    // resting size.
    if (Transform* board = site->priceBox.Get()) {
        Tween::Kill(*board);
        board->SetLocalScale({1.2f, 1.2f, 1.2f});
        Tween::PunchScale(*board, {0.3f, 0.3f, 0.3f}, 0.5f, 10, 1);
    }
}

}  // namespace floe
