#pragma once
// The settings panel, opened from the gear button on the HUD: sound, music and vibration
// toggles (each a Button whose label reads "Sound: On" / "Sound: Off"), and a resume button.
// While it is open the game is paused (pauseWhileOpen). Scene data wires the buttons' onClick
// hooks to OpenPanel, ClosePanel, ToggleSound, ToggleMusic, ToggleVibration and InstallApp.
// The install button is shown only while the host offers to install the game (AppInstall).
#include <string>

#include "engine/data/data.hpp"
#include "engine/ui/ui.hpp"

namespace floe {

class SettingsPanel : public Component {
  public:
    FLOE_COMPONENT(SettingsPanel)

    Ref<GameObject> panel;       // shown while open
    Ref<GameObject> gearButton;  // hidden while open
    Ref<Text> soundTxt;
    Ref<Text> musicTxt;
    Ref<Text> vibrationTxt;
    Ref<GameObject> installButton;  // shown only while installing is offered
    bool pauseWhileOpen = true;
    std::string soundLabel = "Sound";
    std::string musicLabel = "Music";
    std::string vibrationLabel = "Vibration";
    std::string onText = "On";
    std::string offText = "Off";
    Color onColor{1, 1, 1, 1};  // label colour of a toggle that is on
    Color offColor{0.62f, 0.67f, 0.74f, 1};
    int confirmVibrationMilliseconds = 30;  // felt when vibration is switched on

    void OpenPanel();
    void ClosePanel();
    void TogglePanel();
    void ToggleSound();
    void ToggleMusic();
    void ToggleVibration();
    // Shows the host's install dialog; the entry goes, as the offer is used up.
    void InstallApp();
    // Writes the three labels from the toggles as applied now.
    void RefreshLabels();
    bool isOpen() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(TypeBuilder<SettingsPanel>& t);

  private:
    void SetLabel(Text* label, const std::string& name, bool on) const;
    void ShowInstallEntry();
    bool pausedByPanel_ = false;
};

}  // namespace floe
