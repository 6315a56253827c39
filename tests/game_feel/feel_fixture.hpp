#pragma once
// A world running the feel fixture scene (a Feedback and the HUD's settings panel) on a store
// that outlives it, so that a "restart" is a new world (and a fresh audio service) on the store.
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
#include "tests/game_fixture/game_fixture.hpp"

namespace floe::test {

class FeelTest : public gametest::GameFixture {
  protected:
    FeelTest() : GameFixture("game_feel") {}
    void SetUp() override {
        GameFixture::SetUp();
        Start();
    }
    void TearDown() override {
        AppInstall::SetHost({}, {});
        GameFixture::TearDown();
        Audio::Shutdown();
    }
    // A fresh run of the program in `scene`, on the same store, with a fresh audio service and no
    // host offering an install.
    void Start(const std::string& scene = "Feel") {
        AppInstall::SetHost({}, {});
        world.reset();
        Audio::Shutdown();
        Input::Reset();
        NewWorld();
        ASSERT_NO_FATAL_FAILURE(LoadScene(scene));
        Frames(1);
        panel = world->FindObjectsOfType<SettingsPanel>().empty()
                    ? nullptr
                    : world->FindObjectsOfType<SettingsPanel>()[0];
    }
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

    SettingsPanel* panel = nullptr;
};

}  // namespace floe::test
