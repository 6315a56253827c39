/*
 * Keeps settings in an in-memory map and mirrors changes to one SQLite file. Opening checks the
 * file, loads all rows into the map and prepares the write statements; a damaged file is moved
 * aside and a second attempt starts afresh, while a file that refuses writes is only read. Set,
 * SetBatch, Erase and Clear change the map first and record what changed, and Commit turns those
 * records into a single transaction. Reads come from the map alone. A null database handle means
 * memory-only operation, so the write methods test it before recording or committing anything.
 */
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "engine/settings/settings.hpp"

namespace floe {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours in its header, so another program's database is never taken for a store.
constexpr std::int32_t kApplicationId = 0x466C6F65;  // "Floe"
// Inspect accepts exactly this version and reports another one as damaged, which gets the file
// moved aside. Raising the number therefore also needs a way to read stores written with the
// previous one.
constexpr std::int32_t kSchemaVersion = 1;

// The value column has no declared type on purpose: SQLite then keeps each value in the storage
// class it was bound with. A numeric column would turn the float 2.0 into the integer 2, and
// ReadValues would refuse the row because a Float must be "real". The range in the CHECK matches
// the numbers of SettingKind.
constexpr const char* kCreateSchema =
    "CREATE TABLE settings("
    "key TEXT PRIMARY KEY NOT NULL, "
    "kind INTEGER NOT NULL CHECK(kind BETWEEN 0 AND 2), "
    "value) WITHOUT ROWID";

// Owns one prepared statement and finalizes it on destruction. Copying is forbidden because two
// owners would finalize the same handle twice.
class Statement {
  public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Reset(); }
    // Any earlier statement is finalized first, so an object can be prepared again. When
    // preparation fails SQLite sets the handle to null, which leaves nothing to release.
    bool Prepare(sqlite3* db, const char* sql) {
        Reset();
        return sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
    }
    // Finalizing a null handle does nothing, and the pointer is nulled afterwards, so repeated
    // calls are harmless. Database relies on this: its destructor resets the statements and their
    // own destructors then do so again.
    void Reset() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text need not outlive it.
// The data pointer must not be null, even for an empty text, because SQLite would bind NULL
// instead; the callers here pass std::string, whose pointer is not null.
bool BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // Bound with an explicit length, so quotes and NUL bytes are plain data.
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // The text must be fetched before its size: fetching may convert the value, and the byte count
    // has to describe the converted form. Using that count instead of a terminator keeps NUL bytes
    // inside the text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int size = sqlite3_column_bytes(stmt, column);
    return bytes == nullptr ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

// Runs a statement that is expected to give no rows or rows that are ignored.
int Run(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // The statements are reused across commits, so each run leaves its statement rewound and
    // without bindings. The step's own result is what gets returned; SQLITE_DONE means success.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

// The result decides what the store does next. Damaged leads to moving the file aside and trying
// once more; Unavailable leads to a read-only attempt and, if that fails too, to memory only.
enum class Opened { Ok, Damaged, Unavailable };

// What the file's failure says about it: damaged files are moved aside, anything else (locked,
// out of memory, a failing disk) is left alone.
Opened Classify(int rc) {
    // Extended codes keep the primary code in their low byte, so the mask folds a family into one
    // case. For example SQLITE_CORRUPT_INDEX is 779, and 779 & 0xff is 11, which is
    // SQLITE_CORRUPT.
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:  // e.g. our statements do not fit the tables found
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            return Opened::Damaged;
        default:
            return Opened::Unavailable;
    }
}

// Shortens long keys for log lines. The limit counts bytes: a key of 80 is shown whole, one of 81
// as its first 80 followed by "...".
std::string Quote(std::string_view text) {
    std::string out = "'";
    out.append(text.substr(0, 80));
    if (text.size() > 80) out += "...";
    return out + "'";
}

// A default-constructed attempt means success, which is why the steps below end with an empty
// braced return.
struct OpenAttempt {
    Opened result = Opened::Ok;
    std::string problem;
};

OpenAttempt Fail(Opened result, std::string problem) {
    return {result, std::move(problem)};
}

// One integer from a PRAGMA or a count; the result code goes to rc.
std::int64_t QueryInt(sqlite3* db, const char* sql, int& rc) {
    Statement stmt;
    if (!stmt.Prepare(db, sql)) {
        rc = sqlite3_extended_errcode(db);
        return 0;
    }
    // A row becomes SQLITE_OK for the caller. A query without rows leaves SQLITE_DONE in rc and so
    // counts as a failure. The 0 returned on failure looks like a real answer, so rc must be
    // checked before the number is used.
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) return 0;
    rc = SQLITE_OK;
    return sqlite3_column_int64(stmt.get(), 0);
}

using SettingsMap = std::map<std::string, SettingValue, std::less<>>;

// The file as an SQLite URI: every byte but letters, digits, '/' and "-._~" percent-encoded, so
// a '?' or '#' in a folder name stays part of the path.
std::string FileUri(const fs::path& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path.string()) {
        // The unsigned conversion matters for bytes above 127: a negative char is not a valid
        // argument for isalnum and would give a negative index into the digit table.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += c;
        } else {
            uri += '%';
            // High half first, then low half: '?' is 0x3F, giving digits 3 and 15, so it is
            // written as "%3F".
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

}  // namespace

// One connection with the statements that Commit reuses. It can be destroyed after any failed step
// of opening, since null statements and a null connection are both accepted by the calls that
// release them.
struct SqliteSettingsStore::Database {
    sqlite3* connection = nullptr;
    Statement upsert, erase, clear, begin, commit, rollback;

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        // Statements first: the connection only closes (and checkpoints its WAL) once they are
        // gone.
        for (Statement* stmt : {&upsert, &erase, &clear, &begin, &commit, &rollback}) stmt->Reset();
        sqlite3_close(connection);
    }
    std::string Error() const {
        return connection ? sqlite3_errmsg(connection) : "cannot allocate a connection";
    }
    // Both the classification and the message come from the connection's latest error, so this
    // must be called straight after the failing call, before another SQLite call replaces that
    // error.
    OpenAttempt FailWithError() const {
        return Fail(Classify(sqlite3_extended_errcode(connection)), Error());
    }

    // Opens the file to read and write it; any doubt about its contents counts as damage.
    OpenAttempt Open(const fs::path& path, bool syncEachCommit, SettingsMap& values,
                     std::string& note);
    // Opens the file only to read its values, for a file or folder that refuses writes.
    OpenAttempt OpenReadOnly(const fs::path& path, SettingsMap& values);

  private:
    OpenAttempt Connect(const std::string& name, int flags);
    // Whether the file is ours and sound; `fresh` for a file with nothing in it yet.
    OpenAttempt Inspect(bool& fresh);
    OpenAttempt UseJournal(bool syncEachCommit, std::string& note);
    OpenAttempt CreateSchema();
    OpenAttempt ReadValues(SettingsMap& values);
    OpenAttempt PrepareWrites();
};

// The name is a plain path, or a URI when the flags include SQLITE_OPEN_URI. A failed open usually
// still yields a handle; it stays in connection so that Error can read the message and the
// destructor can close it.
OpenAttempt SqliteSettingsStore::Database::Connect(const std::string& name, int flags) {
    if (sqlite3_open_v2(name.c_str(), &connection, flags, nullptr) != SQLITE_OK)
        return Fail(Opened::Unavailable, Error());
    sqlite3_extended_result_codes(connection, 1);
    // Patient while opening (another copy of the program may be closing the file), brief later:
    // a write that finds the file locked is retried next frame rather than stalling this one.
    sqlite3_busy_timeout(connection, 1000);
    return {};
}

OpenAttempt SqliteSettingsStore::Database::Inspect(bool& fresh) {
    int rc = SQLITE_OK;
    // Opening a connection does not yet read the contents, so this first query is where a file
    // that is no database normally shows itself.
    const std::int64_t objects = QueryInt(connection, "SELECT count(*) FROM sqlite_master", rc);
    if (rc != SQLITE_OK) return Fail(Classify(rc), Error());
    const std::int64_t appId = QueryInt(connection, "PRAGMA application_id", rc);
    if (rc != SQLITE_OK) return Fail(Classify(rc), Error());
    const std::int64_t version = QueryInt(connection, "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return Fail(Classify(rc), Error());

    // All three must be zero. A database with tables but no application id is not fresh and fails
    // the next check, so a foreign file is not mistaken for an empty one and given our table.
    fresh = objects == 0 && appId == 0 && version == 0;
    if (fresh) return {};
    if (appId != kApplicationId) return Fail(Opened::Damaged, "not a settings store of this game");
    if (version != kSchemaVersion)
        return Fail(Opened::Damaged, "unknown store version " + std::to_string(version));
    Statement check;
    if (!check.Prepare(connection, "PRAGMA quick_check")) return FailWithError();
    // A sound file gives the single row "ok"; otherwise the rows describe problems, and the first
    // one is enough for the log.
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Fail(Classify(rc), Error());
    const std::string verdict = ColumnText(check.get(), 0);
    if (verdict != "ok") return Fail(Opened::Damaged, "integrity check: " + verdict);
    return {};
}

OpenAttempt SqliteSettingsStore::Database::UseJournal(bool syncEachCommit, std::string& note) {
    Statement journal;
    if (!journal.Prepare(connection, "PRAGMA journal_mode=WAL") ||
        sqlite3_step(journal.get()) != SQLITE_ROW)
        return FailWithError();
    // SQLite answers with the journal mode now in effect, so a refusal appears as another word and
    // not as an error. The store still works in that case, hence a note and no failure.
    if (ColumnText(journal.get(), 0) != "wal")
        note = "the file system refuses a WAL journal; using the default journal";
    // With a WAL, FULL syncs the journal at each commit, while NORMAL leaves syncing to
    // checkpoints. This is how syncEachCommit takes effect.
    if (sqlite3_exec(connection,
                     syncEachCommit ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return FailWithError();
    return {};
}

OpenAttempt SqliteSettingsStore::Database::CreateSchema() {
    // The table and both header numbers are set in one transaction. If the program dies midway,
    // the file still has no objects and zero ids, and the next start treats it as fresh again.
    const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateSchema +
                               "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                               "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                               "; COMMIT";
    if (sqlite3_exec(connection, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return {};
    // Message and code are saved before the rollback, which would overwrite the connection's last
    // error.
    const std::string problem = Error();
    const int createRc = sqlite3_extended_errcode(connection);
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    // Creating our table in an empty file cannot be refused for the file's contents.
    return Fail(createRc == SQLITE_BUSY ? Opened::Unavailable : Classify(createRc), problem);
}

// Loads every row, insisting that the kind and the stored type agree; a single row that does not
// fit makes the whole file Damaged. On failure the map may already hold some rows, so callers must
// discard it.
OpenAttempt SqliteSettingsStore::Database::ReadValues(SettingsMap& values) {
    Statement select;
    if (!select.Prepare(connection,
                        "SELECT key, kind, value, typeof(key), typeof(value) FROM settings"))
        return FailWithError();
    int rc;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        std::string key = ColumnText(row, 0);
        const std::int64_t kind = sqlite3_column_int64(row, 1);
        const std::string keyType = ColumnText(row, 3);
        const std::string valueType = ColumnText(row, 4);
        if (keyType != "text") return Fail(Opened::Damaged, "a key stored as " + keyType);
        if (kind == static_cast<int>(SettingKind::Int) && valueType == "integer") {
            const std::int64_t value = sqlite3_column_int64(row, 2);
            // Checked before narrowing: 2147483648, one above the largest 32-bit int, is refused
            // and not wrapped to a negative value.
            if (value < std::numeric_limits<std::int32_t>::min() ||
                value > std::numeric_limits<std::int32_t>::max()) {
                return Fail(Opened::Damaged, "int of key " + Quote(key) + " is outside 32 bits");
            }
            values.insert_or_assign(std::move(key), SettingValue(static_cast<std::int32_t>(value)));
        } else if (kind == static_cast<int>(SettingKind::Float) && valueType == "real") {
            values.insert_or_assign(
                std::move(key), SettingValue(static_cast<float>(sqlite3_column_double(row, 2))));
        } else if (kind == static_cast<int>(SettingKind::Float) && valueType == "null") {
            // SQLite keeps no NaN: binding one stores NULL.
            values.insert_or_assign(std::move(key),
                                    SettingValue(std::numeric_limits<float>::quiet_NaN()));
        } else if (kind == static_cast<int>(SettingKind::Text) && valueType == "text") {
            values.insert_or_assign(std::move(key), SettingValue(ColumnText(row, 2)));
        } else {
            return Fail(Opened::Damaged, "key " + Quote(key) + " has kind " + std::to_string(kind) +
                                             " with a value of type " + valueType);
        }
    }
    // The loop also ends on an error. Without this test a partly read file would pass for the
    // complete store.
    if (rc != SQLITE_DONE) return Fail(Classify(rc), Error());
    return {};
}

// Runs as the last step of opening for writing. The upsert replaces kind and value together, so a
// key can change from int to text without a delete in between.
OpenAttempt SqliteSettingsStore::Database::PrepareWrites() {
    const bool prepared =
        upsert.Prepare(
            connection,
            "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") &&
        erase.Prepare(connection, "DELETE FROM settings WHERE key = ?1") &&
        clear.Prepare(connection, "DELETE FROM settings") &&
        begin.Prepare(connection, "BEGIN IMMEDIATE") && commit.Prepare(connection, "COMMIT") &&
        rollback.Prepare(connection, "ROLLBACK");
    if (!prepared) return FailWithError();
    // Replaces the 1000 ms wait set by Connect. From here on a commit gives up on a locked file
    // after about 10 ms, and its changes stay pending.
    sqlite3_busy_timeout(connection, 10);
    return {};
}

OpenAttempt SqliteSettingsStore::Database::Open(const fs::path& path, bool syncEachCommit,
                                                SettingsMap& values, std::string& note) {
    if (OpenAttempt a = Connect(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        a.result != Opened::Ok) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) a.result = Opened::Damaged;
        return a;
    }
    // SQLite quietly opens a file it may not write for reading only.
    if (sqlite3_db_readonly(connection, "main") == 1)
        return Fail(Opened::Unavailable, "the file is read-only");
    bool fresh = false;
    OpenAttempt a = Inspect(fresh);
    // Only after the checks may the header change: a damaged file is moved aside as it was.
    if (a.result == Opened::Ok) a = UseJournal(syncEachCommit, note);
    if (a.result == Opened::Ok && fresh) a = CreateSchema();
    if (a.result == Opened::Ok) a = ReadValues(values);
    if (a.result == Opened::Ok) a = PrepareWrites();
    return a;
}

OpenAttempt SqliteSettingsStore::Database::OpenReadOnly(const fs::path& path, SettingsMap& values) {
    OpenAttempt a = Connect(path.string(), SQLITE_OPEN_READONLY);
    bool fresh = false;
    if (a.result == Opened::Ok) a = Inspect(fresh);
    if (a.result != Opened::Ok) {
        // Reading a WAL file needs its index beside it, which a read-only folder cannot get. With
        // no journal left over, the file alone holds everything.
        std::error_code ec;
        const fs::path wal = path.string() + "-wal";
        // A WAL with content may hold commits that the main file lacks. The immutable open below
        // would ignore them and show old progress, so the first failure is returned instead.
        if (fs::exists(wal, ec) && fs::file_size(wal, ec) > 0) return a;
        // Connect overwrites the handle, so the first connection must be closed here. It is nulled
        // so that the destructor cannot close it a second time.
        sqlite3_close(connection);
        connection = nullptr;
        // The immutable flag tells SQLite that the file will not change, so it needs neither locks
        // nor the WAL index.
        a = Connect(FileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        if (a.result == Opened::Ok) a = Inspect(fresh);
    }
    // A fresh file has no settings table to select from; the map just stays empty.
    if (a.result == Opened::Ok && !fresh) a = ReadValues(values);
    return a;
}

namespace {

// Renames the store (and its journal files) to the lowest free "<file>.corrupt-<n>"; the shared
// memory index is rebuilt by SQLite and simply removed.
bool MoveAside(const fs::path& path, fs::path& movedTo, std::string& problem) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        const fs::path candidate = path.string() + ".corrupt-" + std::to_string(n);
        // The journal name is checked as well, so an earlier rescued pair is not overwritten by
        // the renames. If "settings.db.corrupt-1" exists, or only its "-wal", the search goes on
        // to 2.
        if (fs::exists(candidate, ec) || fs::exists(candidate.string() + "-wal", ec)) continue;
        fs::rename(path, candidate, ec);
        if (ec) {
            problem = ec.message();
            return false;
        }
        // The journals keep their suffix behind the new name, which is where SQLite looks for them
        // if the moved file is opened. Left behind, they would sit beside the new, empty store.
        for (const char* suffix : {"-wal", "-journal"}) {
            const fs::path companion = path.string() + suffix;
            if (fs::exists(companion, ec)) fs::rename(companion, candidate.string() + suffix, ec);
        }
        fs::remove(path.string() + "-shm", ec);
        movedTo = candidate;
        return true;
    }
    problem = "no free name to move it to";
    return false;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(fs::path path, SettingsLog log,
                                         SqliteSettingsOptions options)
    : path_(std::move(path)), log_(std::move(log)), options_(options) {
    Open();
}

SqliteSettingsStore::SqliteSettingsStore(SettingsLog log, SqliteSettingsOptions options)
    : SqliteSettingsStore(DefaultSettingsPath(), std::move(log), options) {}

// The members are destroyed after this body, so the commit still has its connection. The commit
// may report a problem, so whatever the log callback refers to must still be alive here.
SqliteSettingsStore::~SqliteSettingsStore() {
    Commit();
}

void SqliteSettingsStore::Report(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

// Returning early leaves db_ null, and that alone puts the store in memory-only mode. Only a full
// success sets db_.
void SqliteSettingsStore::Open() {
    const std::string inMemory = "; settings are kept in memory for this run";
    if (path_.empty()) {
        Report("settings: no data folder (neither XDG_DATA_HOME nor HOME is set)" + inMemory);
        return;
    }
    std::error_code ec;
    if (path_.has_parent_path()) {
        fs::create_directories(path_.parent_path(), ec);
        if (ec) {
            Report("settings: cannot create the folder " + path_.parent_path().string() + " (" +
                   ec.message() + ")" + inMemory);
            return;
        }
    }
    // A folder or a device in the store's place is not ours to move aside.
    const fs::file_status status = fs::status(path_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        Report("settings: " + path_.string() + " is not a regular file" + inMemory);
        return;
    }

    // The first attempt may find a damaged file and move it aside; the second then creates a new
    // one. A second failure ends the loop without moving anything again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Connection and map are new for each attempt and handed over only on success, so rows
        // read before a failure do not leak into values_.
        auto db = std::make_unique<Database>();
        SettingsMap values;
        std::string note;
        const OpenAttempt opened = db->Open(path_, options_.syncEachCommit, values, note);
        if (!note.empty()) Report("settings: " + path_.string() + ": " + note);
        if (opened.result == Opened::Ok) {
            db_ = std::move(db);
            values_ = std::move(values);
            return;
        }
        db.reset();  // closed before it is renamed
        std::error_code ec;
        if (opened.result == Opened::Unavailable && fs::is_regular_file(path_, ec) &&
            OpenReadOnly(opened.problem))
            return;
        if (opened.result == Opened::Unavailable || attempt == 1) {
            Report("settings: cannot open " + path_.string() + " (" + opened.problem + ")" +
                   inMemory);
            return;
        }
        fs::path movedTo;
        std::string problem;
        if (!MoveAside(path_, movedTo, problem)) {
            Report("settings: " + path_.string() + " is unreadable (" + opened.problem +
                   ") and cannot be moved aside (" + problem + ")" + inMemory);
            return;
        }
        Report("settings: " + path_.string() + " is unreadable (" + opened.problem +
               "); moved it to " + movedTo.string() + " and starting with empty settings");
    }
}

// The progress in a file that refuses writes is still the player's: it is shown, and this run's
// changes stay in memory.
bool SqliteSettingsStore::OpenReadOnly(const std::string& whyNotWritable) {
    // The connection is local and closes on return, as all values are in memory by then. Since db_
    // stays null, later writes change only the map.
    Database db;
    SettingsMap values;
    if (db.OpenReadOnly(path_, values).result != Opened::Ok) return false;
    values_ = std::move(values);
    Report("settings: " + path_.string() + " cannot be written (" + whyNotWritable +
           "); the saved progress is shown, but progress made in this run will not be saved");
    return true;
}

// Changes the map and marks the key, without committing; Set and SetBatch decide on that. The
// lookup by string_view avoids building a string for a key that already exists.
void SqliteSettingsStore::Store(std::string_view key, SettingValue value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    // Only the key is recorded, not the value: Commit writes whatever the map holds by then, so
    // ten writes to one key between flushes cost one row. Without a database nothing would empty
    // the set, so nothing is added.
    if (db_ && dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
}

void SqliteSettingsStore::Set(std::string_view key, SettingValue value) {
    Store(key, std::move(value));
    if (db_ && options_.commit == SettingsCommit::EachWrite) Commit();
}

void SqliteSettingsStore::SetBatch(std::span<const SettingEntry> entries) {
    // All entries enter the map before the one commit, which makes the batch a single transaction.
    // Changes left over from an earlier failed commit go into the same transaction.
    for (const SettingEntry& entry : entries) Store(entry.key, entry.value);
    if (db_ && options_.commit == SettingsCommit::EachWrite) Commit();
}

const SettingValue* SqliteSettingsStore::Find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool SqliteSettingsStore::Erase(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    values_.erase(it);
    if (!db_) return true;
    // A dirty key that is missing from the map is how Commit recognises a removal. If the key was
    // set and erased between two commits, the DELETE simply matches no row.
    if (dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
    if (options_.commit == SettingsCommit::EachWrite) Commit();
    return true;
}

void SqliteSettingsStore::Clear() {
    values_.clear();
    if (!db_) return;
    // Earlier changes are covered by deleting all rows. Keys written after this become dirty
    // again, and Commit clears first: Set a, Clear, Set b ends as a delete of everything followed
    // by an insert of b.
    dirtyKeys_.clear();
    clearPending_ = true;
    if (options_.commit == SettingsCommit::EachWrite) Commit();
}

std::vector<SettingEntry> SqliteSettingsStore::Entries() const {
    std::vector<SettingEntry> entries;
    entries.reserve(values_.size());
    // The map orders its keys by unsigned byte value, which gives the promised sorting without a
    // separate step.
    for (const auto& [key, value] : values_) entries.push_back({key, value});
    return entries;
}

// With EachWrite there is work here only after a failed commit; with EachFlush this is the regular
// commit.
void SqliteSettingsStore::Flush() {
    Commit();
}

bool SqliteSettingsStore::IsPersistent() const {
    // Tells how the store was opened, not how the last write went: it stays true while commits are
    // failing and being retried.
    return db_ != nullptr;
}

// Writes every pending change in one transaction: all of them reach the file, or none.
void SqliteSettingsStore::Commit() {
    if (!db_ || (!clearPending_ && dirtyKeys_.empty())) return;
    Database& db = *db_;
    // BEGIN IMMEDIATE asks for the write lock at once, so a lock held by another program is
    // noticed before any row has been changed.
    bool ok = Run(db.begin.get()) == SQLITE_DONE;
    if (ok && clearPending_) ok = Run(db.clear.get()) == SQLITE_DONE;
    // The first failure stops the loop, and the remaining keys are left for the retry along with
    // those already tried.
    for (auto key = dirtyKeys_.begin(); ok && key != dirtyKeys_.end(); ++key) {
        auto it = values_.find(*key);
        if (it == values_.end()) {
            ok = BindText(db.erase.get(), 1, *key) && Run(db.erase.get()) == SQLITE_DONE;
            continue;
        }
        sqlite3_stmt* upsert = db.upsert.get();
        const SettingValue& value = it->second;
        ok = BindText(upsert, 1, *key) &&
             sqlite3_bind_int(upsert, 2, static_cast<int>(KindOf(value))) == SQLITE_OK;
        if (ok) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                ok = sqlite3_bind_int(upsert, 3, *i) == SQLITE_OK;
            } else if (const auto* f = std::get_if<float>(&value)) {
                // NaN is bound as NULL, which ReadValues turns back into NaN. Other floats widen
                // to double exactly, so narrowing them on load gives the same value.
                ok = (std::isnan(*f) ? sqlite3_bind_null(upsert, 3)
                                     : sqlite3_bind_double(upsert, 3, *f)) == SQLITE_OK;
            } else {
                ok = BindText(upsert, 3, std::get<std::string>(value));
            }
        }
        ok = ok && Run(upsert) == SQLITE_DONE;
    }
    ok = ok && Run(db.commit.get()) == SQLITE_DONE;
    if (!ok) {
        const std::string problem = db.Error();
        // Autocommit is 0 only while a transaction is open. If BEGIN failed, or SQLite already
        // rolled back by itself as it may on a full disk, there is nothing left to roll back.
        if (sqlite3_get_autocommit(db.connection) == 0) Run(db.rollback.get());
        // The flag limits the log to one line per run of failures. The count includes a pending
        // clear as one change: three dirty keys and a clear are reported as 4.
        if (!writeFailing_) {
            writeFailing_ = true;
            Report("settings: cannot write " + path_.string() + " (" + problem + "); " +
                   std::to_string(dirtyKeys_.size() + (clearPending_ ? 1 : 0)) +
                   " changes kept in memory and retried every frame");
        }
        // The dirty keys and the clear flag are left as they are, so the next commit repeats the
        // whole set of changes.
        return;
    }
    // Forgotten only now that COMMIT has succeeded; doing it earlier would lose these changes on a
    // failure.
    dirtyKeys_.clear();
    clearPending_ = false;
    if (writeFailing_) {
        writeFailing_ = false;
        Report("settings: writing " + path_.string() + " works again; every change is saved");
    }
}

fs::path DefaultSettingsPath() {
    // An unset, empty or relative value falls through to HOME, since an empty path is not absolute
    // either.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, so a stray setting never scatters stores around.
    if (dataHome != nullptr && fs::path(dataHome).is_absolute()) {
        return fs::path(dataHome) / "floe" / "settings.db";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0')
        return fs::path(home) / ".local" / "share" / "floe" / "settings.db";
    // The empty path is the signal for Open to log the lack of a data folder and stay in memory.
    return {};
}

}  // namespace floe
