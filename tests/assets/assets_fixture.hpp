#pragma once
// Shared set-up of the world data tests: the real assets folder, every component type, a fresh
// memory store and the game's singletons cleared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/camera/camera.hpp"
#include "engine/data/data.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "engine/voxel/voxel.hpp"
#include "game/boot.hpp"
#include "game/core/GameController.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/economy/Construction.hpp"
#include "game/economy/LevelUnlock.hpp"
#include "game/player/PlayerController.hpp"

namespace floe::assets_test {

inline constexpr float kFrame = 1.f / 60;

class AssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/assets");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        RegisterAllComponents();
        ResetGameStatics();
        Input::Reset();
        Log::StartCapture(true);
    }
    void TearDown() override {
        Log::StopCapture();
        Input::Reset();
        ResetGameStatics();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame(world);
            world.Frame(kFrame);
        }
    }
    void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }

    // Boots the game and waits for the base, as a player starting the app would.
    void BootIntoBase() {
        std::string error;
        ASSERT_TRUE(BootGame(world, error)) << error;
        Seconds(1.2f);
        ASSERT_EQ(world.activeScene().name(), "S_Base");
        ASSERT_TRUE(PlayerController::instance);
    }

    Vec3 PlayerPosition() const { return PlayerController::instance->transform().position(); }

    // The base with every part open (already shown once) and every site paid, loaded again in
    // passes, since a finished site may hold more parts; then `settleSeconds` of frames.
    void FinishTheWholeBase(float settleSeconds) {
        GameController::instance->levelIndex = 1000;
        for (int pass = 0; pass < 3; ++pass) {
            for (Construction* site : world.FindObjectsOfType<Construction>(true))
                SaveSystemManager::SaveField(site->SaveKey(), site->constructionPrice);
            for (LevelUnlock* unlock : world.FindObjectsOfType<LevelUnlock>(true))
                SaveSystemManager::SaveField(unlock->SaveKey(), 1);
            world.LoadScene("S_Base");
            Seconds(settleSeconds);
        }
        ASSERT_EQ(world.activeScene().name(), "S_Base");
    }

    // Steers the player with the on-screen stick towards (x, z) on the ground, the way a thumb
    // would, until it is within `tolerance` or `maxSeconds` pass. The stick is released at the
    // end when `release` is set. True when the point was reached.
    bool DriveTo(float x, float z, float tolerance = 0.6f, float maxSeconds = 30,
                 bool release = true) {
        bool reached = false;
        std::string error;
        for (float t = 0; t < maxSeconds; t += 3 * kFrame) {
            Vec3 p = PlayerPosition();
            Vec2 to(x - p.x, z - p.z);
            float d = glm::length(to);
            if (d < tolerance) {
                reached = true;
                break;
            }
            if (!HoldStickTowards(to / d, std::clamp(d / 1.5f, 0.35f, 1.f))) break;
            Frames(3);
        }
        if (release) HoldJoystick(world, 0, 0, error);
        return reached;
    }

    // Holds the stick so that the player heads along `direction` (x, z) on the ground, solving
    // forward * v + right * h = direction from the camera's axes; false (after a failure) when
    // the stick cannot be held.
    bool HoldStickTowards(Vec2 direction, float throttle = 1) {
        Camera* cam = Camera::main();
        if (!cam) return false;
        Vec3 f = cam->forward(), r = cam->right();
        float det = f.x * r.z - r.x * f.z;
        if (std::abs(det) < 1e-5f) return false;
        Vec2 u = glm::normalize(direction);
        float v = (u.x * r.z - r.x * u.y) / det;
        float h = (f.x * u.y - u.x * f.z) / det;
        float m = std::max({std::abs(h), std::abs(v), 1e-6f});
        std::string error;
        if (HoldJoystick(world, h / m * throttle, v / m * throttle, error)) return true;
        ADD_FAILURE() << error;
        return false;
    }

    World world;
};

}  // namespace floe::assets_test
