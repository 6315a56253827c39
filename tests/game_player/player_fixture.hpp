#pragma once
// A game world on the fixture scenes of this folder, over a settings store that outlives the
// world so that a test can "restart the application" on the same saved data.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/camera/camera.hpp"
#include "engine/fx/fx.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/render.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/player.hpp"
#include "game/register_game.hpp"
#include "game/tutorial/tutorial.hpp"
#include "game/ui/InGamePanel.hpp"
#include "game/ui/MaterialHudBox.hpp"
#include "game/ui/UIController.hpp"

namespace floe::playertest {

class PlayerWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TypeRegistry& r = TypeRegistry::Global();
        RegisterEngineComponents(r);
        RegisterGameComponents(r);
        RegisterPlayerComponents(r);
        RegisterTutorialComponents(r);
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/game_player/fixtures");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::saveSystemEnabled = true;
        Input::Reset();
        Random::Seed(7);
        Log::StartCapture(true);
    }
    void TearDown() override {
        world.reset();
        ResetStatics();
        Input::Reset();
        Log::StopCapture();
    }
    static void ResetStatics() {
        ResetGameStatics();
        ResetPlayerStatics();
        ResetTutorialStatics();
    }

    // A fresh application run: a new world that loads `scene`, before its first frame.
    void Load(const std::string& scene = "Player") {
        world.reset();
        ResetStatics();
        world = std::make_unique<World>();
        BuildSettings settings;
        std::string error;
        ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
        ApplyBuildSettings(*world, settings);
        ASSERT_TRUE(world->LoadScene(scene));
        world->ApplyPendingSceneLoad();
        if (world->failed()) {
            std::string lines;
            for (auto& l : Log::TakeCaptured()) lines += l.text + "\n";
            FAIL() << world->failure() << "\n" << lines;
        }
        player = PlayerController::instance.Get();
    }
    void Frames(int n = 1, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame(*world);
            world->Frame(dt);
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }

    GameObject* Find(const std::string& path) const { return world->FindByPath(path); }
    // A HUD counter: its number, or -1 while it is hidden.
    int Counter(const std::string& name) const {
        GameObject* box = Find("/Hud/Panel/" + name);
        if (!box || !box->activeSelf()) return -1;
        Text* label = box->GetComponent<MaterialHudBox>()->countTxt.Get();
        return label->text.empty() ? 0 : std::stoi(label->text);
    }
    bool LogHas(const std::string& line) {
        bool found = false;
        for (auto& l : Log::TakeCaptured()) found |= l.text == line;
        return found;
    }

    std::unique_ptr<World> world;
    PlayerController* player = nullptr;
};

}  // namespace floe::playertest
