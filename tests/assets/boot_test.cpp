// The real game boots: the splash scene hands over to the base, which shows the first level.
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/assets/assets_fixture.hpp"

namespace floe::assets_test {
namespace {

class BootTest : public AssetsTest {};

TEST_F(BootTest, SplashHandsOverToTheBaseShowingLevelOne) {
    std::string error;
    ASSERT_TRUE(BootGame(world, error)) << error;
    EXPECT_EQ(world.activeScene().name(), "S_Splash");
    Seconds(1.2f);
    EXPECT_EQ(world.activeScene().name(), "S_Base");
    ASSERT_TRUE(UIController::instance);
    ASSERT_TRUE(UIController::instance->inGamePanel);
    ASSERT_TRUE(UIController::instance->inGamePanel->currentLevelTxt);
    EXPECT_EQ(UIController::instance->inGamePanel->currentLevelTxt->text, "1");
    for (const Log::Line& line : Log::TakeCaptured())
        EXPECT_NE(line.level, Log::Level::Error) << line.text;
}

}  // namespace
}  // namespace floe::assets_test
