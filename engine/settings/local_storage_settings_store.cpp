#ifdef __EMSCRIPTEN__

#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/settings/settings.hpp"

namespace {

constexpr const char* kPrefix = "floe:";
// Outside the prefix, so no key's item can take its name.
constexpr const char* kJournal = "floe.batch";

// Every call catches: localStorage throws when disabled (privacy settings) or full (quota).
// 0: no storage at all, 1: readable and writable, 2: readable but full.
// clang-format off
EM_JS(int, floe_ls_access, (), {
  try {
    localStorage.getItem('floe.probe');
  } catch (e) {
    return 0;
  }
  try {
    localStorage.setItem('floe.probe', '1');
    localStorage.removeItem('floe.probe');
    return 1;
  } catch (e) {
    return 2;
  }
});
// The page tells the player: "full", "unavailable", or "ok" once writes go through again.
EM_JS(void, floe_ls_tell_page, (const char* state), {
  if (typeof Module.onStorageState === 'function') Module.onStorageState(UTF8ToString(state));
});
// clang-format on

// clang-format off
EM_JS(int, floe_ls_set, (const char* name, const char* value), {
  try {
    localStorage.setItem(UTF8ToString(name), UTF8ToString(value));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// clang-format off
EM_JS(int, floe_ls_remove, (const char* name), {
  try {
    localStorage.removeItem(UTF8ToString(name));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Writes a batch: the whole list [[name, value], ...] as one journal item first (one setItem is
// all or nothing), then each item, then drops the journal. 0 when storage refused a write.
// clang-format off
EM_JS(int, floe_ls_set_batch, (const char* journal, const char* items), {
  try {
    var name = UTF8ToString(journal);
    var text = UTF8ToString(items);
    localStorage.setItem(name, text);
    JSON.parse(text).forEach(function(item) { localStorage.setItem(item[0], item[1]); });
    localStorage.removeItem(name);
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Finishes a batch that a closed or killed page left in its journal. 0 when storage refused it
// (the journal then stays for the next start).
// clang-format off
EM_JS(int, floe_ls_finish_batch, (const char* journal), {
  try {
    var name = UTF8ToString(journal);
    var text = localStorage.getItem(name);
    if (text === null) return 1;
    var items = [];
    try {
      items = JSON.parse(text);
    } catch (e) {
    }
    if (Array.isArray(items)) {
      items.forEach(function(item) {
        if (Array.isArray(item) && typeof item[0] === 'string' && typeof item[1] === 'string')
          localStorage.setItem(item[0], item[1]);
      });
    }
    localStorage.removeItem(name);
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Removes only the items under the prefix; other pages of the origin keep theirs.
// clang-format off
EM_JS(int, floe_ls_remove_prefixed, (const char* prefix), {
  try {
    var p = UTF8ToString(prefix);
    // Names are gathered before removal because removing an item can shift the indices that key(i)
    // uses, and a loop deleting as it went could skip items.
    var doomed = [];
    for (var i = 0; i < localStorage.length; i++) {
      var k = localStorage.key(i);
      if (k !== null && k.startsWith(p)) doomed.push(k);
    }
    doomed.forEach(function(k) { localStorage.removeItem(k); });
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// A malloc'ed JSON list of [key without prefix, value] pairs, or null when storage is unusable.
// clang-format off
EM_JS(char*, floe_ls_read_prefixed, (const char* prefix), {
  var items = [];
  try {
    var p = UTF8ToString(prefix);
    for (var i = 0; i < localStorage.length; i++) {
      var k = localStorage.key(i);
      if (k !== null && k.startsWith(p)) items.push([k.substring(p.length), localStorage.getItem(k)]);
    }
  } catch (e) {
    // Returns before anything is allocated, so the caller has nothing to free on null.
    return 0;
  }
  var text = JSON.stringify(items);
  var size = lengthBytesUTF8(text) + 1;
  var ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});
// clang-format on

// localStorage holds UTF-16 strings and our bridge stops at NUL, so only valid UTF-8 without NUL
// comes back byte for byte.
bool StorableText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead == 0) return false;
        const int extra = lead < 0x80           ? 0
                          : (lead >> 5) == 0x6  ? 1
                          : (lead >> 4) == 0xE  ? 2
                          : (lead >> 3) == 0x1E ? 3
                                                : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string Encode(const floe::SettingValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return "i:" + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&value)) {
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "f:%.9g", static_cast<double>(*f));  // 9 digits: exact
        return buffer;
    }
    return "t:" + std::get<std::string>(value);
}

std::optional<floe::SettingValue> Decode(const std::string& stored) {
    if (stored.size() < 2 || stored[1] != ':') return std::nullopt;
    const std::string body = stored.substr(2);
    switch (stored[0]) {
        case 'i': {
            std::int32_t value = 0;
            auto [ptr, error] = std::from_chars(body.data(), body.data() + body.size(), value);
            if (error != std::errc() || ptr != body.data() + body.size() || body.empty())
                return std::nullopt;
            return floe::SettingValue(value);
        }
        case 'f': {
            char* end = nullptr;
            const float value = std::strtof(body.c_str(), &end);
            if (body.empty() || end != body.c_str() + body.size()) return std::nullopt;
            return floe::SettingValue(value);
        }
        case 't':
            return floe::SettingValue(body);
        default:
            return std::nullopt;
    }
}

}  // namespace

namespace floe {

LocalStorageSettingsStore::LocalStorageSettingsStore(SettingsLog log) : log_(std::move(log)) {
    const int access = floe_ls_access();
    available_ = access != 0;
    // A full store may refuse to finish the batch; its journal then waits for the next start.
    if (available_ && floe_ls_finish_batch(kJournal) == 0)
        Report("settings: localStorage refused to finish the last batch of changes");
    char* raw = available_ ? floe_ls_read_prefixed(kPrefix) : nullptr;
    if (raw == nullptr) {
        available_ = false;
        Report(
            "settings: localStorage is unavailable (blocked by the browser); progress is kept in "
            "memory for this run only");
        floe_ls_tell_page("unavailable");
        return;
    }
    const nlohmann::json items = nlohmann::json::parse(raw, nullptr, false);
    std::free(raw);
    if (items.is_array()) {
        for (const nlohmann::json& item : items) {
            if (!item.is_array() || item.size() != 2 || !item[0].is_string() ||
                !item[1].is_string())
                continue;
            const std::string key = item[0].get<std::string>();
            std::optional<SettingValue> value = Decode(item[1].get<std::string>());
            if (!value) {
                Report("settings: ignoring the localStorage item '" + std::string(kPrefix) + key +
                       "': expected i:<int>, f:<float> or t:<text>");
                continue;
            }
            values_.insert_or_assign(key, std::move(*value));
        }
    }
    // Full storage still reads: the saved progress is there, only new writes must wait.
    if (access == 2) SetWritesFailing(true);
}

void LocalStorageSettingsStore::Report(const std::string& line) {
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void LocalStorageSettingsStore::SetWritesFailing(bool failing) {
    if (failing == writeFailing_) return;
    writeFailing_ = failing;
    if (failing) {
        Report(
            "settings: localStorage is full or refuses writes; the game goes on and keeps "
            "changes in memory, saving them once there is room");
        floe_ls_tell_page("full");
    } else {
        Report("settings: localStorage accepts writes again; every change is saved");
        floe_ls_tell_page("ok");
    }
}

bool LocalStorageSettingsStore::WriteItem(const std::string& key) {
    const SettingValue* value = Find(key);
    if (value == nullptr) return floe_ls_remove((kPrefix + key).c_str()) != 0;
    return floe_ls_set((kPrefix + key).c_str(), Encode(*value).c_str()) != 0;
}

void LocalStorageSettingsStore::Set(std::string_view key, SettingValue value) {
    const std::string encoded = Encode(value);
    values_.insert_or_assign(std::string(key), std::move(value));
    if (!available_) return;
    if (!StorableText(key) || !StorableText(encoded)) {
        Report("settings: a key of " + std::to_string(key.size()) +
               " bytes or its text is not plain UTF-8 (or holds NUL); kept in memory for this run "
               "only");
        return;
    }
    // While writes fail, later ones queue behind them: a key written later never reaches
    // storage ahead of one refused earlier.
    if (writeFailing_ || !WriteItem(std::string(key))) {
        unsaved_.insert(std::string(key));
        SetWritesFailing(true);
    }
}

void LocalStorageSettingsStore::SetBatch(std::span<const SettingEntry> entries) {
    std::vector<std::string> keys;
    bool storable = true;
    for (const SettingEntry& entry : entries) {
        storable = storable && StorableText(entry.key) && StorableText(Encode(entry.value));
        values_.insert_or_assign(entry.key, entry.value);
        keys.push_back(entry.key);
    }
    if (!available_ || entries.empty()) return;
    if (!storable) {
        // All or nothing: the whole batch stays in memory rather than half of it on the page.
        Report(
            "settings: a batch holds a key or text that is not plain UTF-8 (or holds NUL); "
            "kept in memory for this run only");
        return;
    }
    if (writeFailing_ || !WriteBatch(keys)) {
        unsaved_.insert(keys.begin(), keys.end());
        SetWritesFailing(true);
    }
}

bool LocalStorageSettingsStore::WriteBatch(const std::vector<std::string>& keys) {
    nlohmann::json items = nlohmann::json::array();
    for (const std::string& key : keys)
        if (const SettingValue* value = Find(key)) items.push_back({kPrefix + key, Encode(*value)});
    return floe_ls_set_batch(kJournal, items.dump().c_str()) != 0;
}

void LocalStorageSettingsStore::Flush() {
    if (!writeFailing_) return;
    // A full store refuses quickly, but there is no need to ask every frame.
    const double now = emscripten_get_now();
    if (now - lastRetryMilliseconds_ < 1000.0) return;
    lastRetryMilliseconds_ = now;
    // Everything that waited goes in one batch, so values that changed together (a payment's
    // wallet and site total) never reach storage apart. Erased keys are never queued.
    if (!unsaved_.empty()) {
        if (!WriteBatch({unsaved_.begin(), unsaved_.end()})) return;
        unsaved_.clear();
    }
    if (floe_ls_access() != 1) return;  // nothing waited, but there is still no room
    SetWritesFailing(false);
}

const SettingValue* LocalStorageSettingsStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool LocalStorageSettingsStore::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    if (available_) {
        // Removing frees room, so it never has to wait behind refused writes.
        unsaved_.erase(std::string(key));
        floe_ls_remove((kPrefix + std::string(key)).c_str());
    }
    return true;
}

void LocalStorageSettingsStore::Clear() {
    values_.clear();
    unsaved_.clear();
    if (available_ && floe_ls_remove_prefixed(kPrefix) == 0) {
        Report("settings: localStorage refused to clear the settings");
    }
}

std::vector<SettingEntry> LocalStorageSettingsStore::Entries() const {
    std::vector<SettingEntry> entries;
    entries.reserve(values_.size());
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

}  // namespace floe

#endif
