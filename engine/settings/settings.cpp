/*
 * Converts typed setting values to and from names, text and JSON, and keeps one current store for
 * the whole process. The base class builds its typed getters, setters and key list on Set, Find
 * and Entries, so a store implements just the untyped operations. CurrentSettings falls back to a
 * memory store until SetCurrentSettings installs another one. The dump and text functions at the
 * end work on whichever store they are given.
 */
#include "engine/settings/settings.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace floe {

SettingKind KindOf(const SettingValue& value) {
    // The enumerators must keep the order of the variant's alternatives, or values get the wrong
    // kind.
    return static_cast<SettingKind>(value.index());
}

std::string_view SettingKindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::Int:
            return "int";
        case SettingKind::Float:
            return "float";
        case SettingKind::Text:
            return "text";
    }
    return "?";
}

std::optional<SettingKind> ParseSettingKind(std::string_view name) {
    // Searching the names keeps this the exact inverse of SettingKindName; a new kind has to join
    // this list as well. Matching is case-sensitive, so "Int" gives nullopt.
    for (SettingKind kind : {SettingKind::Int, SettingKind::Float, SettingKind::Text}) {
        if (name == SettingKindName(kind)) return kind;
    }
    return std::nullopt;
}

void SettingsStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, SettingValue(value));
}
void SettingsStore::SetFloat(std::string_view key, float value) {
    Set(key, SettingValue(value));
}
void SettingsStore::SetText(std::string_view key, std::string_view value) {
    Set(key, SettingValue(std::string(value)));
}

std::optional<std::int32_t> SettingsStore::GetInt(std::string_view key) const {
    const SettingValue* value = Find(key);
    // No conversion between kinds: a key stored as a float reads as absent here, just like a
    // missing key.
    if (value == nullptr || !std::holds_alternative<std::int32_t>(*value)) return std::nullopt;
    return std::get<std::int32_t>(*value);
}

std::optional<float> SettingsStore::GetFloat(std::string_view key) const {
    const SettingValue* value = Find(key);
    if (value == nullptr || !std::holds_alternative<float>(*value)) return std::nullopt;
    return std::get<float>(*value);
}

std::optional<std::string> SettingsStore::GetText(std::string_view key) const {
    const SettingValue* value = Find(key);
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    for (SettingEntry& entry : Entries()) keys.push_back(std::move(entry.key));
    return keys;
}

void MemorySettingsStore::Set(std::string_view key, SettingValue value) {
    // Looking up by view first means overwriting an existing key builds no new key string.
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
}

void MemorySettingsStore::SetBatch(std::span<const SettingEntry> entries) {
    // Entries apply in order, so the last of two with the same key wins.
    for (const SettingEntry& entry : entries) Set(entry.key, entry.value);
}

// The pointer refers into values_: a later Set on the key changes the value behind it, and Erase
// or Clear ends its life.
const SettingValue* MemorySettingsStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool MemorySettingsStore::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

void MemorySettingsStore::Clear() {
    values_.clear();
}

std::vector<SettingEntry> MemorySettingsStore::Entries() const {
    std::vector<SettingEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

// Only builds the store; it becomes current once passed to SetCurrentSettings.
std::unique_ptr<SettingsStore> OpenPlatformSettings(SettingsLog log) {
#ifdef __EMSCRIPTEN__
    return std::make_unique<LocalStorageSettingsStore>(std::move(log));
#else
    return std::make_unique<SqliteSettingsStore>(std::move(log));
#endif
}

namespace {
std::unique_ptr<SettingsStore>& CurrentSlot() {
    // Built on first use, so it also works when called during static initialization elsewhere.
    static std::unique_ptr<SettingsStore> current;
    return current;
}
}  // namespace

SettingsStore& CurrentSettings() {
    std::unique_ptr<SettingsStore>& slot = CurrentSlot();
    if (!slot) slot = std::make_unique<MemorySettingsStore>();
    return *slot;
}

void SetCurrentSettings(std::unique_ptr<SettingsStore> store) {
    std::unique_ptr<SettingsStore>& slot = CurrentSlot();
    // Destroys the old store before the new one takes the slot, so references obtained from
    // CurrentSettings earlier are dead from here on. A null argument installs an empty memory
    // store.
    slot.reset();
    slot = store ? std::move(store) : std::make_unique<MemorySettingsStore>();
}

namespace {
// The double with the fewest digits that reads back as the same float, so 0.1f prints as 0.1
// rather than 0.10000000149011612.
double ShortestDouble(float value) {
    if (!std::isfinite(value)) return value;
    char buffer[32];
    // Tries 6, 7, then 8 digits. 16777216 reads back as 16777200 with 6 and 16777220 with 7, so 8
    // are needed; 9 are enough for any finite float.
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) return std::strtod(buffer, nullptr);
    }
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return std::strtod(buffer, nullptr);
}
}  // namespace

std::string DumpSettingsJson(const SettingsStore& store) {
    nlohmann::json list = nlohmann::json::array();
    for (const SettingEntry& entry : store.Entries()) {
        nlohmann::json item;
        item["key"] = entry.key;
        item["kind"] = std::string(SettingKindName(KindOf(entry.value)));
        if (const auto* f = std::get_if<float>(&entry.value)) {
            item["value"] = ShortestDouble(*f);
        } else {
            std::visit([&item](const auto& value) { item["value"] = value; }, entry.value);
        }
        list.push_back(std::move(item));
    }
    // Writes a single line; invalid UTF-8 in a key or text becomes the replacement character
    // instead of throwing.
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Returns an empty string on success and otherwise a message, in which case the store is left
// untouched.
std::string SetSettingFromText(SettingsStore& store, std::string_view key,
                               std::string_view kindName, std::string_view valueText) {
    std::optional<SettingKind> kind = ParseSettingKind(kindName);
    if (!kind) {
        return "unknown kind '" + std::string(kindName) + "', expected int, float or text";
    }
    switch (*kind) {
        case SettingKind::Int: {
            std::int32_t value = 0;
            const char* end = valueText.data() + valueText.size();
            auto [ptr, error] = std::from_chars(valueText.data(), end, value);
            // Tested before the general error so that 2147483648 gets the range message. Text such
            // as "12a" parses as 12 but leaves ptr short of end and fails the next check.
            if (error == std::errc::result_out_of_range) {
                return "int value '" + std::string(valueText) + "' is outside the 32-bit range";
            }
            if (error != std::errc() || ptr != end || valueText.empty()) {
                return "expected a whole decimal number as int value, got '" +
                       std::string(valueText) + "'";
            }
            store.SetInt(key, value);
            return {};
        }
        case SettingKind::Float: {
            // strtof rather than from_chars: the web build's library has no float from_chars.
            const std::string text(valueText);
            char* end = nullptr;
            // strtof sets errno on a range error but does not clear it, so an old ERANGE could be
            // mistaken for this call's.
            errno = 0;
            const float value = std::strtof(text.c_str(), &end);
            // strtof skips leading whitespace, hence the separate search for it; the end check
            // rejects trailing characters.
            const bool whole = !text.empty() && end == text.c_str() + text.size() &&
                               text.find_first_of(" \t\n\r\f\v") == std::string::npos;
            if (!whole) return "expected a decimal number as float value, got '" + text + "'";
            // ERANGE can also report underflow. Requiring infinity refuses 1e39 but lets 1e-50
            // through as zero or a tiny value.
            if (errno == ERANGE && std::isinf(value)) {
                return "float value '" + text + "' is outside the 32-bit float range";
            }
            store.SetFloat(key, value);
            return {};
        }
        case SettingKind::Text:
            store.SetText(key, valueText);
            return {};
    }
    return "unknown kind";
}

}  // namespace floe
