#include "game/islands/LevelBuilding.hpp"

#include "engine/tween/tween.hpp"
#include "game/feel/Feedback.hpp"
#include "game/tutorial/TutorialController.hpp"

namespace floe {

void LevelBuilding::Describe(TypeBuilder<LevelBuilding>& t) {
    t.Field("construction", &LevelBuilding::construction)
        .Field("built", &LevelBuilding::built)
        .Field("blockParent", &LevelBuilding::blockParent)
        .Field("nextBlockIndex", &LevelBuilding::nextBlockIndex)
        .Field("buildingCompleted", &LevelBuilding::buildingCompleted)
        .Field("canReceiveBlock", &LevelBuilding::canReceiveBlock)
        .Field("rewardMaterialsParentObj", &LevelBuilding::rewardMaterialsParentObj);
    t.Method("AddSnowBlockToConstruction", &LevelBuilding::AddSnowBlockToConstruction);
}

void LevelBuilding::Start() {
    canReceiveBlock = true;
}

int LevelBuilding::SlotCount() const {
    return blockParent ? blockParent->childCount() : 0;
}

bool LevelBuilding::SlotPosition(int index, Vec3& out) const {
    if (index < 0 || index >= SlotCount()) return false;
    out = blockParent->GetChild(index)->position();
    return true;
}

Vec3 LevelBuilding::GetNextBlockPostition() const {
    Vec3 p{0, 0, 0};
    // The result is ignored because a failed lookup leaves p at zero: with 12 slots, index 12
    // gives (0, 0, 0).
    SlotPosition(nextBlockIndex, p);
    return p;
}

void LevelBuilding::AddSnowBlockToConstruction(int index) {
    if (buildingCompleted) return;
    if (index < 0 || index >= SlotCount()) return;
    Transform* slot = blockParent->GetChild(index);
    slot->gameObject().SetActive(true);
    // A slot filled again during its punch drops the running tween first, so two tweens do not
    // drive the same scale.
    if (Tween::IsTweening(*slot)) Tween::Kill(*slot);
    Tween::PunchScale(*slot, {50, 50, 50}, 0.5f, 10, 1);
    Feedback::Emit(&Feedback::OnBlockLanded);
    canReceiveBlock = true;
    CheckOnFinish(index);
}

void LevelBuilding::CheckOnFinish(int index) {
    // Only the last slot finishes the building, whatever became of the slots before it.
    if (index + 1 != SlotCount()) return;
    // Set before the shrink starts, so a block landing during those 0.3 seconds is ignored and
    // cannot start the finish a second time.
    buildingCompleted = true;
    GameObject* c = construction.Get();
    if (!c) {
        ShowBuilt();
        return;
    }
    Transform& ct = c->transform();
    if (Tween::IsTweening(ct)) Tween::Kill(ct);
    // The callback holds a Ref and tests it, so it does nothing if the building is gone when the
    // tween completes.
    Ref<LevelBuilding> self(this);
    Tween::Scale(ct, {0.01f, 0.01f, 0.01f}, 0.3f).OnComplete([self] {
        if (self) self->ShowBuilt();
    });
}

void LevelBuilding::ShowBuilt() {
    Feedback::Emit(&Feedback::OnBuildingFinished);
    if (construction) construction->SetActive(false);
    GameObject* b = built.Get();
    if (!b) {
        ShowRewards();
        return;
    }
    b->SetActive(true);
    Transform& bt = b->transform();
    if (Tween::IsTweening(bt)) Tween::Kill(bt);
    Ref<LevelBuilding> self(this);
    Tween::PunchScale(bt, {0.5f, 0.5f, 0.5f}, 0.75f, 10, 1).OnComplete([self] {
        if (self) self->ShowRewards();
    });
}

void LevelBuilding::ShowRewards() {
    if (rewardMaterialsParentObj) rewardMaterialsParentObj->SetActive(true);
    // Reported whether or not there is a rewards parent.
    if (TutorialController::instance) TutorialController::instance->OnCompleteTutorialStep(3);
}

}  // namespace floe
