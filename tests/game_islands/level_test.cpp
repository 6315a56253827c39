// The level controller and its progress bar.
#include <vector>

#include "game/islands/LevelController.hpp"
#include "game/islands/LevelPart.hpp"
#include "game/islands/SnowLand.hpp"
#include "tests/game_islands/islands_scaffold.hpp"

namespace floe::islands_test {
namespace {

TEST(LevelProgress, SharesAreClampedUntilTheIslandCompletes) {
    using S = LevelController::IslandShare;
    struct Case {
        std::vector<S> islands;
        float threshold;
        float progress;
    };
    const Case cases[] = {
        {{{false, 80}, {false, 80}}, 80, 0.8f},    // carved to the threshold: bar at 80 %
        {{{false, 95}, {false, 40}}, 80, 0.6f},    // above the threshold counts the threshold
        {{{false, -12}, {false, 30}}, 80, 0.15f},  // below 0 counts 0
        {{{true, 81}, {false, 20}}, 80, 0.6f},     // a completed island counts 100
        {{{true, 50}, {true, 0}, {true, 99}}, 80, 1.f},
        {{{false, 100}}, 100, 1.f},  // a threshold of 100 reaches full too
        {{{false, 50}}, -5, 0.f},    // a negative threshold gives no share
        {{}, 80, 1.f},               // no islands: complete
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LevelController::ComputeProgress(c.islands, c.threshold), c.progress)
            << c.islands.size() << " islands, threshold " << c.threshold;
}

class LevelTest : public IslandsTest {
  protected:
    // A level of parts with the given island counts. The islands have no volume and their
    // component is disabled, so the test sets their measure by hand.
    LevelController* MakeLevel(std::vector<int> islandsPerPart) {
        GameObject* level = world->CreateGameObject("Level");
        auto* lc = level->AddComponent<LevelController>();
        GameObject* hide = world->CreateGameObject("HideOnStart");
        lc->hideObjectsOnStart = Ref<GameObject>(hide);
        Transform& parts = world->CreateGameObject("Parts", &level->transform())->transform();
        lc->levelPartsParent = Ref<Transform>(&parts);
        for (int n : islandsPerPart) {
            GameObject* partObj = world->CreateGameObject("Part", &parts);
            auto* part = partObj->AddComponent<LevelPart>();
            Transform& islands =
                world->CreateGameObject("Islands", &partObj->transform())->transform();
            part->islandsParent = Ref<Transform>(&islands);
            for (int i = 0; i < n; ++i) {
                auto* land = world->CreateGameObject("Island", &islands)->AddComponent<SnowLand>();
                land->SetEnabled(false);
                lands.push_back(land);
            }
        }
        return lc;
    }
    std::vector<SnowLand*> lands;
};

TEST_F(LevelTest, StartCollectsPartsHidesObjectsAndPointsTheTutorial) {
    LevelController* lc = MakeLevel({2, 1});
    Frames(1);
    EXPECT_FALSE(lc->hideObjectsOnStart->activeSelf());
    ASSERT_EQ(lc->levelPartsList.size(), 2u);
    EXPECT_EQ(lc->levelPartsList[0]->landsList.size(), 2u);
    EXPECT_EQ(lc->levelPartsList[1]->landsList.size(), 1u);
    EXPECT_EQ(lc->levelPartsList[1]->landsList[0].Get(), lands[2]);
    EXPECT_TRUE(tutorial->activeTutorialPoint);
}

TEST_F(LevelTest, BarGlidesToTheSharesAndTheLevelCompletesExactlyOnce) {
    LevelController* lc = MakeLevel({2, 1});
    Frames(1);
    lands[0]->meshDestroyPercent = 50;
    lands[1]->meshDestroyPercent = 95;  // not completed yet: counts 80
    lands[2]->meshDestroyPercent = -10;
    // Re-aimed every frame, the bar moves from the first frame on and glides to the shares.
    const float target = (50.f + 80.f + 0.f) / 300.f;
    Frames(1);
    EXPECT_GT(bar->localScale().x, 0.f);
    EXPECT_LT(bar->localScale().x, target);
    Seconds(1.f);
    EXPECT_NEAR(bar->localScale().x, target, 1e-4f);
    EXPECT_FALSE(lc->levelCompleted);

    for (SnowLand* land : lands) land->completed = true;
    Frames(1);
    EXPECT_TRUE(lc->levelCompleted);
    EXPECT_EQ(gc->levelIndex, 1);
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex").value_or(-1), 1);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(bar->localScale().x, 1.f);

    // Complete for the rest of the scene: the bar no longer follows the islands, and the index
    // rose once however many frames follow or completions are asked for.
    lands[0]->completed = false;
    lands[0]->meshDestroyPercent = 0;
    lc->CompleteLevel();
    Seconds(2.f);
    EXPECT_FLOAT_EQ(bar->localScale().x, 1.f);
    EXPECT_EQ(gc->levelIndex, 1);
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex").value_or(-1), 1);
}

TEST_F(LevelTest, LevelWithoutIslandsIsFullAndCompletesOnceWithOneLogLine) {
    LevelController* lc = MakeLevel({});
    Seconds(1.f);
    EXPECT_TRUE(lc->levelCompleted);
    EXPECT_EQ(gc->levelIndex, 1);
    EXPECT_FLOAT_EQ(bar->localScale().x, 1.f);
    EXPECT_EQ(LogLinesContaining("no islands"), 1);
}

TEST_F(LevelTest, MissingHudOrControllerLeavesTheBarAlone) {
    LevelController* lc = MakeLevel({1});
    UIController::instance->inGamePanel.Reset();
    lands[0]->completed = true;
    Seconds(0.5f);
    EXPECT_FALSE(lc->levelCompleted);
    EXPECT_FLOAT_EQ(bar->localScale().x, 0.f);
    panel->UpdateLevelProgressBarStatus(nullptr);
    Frames(1);
    EXPECT_FLOAT_EQ(bar->localScale().x, 0.f);
}

}  // namespace
}  // namespace floe::islands_test
