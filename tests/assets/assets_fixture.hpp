#pragma once
// Shared set-up of the world data tests: the real assets folder, every component type, a fresh
// memory store and the game's singletons cleared.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/data.hpp"
#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/boot.hpp"
#include "game/economy/economy.hpp"
#include "game/islands/islands.hpp"
#include "game/player/player.hpp"
#include "game/travel/travel.hpp"
#include "game/tutorial/tutorial.hpp"

namespace floe::assets_test {

inline constexpr float kFrame = 1.f / 60;

inline void RegisterEverything() {
    RegisterAllComponents();
    TypeRegistry& r = TypeRegistry::Global();
    RegisterPhysicsComponents(r);
    RegisterVoxelComponents(r);
    RegisterPlayerComponents(r);
    RegisterIslandsComponents(r);
    RegisterEconomyComponents(r);
    RegisterTravelComponents(r);
    RegisterTutorialComponents(r);
}

inline void ResetEverything() {
    ResetGameStatics();
    ResetPlayerStatics();
    ResetIslandsStatics();
    ResetEconomyStatics();
    ResetTravelStatics();
    ResetTutorialStatics();
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/assets");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        RegisterEverything();
        ResetEverything();
        Log::StartCapture(true);
    }
    void TearDown() override {
        Log::StopCapture();
        ResetEverything();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    World world;
};

}  // namespace floe::assets_test
