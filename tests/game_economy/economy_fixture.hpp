#pragma once
// The base fixture scene of this folder in a fresh world, over a settings store that outlives
// the world, so a test can restart the game on the same saved data.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/fx/fx.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"
#include "game/core/GameController.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/MaterialItem.hpp"
#include "game/economy/economy.hpp"
#include "game/islands/islands.hpp"
#include "game/player/PlayerController.hpp"
#include "game/player/player.hpp"
#include "game/register_game.hpp"
#include "game/travel/travel.hpp"
#include "game/tutorial/TutorialController.hpp"
#include "game/tutorial/tutorial.hpp"
#include "game/ui/UIController.hpp"

namespace floe::testing {

// Counts the calls an event hook makes to it.
class HookCounter : public Component {
  public:
    FLOE_COMPONENT(HookCounter)
    int calls = 0;
    void Hit() { ++calls; }
    static void Describe(TypeBuilder<HookCounter>& t) {
        t.Field("calls", &HookCounter::calls);
        t.Method("Hit", &HookCounter::Hit);
    }
};

inline void RegisterEverything() {
    TypeRegistry& r = TypeRegistry::Global();
    RegisterEngineComponents(r);
    RegisterPhysicsComponents(r);
    RegisterGameComponents(r);
    RegisterPlayerComponents(r);
    RegisterTutorialComponents(r);
    RegisterTravelComponents(r);
    RegisterIslandsComponents(r);
    RegisterEconomyComponents(r);
    r.Add<HookCounter>();
}

class EconomyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterEverything();
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/game_economy/fixtures");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::saveSystemEnabled = true;
        Input::Reset();
        Random::Seed(11);
        Log::StartCapture(true);
    }
    void TearDown() override {
        world.reset();
        ResetGameStatics();
        Input::Reset();
        Log::StopCapture();
    }

    // A fresh run of the game on the current store: the scene is loaded, its start steps have
    // run (one frame), unless `frame` is false.
    void Boot(const std::string& scene = "S_Base", bool frame = true) {
        world.reset();
        ResetGameStatics();
        ResetPlayerStatics();
        ResetTutorialStatics();
        world = std::make_unique<World>();
        BuildSettings settings;
        std::string error;
        ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
        ApplyBuildSettings(*world, settings);
        ASSERT_TRUE(world->LoadScene(scene));
        world->ApplyPendingSceneLoad();
        ASSERT_FALSE(world->failed()) << world->failure();
        ASSERT_NE(GameManager::instance.Get(), nullptr) << "scene " << scene << " did not load";
        player = PlayerController::instance.Get();
        tuning = GameManager::instance.Get();
        if (frame) Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame(*world);
            world->Frame(1 / 60.f);
        }
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }

    GameObject* Find(const std::string& path) const {
        GameObject* go = world->FindByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    template <class T>
    T& Get(const std::string& path) const {
        GameObject* go = Find(path);
        T* c = go ? go->GetComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(path + " has no " + T::kTypeName);
        return *c;
    }
    // A field as the driver reads it (reaches private fields too).
    static Json Field(const Component& c, const char* name) {
        const FieldInfo* f = FindField(c, name);
        return f ? f->write(c) : Json();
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
    std::vector<std::string> LogLines() {
        std::vector<std::string> out;
        for (auto& l : Log::TakeCaptured()) out.push_back(l.text);
        return out;
    }
    static int Count(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }

    std::unique_ptr<World> world;
    PlayerController* player = nullptr;
    GameManager* tuning = nullptr;
};

}  // namespace floe::testing
