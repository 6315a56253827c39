#include "tests/game_feel/feel_fixture.hpp"

using namespace floe;
using namespace floe::test;

namespace {

using SettingsPanelTest = FeelTest;

constexpr const char* kSoundTxt = "/HUD/Settings/Panel/Card/SoundButton/Label";
constexpr const char* kMusicTxt = "/HUD/Settings/Panel/Card/MusicButton/Label";
constexpr const char* kVibrationTxt = "/HUD/Settings/Panel/Card/VibrationButton/Label";

bool Active(World& w, const char* path) {
    GameObject* go = w.FindByPath(path);
    return go && go->activeInHierarchy();
}

TEST_F(SettingsPanelTest, TheGearOpensAPausedPanelAndResumeClosesIt) {
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Active(*world, kPanel));
    Heard();
    Tap(kGear);
    EXPECT_TRUE(panel->isOpen());
    EXPECT_FALSE(Active(*world, kGear));
    EXPECT_TRUE(GamePause::IsPaused());
    EXPECT_EQ(Heard(), Words{"Play:tap"});
    EXPECT_EQ(Label(kSoundTxt), "Sound: On");
    EXPECT_EQ(Label(kMusicTxt), "Music: On");
    EXPECT_EQ(Label(kVibrationTxt), "Vibration: On");

    const double frozen = world->time();
    Seconds(3);
    EXPECT_DOUBLE_EQ(world->time(), frozen);  // no game time while paused

    Tap("/HUD/Settings/Panel/Card/ResumeButton");
    EXPECT_FALSE(panel->isOpen());
    EXPECT_TRUE(Active(*world, kGear));
    EXPECT_FALSE(GamePause::IsPaused());
    Seconds(1);
    EXPECT_NEAR(world->time() - frozen, 1.0, 0.05);
}

TEST_F(SettingsPanelTest, TogglesApplyAtOnceAndAreSavedUnderTheirOwnKeys) {
    Tap(kGear);
    Heard();
    struct Case {
        const char* button;
        const char* key;
        const char* label;
        const char* offText;
        std::function<bool()> applied;
    };
    const Case cases[] = {
        {kSoundButton, "settingSound", kSoundTxt, "Sound: Off",
         [] { return Audio::soundEnabled(); }},
        {"/HUD/Settings/Panel/Card/MusicButton", "settingMusic", kMusicTxt, "Music: Off",
         [] { return Audio::musicEnabled(); }},
        {"/HUD/Settings/Panel/Card/VibrationButton", "settingVibration", kVibrationTxt,
         "Vibration: Off", [] { return Audio::vibrationEnabled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(CurrentSettings().GetInt(c.key).has_value());  // nothing saved until changed
        Tap(c.button);
        EXPECT_FALSE(c.applied());
        EXPECT_EQ(CurrentSettings().GetInt(c.key), 0);
        EXPECT_EQ(Label(c.label), c.offText);
        Tap(c.button);
        EXPECT_TRUE(c.applied());
        EXPECT_EQ(CurrentSettings().GetInt(c.key), 1);
        Tap(c.button);
    }
    EXPECT_EQ(Label(kSoundTxt), "Sound: Off");
}

TEST_F(SettingsPanelTest, SwitchingSoundOffIsSilentAndOnIsHeard) {
    Tap(kGear);
    Heard();
    Tap(kSoundButton);  // off: the tap after the switch is not played
    EXPECT_EQ(Heard(), Words{});
    Tap(kSoundButton);  // on: the tap is heard
    EXPECT_EQ(Heard(), Words{"Play:tap"});
    // Music off stops the music at once.
    Tap("/HUD/Settings/Panel/Card/MusicButton");
    EXPECT_EQ(Heard(), (Words{"MusicStop:music", "Play:tap"}));
    // Vibration on gives a taste of it; off gives none.
    Tap("/HUD/Settings/Panel/Card/VibrationButton");
    EXPECT_EQ(Heard(), Words{"Play:tap"});
    Tap("/HUD/Settings/Panel/Card/VibrationButton");
    EXPECT_EQ(Heard(), (Words{"Play:tap", "Vibrate:30"}));
}

TEST_F(SettingsPanelTest, TogglesSurviveARestartOnTheSameStore) {
    Tap(kGear);
    Tap(kSoundButton);
    Tap(kVibrationTxt);  // a tap on the label lands on its button
    Tap("/HUD/Settings/Panel/Card/ResumeButton");
    ASSERT_FALSE(Audio::soundEnabled());
    ASSERT_FALSE(Audio::vibrationEnabled());

    Start();  // a new run: a new world and a fresh audio service on the same store
    EXPECT_FALSE(Audio::soundEnabled());
    EXPECT_TRUE(Audio::musicEnabled());
    EXPECT_FALSE(Audio::vibrationEnabled());
    EXPECT_FALSE(GamePause::IsPaused());
    Feedback::Emit(&Feedback::OnBuildingFinished);
    auto heard = Heard();
    EXPECT_EQ(heard, Words{"MusicStart:music"});  // music on, no effect, no vibration
    Tap(kGear);
    EXPECT_EQ(Label(kSoundTxt), "Sound: Off");
    EXPECT_EQ(Label(kMusicTxt), "Music: On");
    EXPECT_EQ(Label(kVibrationTxt), "Vibration: Off");

    // Music off, then another run: the music does not start.
    Tap("/HUD/Settings/Panel/Card/MusicButton");
    Start();
    EXPECT_EQ(Heard(), Words{});
    EXPECT_FALSE(Audio::musicEnabled());
    EXPECT_EQ(Audio::musicTrack(), "music");  // asked for, silent until music is switched on
}

TEST_F(SettingsPanelTest, BadSavedTogglesReadAsOnWithAClearError) {
    CurrentSettings().SetInt("settingSound", 7);
    CurrentSettings().SetText("settingMusic", "off");  // another kind: absent for an int
    CurrentSettings().SetInt("settingVibration", 0);
    Start();
    EXPECT_TRUE(Audio::soundEnabled());
    EXPECT_TRUE(Audio::musicEnabled());
    EXPECT_FALSE(Audio::vibrationEnabled());
    int errors = 0;
    for (const auto& line : Log::TakeCaptured())
        if (line.level == Log::Level::Error) {
            ++errors;
            EXPECT_NE(line.text.find("settingSound holds 7, expected 0 or 1"), std::string::npos)
                << line.text;
        }
    EXPECT_EQ(errors, 1);
}

TEST_F(SettingsPanelTest, APanelThatGoesAwayWhileOpenLiftsThePause) {
    Tap(kGear);
    ASSERT_TRUE(GamePause::IsPaused());
    world->FindByPath("/HUD")->SetActive(false);
    EXPECT_FALSE(GamePause::IsPaused());
    // The player's own pause is not the panel's to lift.
    world->FindByPath("/HUD")->SetActive(true);
    GamePause::SetPaused(true);
    panel->OpenPanel();
    panel->ClosePanel();
    EXPECT_TRUE(GamePause::IsPaused());
}

TEST_F(SettingsPanelTest, TheInstallEntryIsThereOnlyWhileTheHostOffersIt) {
    constexpr const char* kInstall = "/HUD/Settings/Panel/InstallButton";
    Tap(kGear);
    EXPECT_FALSE(Active(*world, kInstall));  // no host offer: desktop, headless
    Tap("/HUD/Settings/Panel/Card/ResumeButton");

    bool offered = true;
    int prompts = 0;
    AppInstall::SetHost([&] { return offered; },
                        [&] {
                            ++prompts;
                            offered = false;  // the browser's offer answers one prompt
                            return true;
                        });
    Tap(kGear);
    ASSERT_TRUE(Active(*world, kInstall));
    Heard();
    Tap(kInstall);
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(Heard(), Words{"Play:tap"});
    EXPECT_FALSE(Active(*world, kInstall));
    EXPECT_TRUE(panel->isOpen());

    // An offer withdrawn while the panel is open: a tap asks nothing and takes the entry away.
    offered = true;
    Tap("/HUD/Settings/Panel/Card/ResumeButton");
    Tap(kGear);
    ASSERT_TRUE(Active(*world, kInstall));
    offered = false;
    Tap(kInstall);
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(Active(*world, kInstall));
}

TEST_F(SettingsPanelTest, MissingSceneReferencesMakeTheOperationsDoNothing) {
    GameObject* go = world->CreateGameObject("Bare");
    auto* bare = go->AddComponent<SettingsPanel>();
    bare->OpenPanel();
    bare->ToggleSound();
    bare->RefreshLabels();
    bare->InstallApp();
    bare->ClosePanel();
    EXPECT_FALSE(bare->isOpen());
    EXPECT_FALSE(GamePause::IsPaused());
    EXPECT_FALSE(Audio::soundEnabled());  // the toggle itself still works
}

}  // namespace
