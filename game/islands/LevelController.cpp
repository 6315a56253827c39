#include "game/islands/LevelController.hpp"

#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/Saturating.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/Feedback.hpp"
#include "game/islands/LevelPart.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/travel/Port.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"

namespace floe {

void LevelController::Describe(TypeBuilder<LevelController>& t) {
    t.Field("port", &LevelController::port)
        .Field("hideObjectsOnStart", &LevelController::hideObjectsOnStart)
        .Field("levelCompleted", &LevelController::levelCompleted)
        .Field("levelPartsParent", &LevelController::levelPartsParent)
        .Field("levelPartsList", &LevelController::levelPartsList);
    t.Method("CompleteLevel", &LevelController::CompleteLevel);
}

void LevelController::Start() {
    if (hideObjectsOnStart) hideObjectsOnStart->SetActive(false);
    if (port) port->GoShipToPort();
    if (levelPartsParent)
        for (Transform* child : levelPartsParent->children())
            if (LevelPart* part = child->gameObject().GetComponent<LevelPart>())
                levelPartsList.emplace_back(part);
    if (TutorialController::instance) TutorialController::instance->FindActiveTutorialPoint();
}

void LevelController::Update() {
    if (UIController::instance && UIController::instance->inGamePanel)
        UIController::instance->inGamePanel->UpdateLevelProgressBarStatus(this);
}

void LevelController::CompleteLevel() {
    if (levelCompleted) return;
    levelCompleted = true;
    Feedback::Emit(&Feedback::OnLevelCompleted);
    if (GameController* gc = GameController::instance.Get()) {
        gc->levelIndex = SaturatingAdd(gc->levelIndex, 1);
        SaveSystemManager::SaveField("levelIndex", gc->levelIndex);
    }
}

float LevelController::LevelProgress() const {
    float threshold = GameManager::instance ? GameManager::instance->percentOfIslandDrown : 0.f;
    std::vector<IslandShare> islands;
    for (const Ref<LevelPart>& part : levelPartsList) {
        if (!part) continue;
        for (const Ref<SnowLand>& land : part->landsList)
            if (land) islands.push_back({land->completed, land->meshDestroyPercent});
    }
    if (islands.empty()) Log::Info("Level has no islands: counted as complete");
    return ComputeProgress(islands, threshold);
}

// With threshold 80 and three islands, one completed, one cut to 95 percent and one to 30, the sum
// is 100 + 80 + 30 = 210 out of 300, so 0.7. An island past the threshold gains the rest of its
// share only once it is marked completed.
float LevelController::ComputeProgress(const std::vector<IslandShare>& islands, float threshold) {
    // An empty list counts as done, which also avoids dividing zero by zero.
    if (islands.empty()) return 1.f;
    float whole = static_cast<float>(static_cast<int>(islands.size()) * 100);
    float sum = 0;
    for (const IslandShare& island : islands) {
        if (island.completed) {
            sum += 100.f;
            continue;
        }
        // Clamped by hand: a threshold below 0 must give 0, not an inverted range.
        float share = island.meshDestroyPercent;
        if (share > threshold) share = threshold;
        // Written as a negated test so that a NaN share becomes 0 too; share <= 0 would let it
        // through.
        if (!(share > 0)) share = 0;
        sum += share;
    }
    float progress = sum / whole;
    // A threshold above 100 can take the sum past the whole: one island at 150 with threshold 150
    // gives 1.5, cut to 1.
    if (progress > 1) progress = 1;
    if (!(progress > 0)) progress = 0;
    return progress;
}

}  // namespace floe
