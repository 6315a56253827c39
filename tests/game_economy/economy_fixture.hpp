#pragma once
// The base fixture scene of this folder; Boot is a fresh run of the game on the same store.
#include <string>

#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/economy.hpp"
#include "game/player/PlayerController.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/ui/UIController.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::testing {

// Counts the calls an event hook makes to it.
class HookCounter : public Component {
  public:
    FLOE_COMPONENT(HookCounter)
    int calls = 0;
    void Hit() { ++calls; }
    static void Describe(TypeBuilder<HookCounter>& t) {
        t.Field("calls", &HookCounter::calls);
        // Registered by name, so that an event hook in a fixture scene can call it. The tests then
        // read the count through Hits.
        t.Method("Hit", &HookCounter::Hit);
    }
};

class EconomyTest : public gametest::GameFixture {
  protected:
    EconomyTest() : GameFixture("game_economy", 11) {}
    void SetUp() override {
        GameFixture::SetUp();
        TypeRegistry::Global().Add<HookCounter>();
    }

    // A fresh run of the game on the current store: the scene is loaded, its start steps have
    // run (one frame), unless `frame` is false.
    void Boot(const std::string& scene = "S_Base", bool frame = true) {
        NewWorld();
        ASSERT_NO_FATAL_FAILURE(LoadScene(scene));
        ASSERT_NE(GameManager::instance.Get(), nullptr) << "scene " << scene << " did not load";
        player = PlayerController::instance.Get();
        tuning = GameManager::instance.Get();
        if (frame) Frames(1);
    }

    int Hits(const std::string& probe) const { return Get<HookCounter>("/Probes/" + probe).calls; }
    int TutorialStep() const {
        return TutorialController::instance ? TutorialController::instance->activeTutorialIndex
                                            : -1;
    }
    int CargoBoxes() const { return player->materialsPlacePointInCargo->childCount(); }
    // Puts n wood boxes into the cargo the way a pickup does.
    void GiveBoxes(int n) {
        GameController& game = *GameController::instance;
        for (int i = 0; i < n; ++i) {
            GameObject* box =
                Instantiate(game.materialPrefab, player->transform().position(), Quat{1, 0, 0, 0});
            ASSERT_NE(box, nullptr);
            MaterialItem* item = box->GetComponent<MaterialItem>();
            item->materialType = GameController::MaterialTypes::Wood;
            ASSERT_TRUE(player->AddBoxIntoCargo(*item));
        }
    }

    // Not owned: player and tuning point into the current world and are set again by Boot. Changes
    // made through tuning last until then.
    PlayerController* player = nullptr;
    GameManager* tuning = nullptr;
};

}  // namespace floe::testing
