/*
 * Compares the player's cargo with the previous frame and reacts to changes. Update calls
 * BoxRefused when the alert box appears and punches the label when the cargo becomes full; both
 * flags are stored after the comparison, so a lasting state triggers once. Start must run before
 * the first refusal, since it records the place the shake returns to.
 */
#include "game/guidance/CargoCue.hpp"

#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"
#include "game/feel/Feedback.hpp"
#include "game/player/PlayerController.hpp"

namespace floe {

void CargoCue::Describe(TypeBuilder<CargoCue>& t) {
    t.Field("maxLabel", &CargoCue::maxLabel)
        .Field("labelAboveTopBox", &CargoCue::labelAboveTopBox)
        .Field("shakeTarget", &CargoCue::shakeTarget)
        .Field("shakePunch", &CargoCue::shakePunch)
        .Field("shakeSeconds", &CargoCue::shakeSeconds);
    t.Method("BoxRefused", &CargoCue::BoxRefused);
}

void CargoCue::Start() {
    if (shakeTarget) restLocalPosition_ = shakeTarget->localPosition();
    if (maxLabel) maxLabel->gameObject().SetActive(false);
}

void CargoCue::BoxRefused() {
    if (Transform* t = shakeTarget.Get()) {
        // A shake still running would leave the stack off its place.
        Tween::Kill(*t);
        t->SetLocalPosition(restLocalPosition_);
        Tween::PunchPosition(*t, shakePunch, shakeSeconds, 10, 1);
    }
    if (maxLabel && maxLabel->gameObject().activeSelf())
        Tween::PunchScale(maxLabel->transform(), {0.4f, 0.4f, 0.4f}, 0.4f, 10, 1);
    Feedback::Emit(&Feedback::OnCargoRefused);
}

void CargoCue::Update() {
    PlayerController* player = PlayerController::instance.Get();
    if (!player) return;
    // The player's alert box shows exactly when a touched box did not fit.
    bool alert = player->alertBox && player->alertBox->activeInHierarchy();
    if (alert && !alertWasShown_) BoxRefused();
    alertWasShown_ = alert;

    // An empty cargo doesn't count as full, whatever IsCargoFull answers.
    bool full = player->materialsCountInCargo > 0 && player->IsCargoFull();
    if (Text* label = maxLabel.Get()) {
        if (label->gameObject().activeSelf() != full) label->gameObject().SetActive(full);
        if (full && !wasFull_) {
            Tween::Kill(label->transform());
            label->transform().SetLocalScale({1, 1, 1});
            Tween::PunchScale(label->transform(), {0.3f, 0.3f, 0.3f}, 0.5f, 10, 1);
        }
        Transform* cargo = player->materialsPlacePointInCargo.Get();
        if (full && cargo && cargo->childCount() > 0) {
            Vec3 top = cargo->GetChild(cargo->childCount() - 1)->position();
            // The last child gives x and z, but the highest box gives y: with boxes at 1.0, 1.5
            // and 1.2 the label sits at 1.5 + 0.8 = 2.3. It is placed again each frame while full,
            // so it follows the stack.
            for (Transform* box : cargo->children()) top.y = std::max(top.y, box->position().y);
            label->transform().SetPosition(top + Vec3(0, labelAboveTopBox, 0));
        }
    }
    wasFull_ = full;
}

}  // namespace floe
