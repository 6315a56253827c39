#pragma once
// The player's sound, music, vibration and shadow toggles: saved as ints (1 on, 0 off) under
// their own keys, applied to the audio service (shadows: the renderer) the moment they change,
// and restored at start.
namespace floe {

struct FeelSettings {
    static constexpr const char* kSoundKey = "settingSound";
    static constexpr const char* kMusicKey = "settingMusic";
    static constexpr const char* kVibrationKey = "settingVibration";
    static constexpr const char* kShadowsKey = "settingShadows";

    // Reads the toggles (absent = on) and applies them. A saved value other than 0 or 1
    // is logged as an error naming the key and read as on.
    static void Restore();
    // Apply at once and save.
    static void SetSound(bool on);
    static void SetMusic(bool on);
    static void SetVibration(bool on);
    static void SetShadows(bool on);
    // The toggles as they are applied now.
    static bool sound();
    static bool music();
    static bool vibration();
    static bool shadows();
};

}  // namespace floe
