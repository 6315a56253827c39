/*
 * Start measures each hand's offset from its holder and Update reapplies it every frame, so a hand
 * follows its holder's movement but not its turning.
 */
#include "game/player/RagdollController.hpp"

namespace floe {

void RagdollController::Describe(TypeBuilder<RagdollController>& t) {
    t.Field("leftHandHolder", &RagdollController::leftHandHolder)
        .Field("rightHandHolder", &RagdollController::rightHandHolder)
        .Field("leftHand", &RagdollController::leftHand)
        .Field("rightHand", &RagdollController::rightHand)
        .Field("leftOffset", &RagdollController::leftOffset)
        .Field("rightOffset", &RagdollController::rightOffset);
}

// Overwrites loaded offsets for complete pairs: a hand at x = 1.2 and a holder at x = 1 give 0.2,
// so a holder moved to x = 3 puts the hand at 3.2.
void RagdollController::Start() {
    if (leftHand && leftHandHolder) leftOffset = leftHand->position() - leftHandHolder->position();
    if (rightHand && rightHandHolder)
        rightOffset = rightHand->position() - rightHandHolder->position();
}

void RagdollController::Update() {
    if (leftHand && leftHandHolder) leftHand->SetPosition(leftHandHolder->position() + leftOffset);
    if (rightHand && rightHandHolder)
        rightHand->SetPosition(rightHandHolder->position() + rightOffset);
}

}  // namespace floe
