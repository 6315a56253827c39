#pragma once
// A world running the feel fixture scene (a Feedback and the HUD's settings panel) on a store
// that outlives it, so that a "restart" is a new world (and a fresh audio service) on the store.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/input/input.hpp"
#include "engine/render/render.hpp"
#include "engine/settings/settings.hpp"
#include "engine/ui/ui.hpp"
#include "game/core/SaveSystemManager.hpp"
#include "game/feel/AppInstall.hpp"
#include "game/feel/Feedback.hpp"
#include "game/feel/FeelSettings.hpp"
#include "game/feel/GamePause.hpp"
#include "game/feel/SettingsPanel.hpp"
#include "game/feel/feel.hpp"

namespace floe::test {

class FeelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterUiComponents(TypeRegistry::Global());
        RegisterFeelComponents(TypeRegistry::Global());
        SetAssetRoot(std::string(FLOE_SOURCE_DIR) + "/tests/game_feel/fixtures");
        SetCurrentSettings(std::make_unique<MemorySettingsStore>());
        SaveSystemManager::saveSystemEnabled = true;
        Log::StartCapture(true);
        Start();
    }
    void TearDown() override {
        Stop();
        Log::StopCapture();
    }
    void Stop() {
        AppInstall::SetHost({}, {});
        world.reset();
        ResetFeelStatics();
        Audio::Shutdown();
        Input::Reset();
    }
    // A fresh run of the program in `scene`, on the same store.
    void Start(const std::string& scene = "Feel") {
        Stop();
        world = std::make_unique<World>();
        BuildSettings settings;
        std::string error;
        ASSERT_TRUE(LoadBuildSettings("build.json", settings, error)) << error;
        ApplyBuildSettings(*world, settings);
        ASSERT_TRUE(world->LoadScene(scene));
        world->ApplyPendingSceneLoad();
        ASSERT_FALSE(world->failed()) << world->failure();
        Frames(1);
        panel = world->FindObjectsOfType<SettingsPanel>().empty()
                    ? nullptr
                    : world->FindObjectsOfType<SettingsPanel>()[0];
    }
    // Host frames at 60 a second, through the pause-aware host step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) GamePause::HostFrame(*world, 1 / 60.f);
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    // A finger taps the centre of the object's rectangle (down one frame, up the next).
    void Tap(const std::string& path) {
        GameObject* go = world->FindByPath(path);
        ASSERT_NE(go, nullptr) << path;
        UIRect* rect = go->GetComponent<UIRect>();
        ASSERT_NE(rect, nullptr) << path;
        Vec2 at = rect->screenRect().center();
        Input::InjectTouch(7, TouchPhase::Began, at);
        Frames(1);
        Input::InjectTouch(7, TouchPhase::Ended, at);
        Frames(1);
    }
    std::string Label(const std::string& path) const {
        GameObject* go = world->FindByPath(path);
        Text* t = go ? go->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no label at " + path + ">";
    }
    // The record since the last call as "Kind:name" words (Vibrate:<ms>).
    static std::vector<std::string> Heard() {
        std::vector<std::string> out;
        for (const AudioEvent& e : Audio::TakeRecord()) {
            switch (e.kind) {
                case AudioEvent::Kind::Play:
                    out.push_back("Play:" + e.name);
                    break;
                case AudioEvent::Kind::LoopStart:
                    out.push_back("LoopStart:" + e.name);
                    break;
                case AudioEvent::Kind::LoopStop:
                    out.push_back("LoopStop:" + e.name);
                    break;
                case AudioEvent::Kind::MusicStart:
                    out.push_back("MusicStart:" + e.name);
                    break;
                case AudioEvent::Kind::MusicStop:
                    out.push_back("MusicStop:" + e.name);
                    break;
                case AudioEvent::Kind::Vibrate:
                    out.push_back("Vibrate:" + std::to_string(e.milliseconds));
                    break;
            }
        }
        return out;
    }
    using Words = std::vector<std::string>;

    static constexpr const char* kPanel = "/HUD/Settings/Panel";
    static constexpr const char* kGear = "/HUD/Settings/Gear";
    static constexpr const char* kSoundButton = "/HUD/Settings/Panel/Card/SoundButton";

    std::unique_ptr<World> world;
    SettingsPanel* panel = nullptr;
};

}  // namespace floe::test
