// The HUD's level progress bar, driven by the level controller every frame.
#include "engine/tween/tween.hpp"
#include "game/core/GameManager.hpp"
#include "game/islands/LevelController.hpp"
#include "game/islands/LevelPart.hpp"
#include "game/islands/SnowLand.hpp"
#include "game/ui/InGamePanel.hpp"

namespace floe {

void InGamePanel::UpdateLevelProgressBarStatus(LevelController* levelController) {
    if (!levelController || levelController->levelCompleted) return;
    float threshold = GameManager::instance ? GameManager::instance->percentOfIslandDrown : 0.f;
    std::vector<LevelController::IslandShare> islands;
    for (const Ref<LevelPart>& part : levelController->levelPartsList) {
        if (!part) continue;
        for (const Ref<SnowLand>& land : part->landsList)
            if (land) islands.push_back({land->completed, land->meshDestroyPercent});
    }
    if (islands.empty()) Log::Info("Level has no islands: counted as complete");
    float progress = LevelController::ComputeProgress(islands, threshold);
    if (Transform* bar = levelProgressFiller.Get()) {
        if (Tween::IsTweening(*bar)) Tween::Kill(*bar);
        Vec3 s = bar->localScale();
        // Re-aimed every frame: the tween service moves a tween made before its pass in that same
        // frame, so each frame's tween carries the bar one frame of the way.
        Tween::Scale(*bar, {progress, s.y, s.z}, 0.2f);
    }
    if (progress == 1.f) levelController->CompleteLevel();
}

}  // namespace floe
