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
        // The bar is re-aimed every frame. A tween made now would first move in the next frame,
        // by which time it is replaced, so the bar would never move; counted from the start of
        // this frame, each frame's tween carries the bar one frame of the way.
        TweenSystem::Spec spec;
        spec.kind = TweenSystem::Kind::Scale;
        spec.owner = bar;
        spec.transform = bar;
        spec.end = Vec4(progress, s.y, s.z, 0);
        spec.seconds = 0.2f;
        spec.madeAtSeconds = world().time() - world().deltaTime();
        world().System<TweenSystem>().Start(std::move(spec));
    }
    if (progress == 1.f) levelController->CompleteLevel();
}

}  // namespace floe
