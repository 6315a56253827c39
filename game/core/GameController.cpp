/*
 * Restores the level index at start, announces it, then keeps a frame-rate readout going. Start
 * bounds the saved index before raising levelIndexLoaded, so listeners receive the bounded value.
 * The routine samples a single frame's unscaled duration every half second, turns it into a whole
 * number and raises fpsRead.
 */
#include "game/core/GameController.hpp"

#include <climits>
#include <cmath>

#include "game/core/SaveSystemManager.hpp"

namespace floe {

void GameController::Describe(TypeBuilder<GameController>& t) {
    t.Field("levelSceneNamePrefix", &GameController::levelSceneNamePrefix)
        .Field("levelIndex", &GameController::levelIndex)
        .Field("lastLevelIndex", &GameController::lastLevelIndex)
        .Field("moneyPrefab", &GameController::moneyPrefab)
        .Field("materialPrefab", &GameController::materialPrefab)
        .Field("snowBlockPrefab", &GameController::snowBlockPrefab)
        .Field("moneyPickUpWaterParticle", &GameController::moneyPickUpWaterParticle)
        .Field("materialPickUpWaterParticle", &GameController::materialPickUpWaterParticle)
        .Field("fps", &GameController::fps);
}

void GameController::Awake() {
    instance = Ref<GameController>(this);
}

void GameController::Start() {
    lastLevelIndex = world().sceneCountInBuildSettings() - 3;
    // A negative index would name a level scene that does not exist.
    levelIndex = SaveSystemManager::LoadBounded("levelIndex", levelIndex, 0, INT_MAX);
    levelIndexLoaded.Raise(levelIndex);
    StartRoutine(FpsRoutine());
}

Routine GameController::FpsRoutine() {
    for (;;) {
        co_await WaitForSeconds(0.5);
        DisplayFps();
    }
}

std::string GameController::LevelNumberText(int levelIndex) {
    // Widening before the addition lets INT_MAX print as 2147483648 instead of overflowing.
    return std::to_string(static_cast<long long>(levelIndex) + 1);
}

float GameController::FpsFromFrameSeconds(float frameSeconds, float previous) {
    // Written as a negated comparison so that NaN, which fails every ordering test, is rejected
    // too.
    if (!(frameSeconds > 0) || !std::isfinite(frameSeconds)) return previous;
    // The small bias absorbs float noise: a 1/60 s frame stored as a float reads 59.99999.
    double reading = std::trunc(1.0 / frameSeconds + 1e-3);
    // A minute duration such as 1e-10 s would read about 1e10, so the previous value stays; 0.016
    // s gives 62.5 and reads 62.
    if (!(reading < 1e9)) return previous;
    return static_cast<float>(reading);
}

void GameController::DisplayFps() {
    fps = FpsFromFrameSeconds(Time::unscaledDeltaTime(), fps);
    fpsRead.Raise(fps);
}

}  // namespace floe
