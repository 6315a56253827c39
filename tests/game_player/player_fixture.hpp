#pragma once
// The player's fixture scenes of this folder; Load is a fresh run of the game on the same store.
#include <string>

#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/player/PlayerController.hpp"
#include "game/ui/MaterialHudBox.hpp"
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::playertest {

class PlayerWorldTest : public gametest::GameFixture {
  protected:
    PlayerWorldTest() : GameFixture("game_player") {}

    // A fresh application run: a new world that loads `scene`, before its first frame.
    void Load(const std::string& scene = "Player") {
        NewWorld();
        ASSERT_NO_FATAL_FAILURE(LoadScene(scene));
        player = PlayerController::instance.Get();
    }
    // A HUD counter: its number, or -1 while it is hidden.
    int Counter(const std::string& name) const {
        GameObject* box = Find("/Hud/Panel/" + name);
        if (!box || !box->activeSelf()) return -1;
        Text* label = box->GetComponent<MaterialHudBox>()->countTxt.Get();
        return label->text.empty() ? 0 : std::stoi(label->text);
    }

    PlayerController* player = nullptr;
};

}  // namespace floe::playertest
