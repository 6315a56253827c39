/*
 * Builds the objects in code before each test body runs and keeps plain pointers to them in
 * members, so that derived tests set fields and read results directly. The base set-up and
 * NewWorld come first, because everything after them is created in that world. MakeBuilding is a
 * separate step for the tests that need a shore building. Neither it nor SetUp runs a frame, so a
 * test has to advance the clock itself before it checks anything that happens over time.
 */
#pragma once
// Shared set-up of the islands tests: a world on a virtual clock with the game singletons the
// islands read (tuning, level index, HUD progress bar, tutorial), built in code.
#include <string>

#include "engine/settings/settings.hpp"
#include "engine/tween/tween.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/islands/LevelBuilding.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/TutorialPoint.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/UIController.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::islands_test {

// Seconds per frame at 60 frames a second, about 0.0167, so half a second is 30 frames.
inline constexpr float kFrame = 1.f / 60;

class IslandsTest : public gametest::GameFixture {
  protected:
    IslandsTest() : GameFixture("game_islands") {}
    void SetUp() override {
        GameFixture::SetUp();
        NewWorld();
        GameObject* game = world->CreateGameObject("Game");
        gm = game->AddComponent<GameManager>();
        // The level tests' expected bar values rest on this 80: islands at 50, 95 and -10 percent
        // count (50 + 80 + 0) / 300, about 0.433.
        gm->percentOfIslandDrown = 80;
        gm->barrierSpeeds = {1.5f, 2.5f, 3.5f};
        gm->snowBlockBoxTransferTime = 0.5f;
        gm->snowBlockTransferJumpPower = 2;
        gm->snowBlockTransferJumpCount = 1;
        gc = game->AddComponent<GameController>();

        GameObject* ui = world->CreateGameObject("UI");
        UIController* uic = ui->AddComponent<UIController>();
        GameObject* panelObj = world->CreateGameObject("Panel", &ui->transform());
        panel = panelObj->AddComponent<InGamePanel>();
        bar = &world->CreateGameObject("Filler", &panelObj->transform())->transform();
        // Zero width at the start lets a test see the first movement: any x above 0 means that
        // progress has reached the bar.
        bar->SetLocalScale({0, 1, 1});
        panel->levelProgressFiller = Ref<Transform>(bar);
        uic->inGamePanel = Ref<InGamePanel>(panel);

        GameObject* tut = world->CreateGameObject("Tutorial");
        tutorial = tut->AddComponent<TutorialController>();
        // The level steps' point: step 3 is "a building finished".
        GameObject* point = world->CreateGameObject("Point3");
        point->AddComponent<TutorialPoint>()->tutorialPointIndex = 3;
        tutorial->activeTutorialIndex = 3;
    }
    int LogLinesContaining(const std::string& text) {
        return static_cast<int>(LinesWith(text).size());
    }

    // A shore building of `slots` hidden slots in a row starting at `origin` (one unit apart),
    // with construction, a hidden finished building and hidden rewards.
    LevelBuilding* MakeBuilding(int slots, Vec3 origin = {20, 0, 10}, Transform* parent = nullptr) {
        GameObject* root = world->CreateGameObject("Building", parent);
        auto* b = root->AddComponent<LevelBuilding>();
        b->construction =
            Ref<GameObject>(world->CreateGameObject("Construction", &root->transform()));
        GameObject* built = world->CreateGameObject("Built", &root->transform());
        built->SetActive(false);
        b->built = Ref<GameObject>(built);
        GameObject* rewards = world->CreateGameObject("Rewards", &root->transform());
        rewards->SetActive(false);
        b->rewardMaterialsParentObj = Ref<GameObject>(rewards);
        Transform& slotParent = world->CreateGameObject("Slots", &root->transform())->transform();
        for (int i = 0; i < slots; ++i) {
            GameObject* slot = world->CreateGameObject("Slot" + std::to_string(i), &slotParent);
            // A world position, so the row stays at `origin` even under a parent placed elsewhere.
            // With the default origin, slot 2 stands at (22, 0, 10).
            slot->transform().SetPosition(origin + Vec3(float(i), 0, 0));
            slot->SetActive(false);
        }
        b->blockParent = Ref<Transform>(&slotParent);
        return b;
    }
    // Reads the slot's own flag by child index, which matches the order of creation in
    // MakeBuilding; `i` must be below the slot count.
    static bool SlotShown(const LevelBuilding& b, int i) {
        return b.blockParent->GetChild(i)->gameObject().activeSelf();
    }

    // Null until SetUp has run. The world holds the objects, so these must not be used once it or
    // the object is gone.
    GameManager* gm = nullptr;
    GameController* gc = nullptr;
    InGamePanel* panel = nullptr;
    Transform* bar = nullptr;
    TutorialController* tutorial = nullptr;
};

}  // namespace floe::islands_test
