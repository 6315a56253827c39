// Start-up on the fixture build list: splash hand-over, the level label from scene and store,
// the frame-rate readout and the single persistent root.
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/core/PersistentObjectScript.hpp"
#include "game/islands/LevelController.hpp"
#include "game/travel/BaseController.hpp"
#include "game/ui/UIController.hpp"
#include "tests/game_core/core_fixture.hpp"

namespace floe::core_test {
namespace {

constexpr const char* kLevelLabel = "/PersistentRoot/HUD/InGamePanel/Level";
constexpr const char* kFpsLabel = "/PersistentRoot/HUD/Fps";

class GameFlowTest : public CoreTest {};

TEST_F(GameFlowTest, SplashLoadsBuildIndexOneAfterOneSecond) {
    LoadScene(0);
    EXPECT_EQ(world->targetFrameRate, 30);
    Frames(54);  // 0.9 s
    EXPECT_EQ(world->activeScene().buildIndex(), 0);
    Frames(12);  // 1.1 s
    EXPECT_EQ(world->activeScene().buildIndex(), 1);
    EXPECT_EQ(world->activeScene().name(), "S_Base");
    // The persistent root came along with the game-wide singletons.
    ASSERT_TRUE(GameController::instance);
    EXPECT_EQ(GameController::instance->gameObject().Path(), "/PersistentRoot/Game");
}

TEST_F(GameFlowTest, LevelLabelAndLastLevelFromSceneAndStore) {
    struct Case {
        const char* what;
        int sceneLevelIndex;
        std::optional<int> stored;
        int levelIndex;
        const char* label;
        int clampLines;
    } cases[] = {
        {"empty store, scene value 0", 0, std::nullopt, 0, "1", 0},
        {"empty store keeps the scene value", 2, std::nullopt, 2, "3", 0},
        {"stored past the last level", 0, 7, 7, "8", 0},
        {"stored 0 over a scene value", 3, 0, 0, "1", 0},
        {"negative stored index", 2, -3, 0, "1", 1},
        {"stored at the last int", 0, INT_MAX, INT_MAX, "2147483648", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.stored) CurrentSettings().SetInt("levelIndex", *c.stored);
        LoadScene(0);
        ASSERT_TRUE(GameController::instance);
        GameController::instance->levelIndex = c.sceneLevelIndex;
        Log::TakeCaptured();
        Frames(1);

        EXPECT_EQ(GameController::instance->levelIndex, c.levelIndex);
        EXPECT_EQ(GameController::instance->lastLevelIndex, 4);  // seven scenes in the list
        EXPECT_EQ(Label(kLevelLabel), c.label);
        EXPECT_EQ(LinesWith("levelIndex").size(), static_cast<size_t>(c.clampLines));
        // Reading never rewrites the save, not even a clamped one.
        EXPECT_EQ(CurrentSettings().GetInt("levelIndex"), c.stored);

        // The base shows the same number when it starts.
        world->FindByPath(kLevelLabel)->GetComponent<Text>()->text.clear();
        world->CreateGameObject("Base")->AddComponent<BaseController>();
        Frames(1);
        EXPECT_EQ(Label(kLevelLabel), c.label);
    }
}

TEST_F(GameFlowTest, CompletingALevelAtTheLastIndexKeepsIt) {
    CurrentSettings().SetInt("levelIndex", INT_MAX);
    LoadScene(0);
    Frames(1);
    world->CreateGameObject("Level")->AddComponent<LevelController>()->CompleteLevel();
    EXPECT_EQ(GameController::instance->levelIndex, INT_MAX);
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex"), INT_MAX);
}

TEST_F(GameFlowTest, FpsReadoutEveryHalfSecondInWholeNumbers) {
    world->SetMaximumDeltaTime(1.f);
    LoadScene(0);
    Frames(1);
    Frames(27);  // 0.45 s after the start step
    EXPECT_EQ(Label(kFpsLabel), "-");
    Frames(6);
    EXPECT_EQ(Label(kFpsLabel), "60");

    // A change of frame rate shows only at the next half-second tick.
    auto framesUntilChange = [&](float frameSeconds) {
        std::string before = Label(kFpsLabel);
        int n = 0;
        while (Label(kFpsLabel) == before && n < 200) {
            world->Frame(frameSeconds);
            ++n;
        }
        return n;
    };
    int n30 = framesUntilChange(1 / 30.f);
    EXPECT_GE(n30, 1);
    EXPECT_LE(n30, 16);
    EXPECT_EQ(Label(kFpsLabel), "30");
    // A full half second at the new rate passes before the next reading.
    int n59 = framesUntilChange(1 / 59.5f);
    EXPECT_GE(n59, 29);
    EXPECT_LE(n59, 31);
    EXPECT_EQ(Label(kFpsLabel), "59");
    EXPECT_EQ(FindField(*GameController::instance, "fps")->write(*GameController::instance),
              Json(59.0));

    // The tick that lands on an endless frame keeps the last reading; the next one reads again.
    world->Frame(std::numeric_limits<float>::infinity());
    EXPECT_EQ(Label(kFpsLabel), "59");
    Frames(24);  // 0.4 s: before the next tick
    EXPECT_EQ(Label(kFpsLabel), "59");
    Frames(12);
    EXPECT_EQ(Label(kFpsLabel), "60");
}

TEST(FpsFromFrameSeconds, WholeReadingsAndUnusableFramesKeepThePrevious) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float frameSeconds;
        float expected;
    } cases[] = {
        {1 / 60.f, 60}, {1 / 59.5f, 59}, {1 / 30.f, 30}, {0.4f, 2}, {2.f, 0},
        {0.f, 42},      {-0.016f, 42},   {-0.f, 42},     {nan, 42}, {inf, 42},
        {-inf, 42},     {1e-30f, 42},  // a reading too large for any counter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameSeconds);
        float reading = GameController::FpsFromFrameSeconds(c.frameSeconds, 42);
        EXPECT_EQ(reading, c.expected);
        EXPECT_EQ(reading, std::trunc(reading));
    }
}

TEST_F(GameFlowTest, SecondPersistentRootIsDestroyedBeforeItsChildrenWake) {
    LoadScene(0);
    Frames(70);
    ASSERT_EQ(world->activeScene().buildIndex(), 1);
    PersistentObjectScript* root = PersistentObjectScript::instance.Get();
    GameController* game = GameController::instance.Get();
    UIController* hud = UIController::instance.Get();
    ASSERT_TRUE(root && game && hud);
    ASSERT_EQ(CreationProbe::awakes, 2);
    ASSERT_EQ(CreationProbe::enables, 2);

    // The splash scene comes again, with its own copy of the root.
    LoadScene(0);
    EXPECT_EQ(world->FindObjectsOfType<PersistentObjectScript>(true).size(), 1u)
        << "the copy must be gone at once";
    EXPECT_EQ(world->FindObjectsOfType<GameController>(true).size(), 1u);
    EXPECT_EQ(CreationProbe::awakes, 2);
    EXPECT_EQ(CreationProbe::enables, 2);
    EXPECT_EQ(PersistentObjectScript::instance.Get(), root);
    EXPECT_EQ(GameController::instance.Get(), game);
    EXPECT_EQ(UIController::instance.Get(), hud);

    Frames(70);
    EXPECT_EQ(world->activeScene().buildIndex(), 1);
    EXPECT_EQ(CreationProbe::awakes, 2);
    EXPECT_EQ(GameController::instance.Get(), game);
    EXPECT_EQ(Label(kLevelLabel), "3");
}

}  // namespace
}  // namespace floe::core_test
