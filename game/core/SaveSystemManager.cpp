/*
 * Turns typed saves and loads into writes and reads of the current settings store, with one queue
 * in between. While a SaveBatch lives, Save queues entries instead of writing them, and Saved
 * searches that queue before the store. When the outermost batch ends, the queue goes to the store
 * in one SetBatch call. The on/off switch is tested in the SaveField overloads and in Load, so the
 * helpers Save and Saved do not look at it.
 */
#include "game/core/SaveSystemManager.hpp"

#include <algorithm>
#include <vector>

#include "engine/settings/settings.hpp"

namespace floe {

namespace {

// depth counts the SaveBatch objects alive now; entries keep the order of saving and may hold a
// key more than once.
struct PendingBatch {
    int depth = 0;
    std::vector<SettingEntry> entries;
};

PendingBatch& Pending() {
    static PendingBatch pending;
    return pending;
}

void Save(const std::string& key, SettingValue value) {
    PendingBatch& pending = Pending();
    if (pending.depth > 0) {
        pending.entries.push_back({key, std::move(value)});
        return;
    }
    CurrentSettings().Set(key, std::move(value));
}

// The value saved last under the key: a save of the open batch, else the store's.
const SettingValue* Saved(const std::string& key) {
    const std::vector<SettingEntry>& entries = Pending().entries;
    // Newest first: if a key was queued with 5 and then with 7, the load must see 7.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->key == key) return &it->value;
    return CurrentSettings().Find(key);
}

template <class T>
T Load(const std::string& key, const T& defaultValue) {
    if (!SaveSystemManager::saveSystemEnabled) return defaultValue;
    const SettingValue* value = Saved(key);
    if (value == nullptr) return defaultValue;
    // The kind must match exactly: an int stored under the key is not converted for a float load.
    if (const T* typed = std::get_if<T>(value)) return *typed;
    const SettingKind wanted = KindOf(SettingValue(defaultValue));
    Log::Warning(key + " holds " + std::string(SettingKindName(KindOf(*value))) + ", not " +
                 std::string(SettingKindName(wanted)) + "; using the default");
    return defaultValue;
}

}  // namespace

void SaveSystemManager::SaveField(const std::string& key, int value) {
    if (!saveSystemEnabled) return;
    Save(key, value);
}
void SaveSystemManager::SaveField(const std::string& key, float value) {
    if (!saveSystemEnabled) return;
    Save(key, value);
}
void SaveSystemManager::SaveField(const std::string& key, const std::string& value) {
    if (!saveSystemEnabled) return;
    Save(key, value);
}

int SaveSystemManager::LoadField(const std::string& key, int defaultValue) {
    return Load<std::int32_t>(key, defaultValue);
}
float SaveSystemManager::LoadField(const std::string& key, float defaultValue) {
    return Load<float>(key, defaultValue);
}
std::string SaveSystemManager::LoadField(const std::string& key, const std::string& defaultValue) {
    return Load<std::string>(key, defaultValue);
}

int SaveSystemManager::LoadBounded(const std::string& key, int defaultValue, int lowest,
                                   int highest) {
    const int loaded = LoadField(key, defaultValue);
    // std::clamp needs its low bound not above its high one. With lowest 0 and highest -1 the
    // range becomes [0, 0] and the result is 0.
    const int bounded = std::clamp(loaded, lowest, std::max(lowest, highest));
    if (bounded != loaded)
        Log::Warning(key + " " + std::to_string(loaded) + " read as " + std::to_string(bounded));
    return bounded;
}

bool SaveSystemManager::LoadFlag(const std::string& key) {
    const int value = LoadField(key, 0);
    if (value != 0 && value != 1) Log::Warning(key + " " + std::to_string(value) + " read as 1");
    return value != 0;
}

void SaveSystemManager::ClearAllData() {
    // Queued saves must go too, or the end of an open batch would write them back after the erase.
    // The depth stays, so that batch goes on collecting.
    Pending().entries.clear();
    CurrentSettings().Clear();
    Log::Info("All Data Cleared!");
}

SaveSystemManager::SaveBatch::SaveBatch() {
    ++Pending().depth;
}

SaveSystemManager::SaveBatch::~SaveBatch() {
    PendingBatch& pending = Pending();
    // Ending an inner batch takes the depth from 2 to 1 and leaves the entries queued for the
    // outer one.
    if (--pending.depth > 0 || pending.entries.empty()) return;
    std::vector<SettingEntry> entries = std::move(pending.entries);
    pending.entries.clear();
    CurrentSettings().SetBatch(entries);
}

}  // namespace floe
