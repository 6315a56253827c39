/*
 * Carries the player's toggles between the save system and the audio and render services. Restore
 * loads and applies all four, each setter applies before it saves, and the getters ask the
 * services, so no second copy here can drift from what is in effect.
 */
#include "game/feel/FeelSettings.hpp"

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/render/render.hpp"
#include "game/core/SaveSystemManager.hpp"

namespace floe {

namespace {

bool LoadToggle(const char* key) {
    // The default of 1 makes an absent key read as on without an error.
    int value = SaveSystemManager::LoadField(key, 1);
    if (value == 0 || value == 1) return value == 1;
    Log::Error(std::string("[SETTINGS] - ") + key + " holds " + std::to_string(value) +
               ", expected 0 or 1; reading it as on");
    // The bad value stays saved, so the error is logged on every Restore until a setter overwrites
    // it.
    return true;
}

}  // namespace

void FeelSettings::Restore() {
    Audio::SetSoundEnabled(LoadToggle(kSoundKey));
    Audio::SetMusicEnabled(LoadToggle(kMusicKey));
    Audio::SetVibrationEnabled(LoadToggle(kVibrationKey));
    RenderQuality::SetShadows(LoadToggle(kShadowsKey));
}

void FeelSettings::SetSound(bool on) {
    Audio::SetSoundEnabled(on);
    SaveSystemManager::SaveField(kSoundKey, on ? 1 : 0);
}

void FeelSettings::SetMusic(bool on) {
    Audio::SetMusicEnabled(on);
    SaveSystemManager::SaveField(kMusicKey, on ? 1 : 0);
}

void FeelSettings::SetVibration(bool on) {
    Audio::SetVibrationEnabled(on);
    SaveSystemManager::SaveField(kVibrationKey, on ? 1 : 0);
}

void FeelSettings::SetShadows(bool on) {
    RenderQuality::SetShadows(on);
    SaveSystemManager::SaveField(kShadowsKey, on ? 1 : 0);
}

bool FeelSettings::sound() {
    return Audio::soundEnabled();
}
bool FeelSettings::music() {
    return Audio::musicEnabled();
}
bool FeelSettings::vibration() {
    return Audio::vibrationEnabled();
}
bool FeelSettings::shadows() {
    return RenderQuality::shadows();
}

}  // namespace floe
