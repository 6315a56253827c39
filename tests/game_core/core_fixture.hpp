#pragma once
// A world on the core fixture build list (splash with the persistent root, a bare base and five
// bare levels) over an in-memory store that outlives it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/boot.hpp"
#include "game/core/SaveSystemManager.hpp"

namespace floe::core_test {

// Counts creation and enable steps, so a test can tell whether an object ever woke up.
class CreationProbe : public Component {
  public:
    FLOE_COMPONENT(CreationProbe)
    static inline int awakes = 0;
    static inline int enables = 0;
    void Awake() override { ++awakes; }
    void OnEnable() override { ++enables; }
    static void Describe(TypeBuilder<CreationProbe>&) {}
};

class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterAllComponents();
        TypeRegistry::Global().Add<CreationProbe>();
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/game_core/fixtures");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::saveSystemEnabled = true;
        ResetGameStatics();
        CreationProbe::awakes = CreationProbe::enables = 0;
        Log::StartCapture(true);
        world = std::make_unique<World>();
        BuildSettings settings;
        std::string error;
        ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
        ApplyBuildSettings(*world, settings);
    }
    void TearDown() override {
        world.reset();
        ResetGameStatics();
        SaveSystemManager::saveSystemEnabled = true;
        Log::StopCapture();
    }
    // Loads a scene at once (creation steps run; start steps wait for the next frame).
    void Load(int buildIndex) {
        ASSERT_TRUE(world->LoadScene(buildIndex));
        world->ApplyPendingSceneLoad();
        ASSERT_FALSE(world->failed()) << world->failure();
    }
    void Frames(int n, float frameSeconds = 1 / 60.f) {
        for (int i = 0; i < n; ++i) world->Frame(frameSeconds);
    }
    std::string Label(const std::string& path) const {
        GameObject* go = world->FindByPath(path);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no label at " + path + ">";
    }
    // Captured lines since the last call that contain `part`.
    std::vector<Log::Line> LinesWith(const std::string& part) {
        std::vector<Log::Line> out;
        for (Log::Line& l : Log::TakeCaptured())
            if (l.text.find(part) != std::string::npos) out.push_back(l);
        return out;
    }

    std::unique_ptr<World> world;
};

}  // namespace floe::core_test
