/*
 * Runs the settings panel: opening and closing it, switching the toggles and keeping its labels
 * current. Opening may pause the game, and pausedByPanel_ records whether this panel did so, which
 * lets closing or disabling it lift only its own pause. Toggles go through FeelSettings, and the
 * labels are read back from there instead of from a local copy.
 */
#include "game/feel/SettingsPanel.hpp"

#include "engine/audio/audio.hpp"
#include "game/feel/AppInstall.hpp"
#include "game/feel/Feedback.hpp"
#include "game/feel/FeelSettings.hpp"
#include "game/feel/GamePause.hpp"

namespace floe {

void SettingsPanel::Describe(TypeBuilder<SettingsPanel>& t) {
    t.Field("panel", &SettingsPanel::panel)
        .Field("gearButton", &SettingsPanel::gearButton)
        .Field("soundTxt", &SettingsPanel::soundTxt)
        .Field("musicTxt", &SettingsPanel::musicTxt)
        .Field("vibrationTxt", &SettingsPanel::vibrationTxt)
        .Field("installButton", &SettingsPanel::installButton)
        .Field("pauseWhileOpen", &SettingsPanel::pauseWhileOpen)
        .Field("soundLabel", &SettingsPanel::soundLabel)
        .Field("musicLabel", &SettingsPanel::musicLabel)
        .Field("vibrationLabel", &SettingsPanel::vibrationLabel)
        .Field("onText", &SettingsPanel::onText)
        .Field("offText", &SettingsPanel::offText)
        .Field("onColor", &SettingsPanel::onColor)
        .Field("offColor", &SettingsPanel::offColor)
        .Field("confirmVibrationMilliseconds", &SettingsPanel::confirmVibrationMilliseconds);
    t.Method("OpenPanel", &SettingsPanel::OpenPanel)
        .Method("ClosePanel", &SettingsPanel::ClosePanel)
        .Method("TogglePanel", &SettingsPanel::TogglePanel)
        .Method("ToggleSound", &SettingsPanel::ToggleSound)
        .Method("ToggleMusic", &SettingsPanel::ToggleMusic)
        .Method("ToggleVibration", &SettingsPanel::ToggleVibration)
        .Method("InstallApp", &SettingsPanel::InstallApp)
        .Method("RefreshLabels", &SettingsPanel::RefreshLabels);
}

void SettingsPanel::Awake() {
    // Normally the persistent Feedback has restored the toggles already.
    if (!Feedback::instance) FeelSettings::Restore();
}

void SettingsPanel::OnEnable() {
    // The toggles and the install offer may have changed while this component was disabled, so
    // both are read afresh.
    RefreshLabels();
    ShowInstallEntry();
}

void SettingsPanel::OnDisable() {
    // A panel that goes away (HUD hidden, object destroyed) must not leave the game paused.
    if (pausedByPanel_) {
        pausedByPanel_ = false;
        GamePause::SetPaused(false);
    }
}

bool SettingsPanel::isOpen() const {
    // A missing panel counts as closed; TogglePanel then calls OpenPanel, which returns at once.
    return panel && panel->activeSelf();
}

void SettingsPanel::OpenPanel() {
    if (!panel || isOpen()) return;
    Feedback::Emit(&Feedback::OnButtonTap);
    panel->SetActive(true);
    if (gearButton) gearButton->SetActive(false);
    RefreshLabels();
    ShowInstallEntry();
    // A pause that already holds is not claimed, otherwise closing the panel would resume a game
    // it had not paused. The hidden state is left out on purpose of this test, as the host sets
    // and lifts it separately.
    if (pauseWhileOpen && !GamePause::userPaused()) {
        GamePause::SetPaused(true);
        pausedByPanel_ = true;
    }
}

void SettingsPanel::ClosePanel() {
    if (!panel || !isOpen()) return;
    Feedback::Emit(&Feedback::OnButtonTap);
    panel->SetActive(false);
    if (gearButton) gearButton->SetActive(true);
    // Decided by the record, not by pauseWhileOpen, so changing that option while the panel is
    // open cannot leave the game paused.
    if (pausedByPanel_) {
        pausedByPanel_ = false;
        GamePause::SetPaused(false);
    }
}

void SettingsPanel::TogglePanel() {
    if (isOpen())
        ClosePanel();
    else
        OpenPanel();
}

// Each toggle applies first and taps after, so switching sound on is heard and off is not.
void SettingsPanel::ToggleSound() {
    // Flips the state in effect now, so the result does not depend on what the label shows.
    FeelSettings::SetSound(!FeelSettings::sound());
    Feedback::Emit(&Feedback::OnButtonTap);
    RefreshLabels();
}

void SettingsPanel::ToggleMusic() {
    FeelSettings::SetMusic(!FeelSettings::music());
    Feedback::Emit(&Feedback::OnButtonTap);
    RefreshLabels();
}

void SettingsPanel::ToggleVibration() {
    FeelSettings::SetVibration(!FeelSettings::vibration());
    Feedback::Emit(&Feedback::OnButtonTap);
    // Asked after the switch: turning vibration on gives a sample at once, turning it off gives
    // none.
    if (FeelSettings::vibration()) Audio::Vibrate(confirmVibrationMilliseconds);
    RefreshLabels();
}

void SettingsPanel::InstallApp() {
    Feedback::Emit(&Feedback::OnButtonTap);
    AppInstall::Prompt();
    // The host is asked again whatever Prompt returned, so the entry disappears once the offer is
    // used up or withdrawn.
    ShowInstallEntry();
}

// Never a dead button: the entry is there only while tapping it can do something.
void SettingsPanel::ShowInstallEntry() {
    if (installButton) installButton->SetActive(AppInstall::IsOffered());
}

void SettingsPanel::SetLabel(Text* label, const std::string& name, bool on) const {
    // Each label is optional; a panel without one of the texts still works.
    if (!label) return;
    // Name and state are joined by a colon: a name "Sound" with an onText of "On" reads "Sound:
    // On".
    label->SetText(name + ": " + (on ? onText : offText));
    label->color = on ? onColor : offColor;
}

void SettingsPanel::RefreshLabels() {
    // Must run after a toggle has been applied, since it shows what the services report at this
    // moment.
    SetLabel(soundTxt.Get(), soundLabel, FeelSettings::sound());
    SetLabel(musicTxt.Get(), musicLabel, FeelSettings::music());
    SetLabel(vibrationTxt.Get(), vibrationLabel, FeelSettings::vibration());
}

}  // namespace floe
