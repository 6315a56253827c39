#pragma once
// The persistent key-value store that holds all of the game's progress.
//
// A key is any byte string (quotes, SQL-like text, unicode, empty, very long, even NUL bytes
// where the backend allows them) and holds at most one value of one kind: a 32-bit int, a 32-bit
// float or a text. Writing a key replaces whatever it held, whatever the kind. Reading a key as
// another kind than it holds gives "absent" for that kind, never a converted value.
//
// Everything here is for the main thread only. No call throws; failures of the disk or the
// browser are reported through the store's log callback once, and the store goes on with the
// values in memory.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace floe {

// The kind a value was written with. The numbers are part of the file format; never reorder.
enum class SettingKind : std::uint8_t { Int = 0, Float = 1, Text = 2 };

// A value of one kind; the alternative's index equals its SettingKind.
using SettingValue = std::variant<std::int32_t, float, std::string>;

// The kind of a value.
SettingKind KindOf(const SettingValue& value);
// "int", "float" or "text".
std::string_view SettingKindName(SettingKind kind);
// The kind named "int", "float" or "text"; empty for any other word.
std::optional<SettingKind> ParseSettingKind(std::string_view name);

// One key with its value, as listed by SettingsStore::Entries().
struct SettingEntry {
    std::string key;
    SettingValue value;
    friend bool operator==(const SettingEntry&, const SettingEntry&) = default;
};

// Receives one plain line per problem (file moved aside, disk full, storage unavailable).
// An empty callback writes the lines to standard error.
using SettingsLog = std::function<void(const std::string& line)>;

// The store interface. Backends keep every value in memory, so reads never touch the disk.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;

    // Stores the value under key, replacing any value of any kind the key held.
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetText(std::string_view key, std::string_view value);
    // Stores a value of whichever kind it holds.
    virtual void Set(std::string_view key, SettingValue value) = 0;
    // Stores every entry as one change: a kill, a crash or a closed tab leaves the storage with
    // all of them or with none (a key listed twice keeps its last value). For values that belong
    // together, such as a wallet and what it paid into a site.
    virtual void SetBatch(std::span<const SettingEntry> entries) = 0;

    // The key's value if it holds one of the asked kind; empty when absent or of another kind.
    std::optional<std::int32_t> GetInt(std::string_view key) const;
    std::optional<float> GetFloat(std::string_view key) const;
    std::optional<std::string> GetText(std::string_view key) const;
    // The key's value of whatever kind, or null when absent. Valid until the next write.
    virtual const SettingValue* Find(std::string_view key) const = 0;

    // Whether the key holds a value of any kind.
    bool Has(std::string_view key) const { return Find(key) != nullptr; }
    // Removes the key; false when it held nothing.
    virtual bool Erase(std::string_view key) = 0;
    // Removes every key of this store.
    virtual void Clear() = 0;

    // Every key with its value, sorted by key bytes.
    virtual std::vector<SettingEntry> Entries() const = 0;
    // Every key, sorted by key bytes.
    std::vector<std::string> Keys() const;

    // Makes every write so far durable (commits a pending batch, retries a failed write).
    // The engine calls it once per frame, and on pause, on the window or page being hidden and
    // on quit; it costs nothing when there is nothing to write.
    virtual void Flush() = 0;
    // Whether writes reach persistent storage (false for the memory store, and for a backend that
    // could not open its storage and keeps values for this run only).
    virtual bool IsPersistent() const = 0;
};

// Values in memory only: tests, and `save memory` in the headless driver.
class MemorySettingsStore final : public SettingsStore {
  public:
    void Set(std::string_view key, SettingValue value) override;
    void SetBatch(std::span<const SettingEntry> entries) override;
    const SettingValue* Find(std::string_view key) const override;
    bool Erase(std::string_view key) override;
    void Clear() override;
    std::vector<SettingEntry> Entries() const override;
    void Flush() override {}
    bool IsPersistent() const override { return false; }

  private:
    std::map<std::string, SettingValue, std::less<>> values_;
};

#ifndef __EMSCRIPTEN__

// When the SQLite store commits its writes. Committing each write costs a few times a per-frame
// batch (bench/settings), yet only tens of microseconds per write, a small share of a frame even
// in the pay-in loops; so by default no write that has returned is lost when the program dies.
enum class SettingsCommit : std::uint8_t {
    EachWrite,  // every Set/Erase/Clear is committed before it returns (the default)
    EachFlush,  // writes are batched and committed by the next Flush(), i.e. within one frame
};

struct SqliteSettingsOptions {
    SettingsCommit commit = SettingsCommit::EachWrite;
    // Also force every commit to the disk surface (fsync), so it survives a power cut, not only a
    // crash or kill of the program. Costs about ten times as much per commit; off by default,
    // where a power cut can lose the last commits but never leaves a half-written store.
    bool syncEachCommit = false;
};

// The store in one SQLite file (WAL journal), for desktop and headless runs.
//
// Opening never fails from the caller's view. A file that is not a database, belongs to another
// program, has the wrong schema or does not pass SQLite's integrity check is reported through
// the log, renamed aside to "<file>.corrupt-<n>" (the lowest n not taken, its WAL beside it as
// "<file>.corrupt-<n>-wal"), and the store starts empty in a new file. A sound file that cannot
// be written (a read-only file or folder) is read as it is: its values are there, the log says
// once that nothing of this run will be saved, and writes stay in memory (IsPersistent()
// false). When the file cannot be opened or created at all, the store logs it and keeps values
// in memory for this run. A write that fails later (disk full, file locked by another program)
// is logged once, kept in memory, and retried by every Flush() until it succeeds.
class SqliteSettingsStore final : public SettingsStore {
  public:
    // Opens or creates the store at path, creating missing parent folders.
    explicit SqliteSettingsStore(std::filesystem::path path, SettingsLog log = {},
                                 SqliteSettingsOptions options = {});
    // Opens or creates the store at DefaultSettingsPath(); memory only when there is none.
    explicit SqliteSettingsStore(SettingsLog log = {}, SqliteSettingsOptions options = {});
    // Commits what is pending and closes the file.
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    void Set(std::string_view key, SettingValue value) override;
    // One transaction (in EachFlush mode, part of the next Flush's transaction).
    void SetBatch(std::span<const SettingEntry> entries) override;
    const SettingValue* Find(std::string_view key) const override;
    bool Erase(std::string_view key) override;
    void Clear() override;
    std::vector<SettingEntry> Entries() const override;
    void Flush() override;
    bool IsPersistent() const override;

    // The file this store reads and writes (empty when there was no default path).
    const std::filesystem::path& Path() const { return path_; }

  private:
    struct Database;
    void Open();
    bool OpenReadOnly(const std::string& whyNotWritable);
    void Store(std::string_view key, SettingValue value);
    void Commit();
    void Report(const std::string& line) const;

    std::filesystem::path path_;
    SettingsLog log_;
    SqliteSettingsOptions options_;
    std::unique_ptr<Database> db_;
    std::map<std::string, SettingValue, std::less<>> values_;
    std::set<std::string, std::less<>> dirtyKeys_;  // written or erased since the last commit
    bool clearPending_ = false;                     // Clear() not yet committed
    bool writeFailing_ = false;                     // the last commit failed (logged once)
};

// The default file of the store: "$XDG_DATA_HOME/floe/settings.db" when XDG_DATA_HOME is an
// absolute path, else "$HOME/.local/share/floe/settings.db"; empty when neither is set.
std::filesystem::path DefaultSettingsPath();

#else

// The store in the browser's localStorage, for the web build. Items are named "floe:" + key and
// hold the kind and value as "i:42", "f:1.5" or "t:text"; each write reaches localStorage at once.
// A batch is first written whole as one journal item ("floe.batch"), then item by item, then the
// journal is removed; a page that finds a journal when it opens finishes that batch first.
// When localStorage is unavailable, the store logs it and keeps values in memory for the run.
// When it is full (at start or later), what is saved is still read, the store logs it once, and
// refused writes wait in memory: Flush() retries them (once a second) until they all go through.
// The page is told ("full", "unavailable", "ok") so that it can tell the player.
// Items of other pages on the same origin (without the prefix) are never read or touched.
class LocalStorageSettingsStore final : public SettingsStore {
  public:
    // Reads every "floe:" item; an item whose value cannot be read is logged and skipped.
    explicit LocalStorageSettingsStore(SettingsLog log = {});

    void Set(std::string_view key, SettingValue value) override;
    void SetBatch(std::span<const SettingEntry> entries) override;
    const SettingValue* Find(std::string_view key) const override;
    bool Erase(std::string_view key) override;
    void Clear() override;
    std::vector<SettingEntry> Entries() const override;
    void Flush() override;
    bool IsPersistent() const override { return available_; }

  private:
    void Report(const std::string& line);
    void SetWritesFailing(bool failing);
    bool WriteItem(const std::string& key);  // the key's value as it is now, or its removal
    // Writes these keys' values as they are now in one batch: all or nothing.
    bool WriteBatch(const std::vector<std::string>& keys);

    SettingsLog log_;
    std::map<std::string, SettingValue, std::less<>> values_;
    std::set<std::string, std::less<>> unsaved_;  // refused by storage, retried by Flush()
    double lastRetryMilliseconds_ = 0.0;
    bool available_ = false;
    bool writeFailing_ = false;
};

#endif

// The platform's persistent store: localStorage in the browser, else the SQLite file at
// DefaultSettingsPath().
std::unique_ptr<SettingsStore> OpenPlatformSettings(SettingsLog log = {});

// The process-wide store that the game reads and writes; a MemorySettingsStore until replaced.
SettingsStore& CurrentSettings();
// Replaces the process-wide store (null restores an empty memory store). The previous store is
// destroyed, which commits its pending writes; references to it become invalid. A new store on
// the same file is opened before that, so Flush() the current one first when writes are batched.
void SetCurrentSettings(std::unique_ptr<SettingsStore> store);

// The whole store as one line of JSON for the headless driver:
// [{"key":"levelIndex","kind":"int","value":7},...], sorted by key. Bytes that are not UTF-8
// are shown as U+FFFD and a NaN float as null.
std::string DumpSettingsJson(const SettingsStore& store);

// Parses valueText as the kind named kindName ("int", "float", "text") and stores it under key.
// Returns an empty string on success, else a message saying what was expected; nothing is
// stored then. Ints must be whole decimal numbers within 32 bits, floats decimal numbers
// (also "inf" and "nan"); a text is taken as it is.
std::string SetSettingFromText(SettingsStore& store, std::string_view key,
                               std::string_view kindName, std::string_view valueText);

}  // namespace floe
