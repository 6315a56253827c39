/*
 * Passes typed values by key to and from the current settings store. The typed saves and loads
 * first test saveSystemEnabled, so with the switch off nothing is written and a load hands back
 * the caller's default; the erase does not look at the switch.
 */
#include "game/core/SaveSystemManager.hpp"

#include "engine/settings/settings.hpp"

namespace floe {

void SaveSystemManager::SaveField(const std::string& key, int value) {
    if (!saveSystemEnabled) return;
    CurrentSettings().SetInt(key, value);
}
void SaveSystemManager::SaveField(const std::string& key, float value) {
    if (!saveSystemEnabled) return;
    CurrentSettings().SetFloat(key, value);
}
void SaveSystemManager::SaveField(const std::string& key, const std::string& value) {
    if (!saveSystemEnabled) return;
    CurrentSettings().SetText(key, value);
}

// A key for which the store yields no int gives the default, so a caller can pass its present
// value and keep it when nothing was saved.
int SaveSystemManager::LoadField(const std::string& key, int defaultValue) {
    if (!saveSystemEnabled) return defaultValue;
    return CurrentSettings().GetInt(key).value_or(defaultValue);
}
float SaveSystemManager::LoadField(const std::string& key, float defaultValue) {
    if (!saveSystemEnabled) return defaultValue;
    return CurrentSettings().GetFloat(key).value_or(defaultValue);
}
std::string SaveSystemManager::LoadField(const std::string& key, const std::string& defaultValue) {
    if (!saveSystemEnabled) return defaultValue;
    return CurrentSettings().GetText(key).value_or(defaultValue);
}

void SaveSystemManager::ClearAllData() {
    CurrentSettings().Clear();
    Log::Info("All Data Cleared!");
}

}  // namespace floe
