#pragma once
// The game's only way to the settings store: typed save, typed load with a default, erase all,
// and one switch that turns saving and loading off.
#include <string>
#include <type_traits>

#include "engine/data/data.hpp"

namespace floe {

class SaveSystemManager : public Component {
  public:
    FLOE_COMPONENT(SaveSystemManager)

    // When false, saving stores nothing and loading returns the caller's default.
    static inline bool saveSystemEnabled = true;

    static void SaveField(const std::string& key, int value);
    static void SaveField(const std::string& key, float value);
    static void SaveField(const std::string& key, const std::string& value);
    static void SaveField(const std::string& key, const char* value) {
        SaveField(key, std::string(value ? value : ""));
    }
    // Any other kind of value is refused with "[SAVE] - Incorrect Data Type!".
    template <class T>
    static void SaveField(const std::string& key, const T& value);

    // The stored value, or the default when the key is absent. A key holding another kind is
    // damaged data: one log line names it and the default is returned.
    static int LoadField(const std::string& key, int defaultValue);
    static float LoadField(const std::string& key, float defaultValue);
    static std::string LoadField(const std::string& key, const std::string& defaultValue);
    // No text at all as the default reads as the empty text.
    static std::string LoadField(const std::string& key, const char* defaultValue) {
        return LoadField(key, std::string(defaultValue ? defaultValue : ""));
    }
    // Any other kind: "{LOAD] - Incorrect Data Type!" and the zero value of that kind.
    template <class T>
    static T LoadField(const std::string& key, const T& defaultValue);

    // LoadField brought into [lowest, highest] (a default outside it too): a value outside is
    // logged once as "<key> <value> read as <bound>".
    static int LoadBounded(const std::string& key, int defaultValue, int lowest, int highest);

    // A flag saved as the int 0 or 1 (absent: false). Any other value is logged once and, as a
    // flag that is not 0, reads as 1.
    static bool LoadFlag(const std::string& key);

    // Erases every key of the store (also while saving is off) and logs "All Data Cleared!".
    static void ClearAllData();

    // Saves made while a SaveBatch lives reach the store as one batch when the outermost one
    // ends: values that change together (a wallet and what it paid) are never saved by halves,
    // whenever the game is killed. Loads inside the batch see its saves.
    class SaveBatch {
      public:
        SaveBatch();
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;
    };
};

template <class T>
void SaveSystemManager::SaveField(const std::string&, const T&) {
    if (!saveSystemEnabled) return;
    Log::Error("[SAVE] - Incorrect Data Type!");
}

template <class T>
T SaveSystemManager::LoadField(const std::string&, const T& defaultValue) {
    if (!saveSystemEnabled) return defaultValue;
    Log::Error("{LOAD] - Incorrect Data Type!");
    return T{};
}

}  // namespace floe
