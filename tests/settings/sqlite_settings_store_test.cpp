// The SQLite file store: surviving a kill, batching, damaged files, unusable paths, a locked file
// and the default location.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/settings/settings.hpp"
#include "tests/settings/settings_test_util.hpp"

namespace floe {
namespace {

namespace fs = std::filesystem;
using testing::LogLines;
using testing::TempDir;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is closed at the end of the statement, so the bytes are in the file when this
// returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on the file through a connection of its own, as another program would.
void RawExec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // SQLite allocates the message, so it goes back through sqlite3_free, which accepts null when
    // there was no error.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- killed mid-run --------------------------------------------------------------------------

struct Probe {
    // Stays at -1 when there is no pipe and also holds fork's -1, so the test's check for a
    // positive pid covers both failures.
    pid_t pid = -1;
    // The read end of the pipe with the probe's standard output. The caller closes it.
    int output = -1;
};

// Forks and runs the probe program on the given file, with its standard output led into a pipe so
// that the test can wait for "saved".
Probe StartProbe(const fs::path& path, const char* mode, int count) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // After this, standard output is a copy of the write end, so the child can close both
        // original descriptors.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        const std::string countText = std::to_string(count);
        execl(FLOE_SETTINGS_KILL_PROBE, FLOE_SETTINGS_KILL_PROBE, path.c_str(), mode,
              countText.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output
        // inherited from the test process; the test then reads an empty line instead of "saved".
        _exit(127);
    }
    // The parent must give up its copy of the write end. Otherwise the pipe would never report its
    // end, and a probe that died early would cost the full wait in ReadLine.
    close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// The probe's first line, or what came before it ended or fell silent for ten seconds.
std::string ReadLine(int fd) {
    std::string line;
    // Reading one byte at a time takes nothing beyond the newline. When the probe has ended, poll
    // still returns at once and read gives 0, which stops the loop.
    char c = 0;
    pollfd waitFor{fd, POLLIN, 0};
    while (poll(&waitFor, 1, 10000) > 0 && read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

struct KillCase {
    const char* mode;
    int killAfterMilliseconds;  // 0: at once after "saved"; more: in the middle of later writes
};

void PrintTo(const KillCase& c, std::ostream* os) {
    *os << c.mode << " +" << c.killAfterMilliseconds << " ms";
}

class KillTest : public ::testing::TestWithParam<KillCase> {};

// "saved" is the probe's promise: what it wrote before that line must be in the file after a kill
// at any later moment. The reopened store is compared with the values the probe computes, then the
// writes made after "saved" are checked for order and completeness.
TEST_P(KillTest, ReopeningFindsEverythingSavedBeforeTheKill) {
    TempDir dir;
    const fs::path path = dir / "settings.db";
    constexpr int kCount = 200;
    const Probe probe = StartProbe(path, GetParam().mode, kCount);
    ASSERT_GT(probe.pid, 0);
    const std::string line = ReadLine(probe.output);
    // The probe goes on writing after "saved", so the delay moves the kill into that loop, at a
    // point no one chooses.
    if (GetParam().killAfterMilliseconds > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().killAfterMilliseconds));
    }
    // SIGKILL cannot be caught, so no destructor or last flush runs in the probe.
    kill(probe.pid, SIGKILL);
    int status = 0;
    // Waiting for the process to be gone also means that its file locks are released before the
    // store is opened below.
    waitpid(probe.pid, &status, 0);
    close(probe.output);
    // The assertions come after the kill, the wait and the close, so a failure leaves neither a
    // running probe nor an open descriptor.
    ASSERT_EQ(line, "saved");
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the probe ended by itself";

    LogLines log;
    SqliteSettingsStore store(path, log.Sink());
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_EQ(log.lines, std::vector<std::string>{}) << "a killed writer leaves a sound file";
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        // The same formulas as in the probe: i = 10 gives 23, 1.25 and "it's 10". Eighths are
        // exact in a float, so plain equality is enough.
        ASSERT_EQ(store.GetInt("int/" + n), 3 * i - 7) << n;
        ASSERT_EQ(store.GetFloat("float/" + n), static_cast<float>(i) / 8.0f) << n;
        ASSERT_EQ(store.GetText("text/" + n), "it's " + n) << n;
    }
    // Later writes land in order and whole: "after/0".."after/<m-1>", nothing beyond, no gap.
    int after = 0;
    while (store.Has("after/" + std::to_string(after))) {
        EXPECT_EQ(store.GetInt("after/" + std::to_string(after)), after);
        ++after;
    }
    const std::string mode = GetParam().mode;
    // A missing key gives an empty optional, which equals no int, so the count stops at the first
    // missing pair. The first key matches because -0 is 0.
    int pairs = 0;
    if (mode == "batches") {
        // Each pair is one batch: its two keys are both there or both missing.
        while (store.GetInt("pair/" + std::to_string(pairs)) == -pairs) ++pairs;
        EXPECT_EQ(pairs, after) << "a batch is all or nothing";
    }
    // Three keys for each i plus the counted later ones: 57 later writes without pairs give 657. A
    // key stored beyond a gap was not counted by the loops and would make the total too large.
    EXPECT_EQ(store.Entries().size(), static_cast<std::size_t>(3 * kCount + after + pairs));
    if (mode == "each-flush") {
        // The probe flushes after j = 9, 19, 29 and so on. Killed after writing j = 37, it leaves
        // 30 keys from the last flush, a multiple of ten.
        EXPECT_EQ(after % 10, 0) << "a frame's batch is all or nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, KillTest,
                         ::testing::Values(KillCase{"each-write", 0}, KillCase{"each-flush", 0},
                                           KillCase{"each-write", 100}, KillCase{"each-flush", 100},
                                           KillCase{"batches", 100}),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             std::string name = info.param.mode;
                             // Test names may not contain a hyphen, so "each-write" with a delay
                             // becomes "eachwrite_MidWrite".
                             if (name.find('-') != std::string::npos) name.erase(name.find('-'), 1);
                             return name +
                                    (info.param.killAfterMilliseconds ? "_MidWrite" : "_AtOnce");
                         });

// ---- batching --------------------------------------------------------------------------------

TEST(SqliteSettingsStore, WritesReachTheFileAtOnceOrAtTheNextFlush) {
    struct Case {
        SettingsCommit commit;
        bool onFileBeforeFlush;
    };
    for (const Case c :
         {Case{SettingsCommit::EachWrite, true}, Case{SettingsCommit::EachFlush, false}}) {
        SCOPED_TRACE(c.onFileBeforeFlush ? "each write" : "each flush");
        TempDir dir;
        const fs::path path = dir / "settings.db";
        SqliteSettingsStore store(path, {}, {c.commit});
        store.SetInt("moneyCount", 25);
        EXPECT_EQ(store.GetInt("moneyCount"), 25) << "reads see unflushed writes";
        // A second store on the same path knows only what is in the file, so it shows whether the
        // first one has committed. It is a temporary and closes again within the statement.
        EXPECT_EQ(SqliteSettingsStore(path).Has("moneyCount"), c.onFileBeforeFlush);
        store.Flush();
        EXPECT_EQ(SqliteSettingsStore(path).GetInt("moneyCount"), 25);
    }
}

// ---- damaged files ---------------------------------------------------------------------------

// A store made by this code, closed, as the base of some damage.
void MakeStore(const fs::path& path, int textCount) {
    // Each-flush mode avoids one commit per row. There is no Flush call, so the rows are written
    // when the store closes at the end of the function.
    SqliteSettingsStore store(path, {}, {SettingsCommit::EachFlush});
    for (int i = 0; i < textCount; ++i)
        store.SetText("key/" + std::to_string(i), std::string(100, 'v'));
}

struct Damage {
    const char* name;
    // Creates the damaged file at the given path and expects that no file is there yet.
    std::function<void(const fs::path&)> make;
    const char* walBytes =
        nullptr;  // a stale WAL beside the file, which the new store must not pick up
};

// The cases go from files that were never a store, through a wrong version and rows that break the
// rules, to broken pages. All of them must end the same way: moved aside whole, with nothing taken
// over from them.
std::vector<Damage> Damages() {
    return {
        {"NotADatabase",
         [](const fs::path& p) { WriteFile(p, "this is a note, not a database\n"); },
         "stale journal bytes"},
        {"AnotherProgramsDatabase",
         [](const fs::path& p) { RawExec(p, "CREATE TABLE scores(name, points)"); }},
        {"OurMarkWrongTable",
         [](const fs::path& p) {
             // The id and version are set, but the table has two columns where the store's own
             // rows have three, so looking at the mark alone is not enough.
             RawExec(p,
                     "PRAGMA application_id=1181509477; PRAGMA user_version=1; CREATE TABLE "
                     "settings(k, v)");
         }},
        {"UnknownVersion",
         [](const fs::path& p) {
             MakeStore(p, 1);
             RawExec(p, "PRAGMA user_version=99");
         }},
        {"TextUnderIntKind",
         [](const fs::path& p) {
             MakeStore(p, 1);
             // The row is valid SQL, but its value does not match its kind, so the content of the
             // rows has to be checked too.
             RawExec(p, "INSERT INTO settings VALUES('bad', 0, 'not a number')");
         }},
        {"IntBeyond32Bits",
         [](const fs::path& p) {
             MakeStore(p, 1);
             // The number is 2 to the power of 40. It fits SQLite's 64-bit integers, but cutting
             // it to 32 bits would silently give 0.
             RawExec(p, "INSERT INTO settings VALUES('big', 0, 1099511627776)");
         }},
        {"OverwrittenPages",
         [](const fs::path& p) {
             // 2000 values of 100 bytes are at least 200000 bytes, enough to reach well past the
             // pages overwritten below.
             MakeStore(p, 2000);
             std::string bytes = ReadFile(p);
             ASSERT_GT(bytes.size(), 5u * 4096u);
             // Overwrites the second to fourth block of 4096 bytes. The first one, with the SQLite
             // header, stays, so the file still looks like a database when it is opened.
             for (std::size_t i = 4096; i < 4 * 4096; ++i)
                 bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
             WriteFile(p, bytes);
         }},
        {"CutShort",
         [](const fs::path& p) {
             MakeStore(p, 2000);
             // Leaves 12388 bytes, which ends the file 100 bytes into its fourth block while the
             // header still describes the full size.
             fs::resize_file(p, 3 * 4096 + 100);
         }},
    };
}

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, FileIsMovedAsideAndTheStoreStartsEmpty) {
    TempDir dir;
    const fs::path path = dir / "settings.db";
    // The second round finds a ".corrupt-1" already there and must choose the next number.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Clears the good store left by the round before, because the damage functions build on a
        // missing file. A leftover WAL could otherwise be applied to the new file.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
        GetParam().make(path);
        if (GetParam().walBytes) WriteFile(path.string() + "-wal", GetParam().walBytes);
        // Read before the store opens the file, as the content that the moved copy must have.
        const std::string damaged = ReadFile(path);
        const fs::path aside = path.string() + ".corrupt-" + std::to_string(round);

        LogLines log;
        {
            SqliteSettingsStore store(path, log.Sink());
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(Contains(log.lines[0], path.string())) << log.lines[0];
            EXPECT_TRUE(Contains(log.lines[0], "moved it to " + aside.string())) << log.lines[0];
            EXPECT_TRUE(store.IsPersistent());
            EXPECT_TRUE(store.Entries().empty());
            // Shows that the replacement file takes writes. The store closes at the end of this
            // block, so the reopening below reads the value from disk.
            store.SetInt("fresh", round);
        }
        EXPECT_EQ(ReadFile(aside), damaged) << "moved aside untouched";

        SqliteSettingsStore reopened(path, log.Sink());
        EXPECT_EQ(log.lines.size(), 1u) << "the new file is sound";
        EXPECT_EQ(reopened.Keys(), std::vector<std::string>{"fresh"});
    }
    EXPECT_TRUE(fs::exists(path.string() + ".corrupt-1")) << "an earlier copy is never overwritten";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DamageTest, ::testing::ValuesIn(Damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return info.param.name;
                         });

TEST(SqliteSettingsStore, EmptyFileIsAFreshStoreNotDamage) {
    TempDir dir;
    const fs::path path = dir / "settings.db";
    WriteFile(path, "");
    LogLines log;
    // The store is a temporary and closes with this statement, so the next line reads the value
    // from the file. SQLite itself treats a file of zero bytes as an empty database.
    SqliteSettingsStore(path, log.Sink()).SetInt("a", 1);
    EXPECT_EQ(SqliteSettingsStore(path, log.Sink()).GetInt("a"), 1);
    EXPECT_EQ(log.lines, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(path.string() + ".corrupt-1"));
}

// ---- paths that cannot hold a store ----------------------------------------------------------

TEST(SqliteSettingsStore, UnusablePathKeepsValuesInMemoryAndTouchesNothing) {
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> prepare;  // returns the store path
    };
    // In both cases something else occupies a place that the store needs. It must neither be
    // removed nor moved aside like a damaged file.
    const Case cases[] = {
        {"a folder in the file's place",
         [](const TempDir& d) {
             fs::create_directories(d / "settings.db" / "inside");
             return d / "settings.db";
         }},
        {"a file in the folder's place",
         [](const TempDir& d) {
             WriteFile(d / "blocker", "keep me");
             return d / "blocker" / "settings.db";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = c.prepare(dir);
        LogLines log;
        SqliteSettingsStore store(path, log.Sink());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(Contains(log.lines[0], "kept in memory")) << log.lines[0];
        EXPECT_FALSE(store.IsPersistent());
        store.SetInt("levelIndex", 3);
        store.Flush();
        EXPECT_EQ(store.GetInt("levelIndex"), 3);
        EXPECT_EQ(log.lines.size(), 1u) << "logged once, not per write";
        // The first half holds for the folder case, the second for the blocker file: what was in
        // the way is still there.
        EXPECT_TRUE(fs::exists(dir / "settings.db" / "inside") ||
                    ReadFile(dir / "blocker") == "keep me");
        EXPECT_FALSE(fs::exists(path.string() + ".corrupt-1"));
    }
}

// ---- a store that cannot be written ----------------------------------------------------------

// Runs `check` in a child process that may not write what it does not own: as the user "nobody"
// when the tests run as root (root writes anywhere). Returns what the check reported, "" when it
// passed.
std::string RunWithoutPrivileges(const std::function<std::string()>& check) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    // A process that has dropped root cannot get it back, so the check runs in a child and the
    // test process keeps its rights.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string problem;
        // The group goes first: after setuid the process may no longer change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            problem = "cannot drop root";
        if (problem.empty()) problem = check();
        // Success is sent as a word too, so a child that dies without a report is not taken for
        // one that passed.
        if (problem.empty()) problem = "passed";
        (void)!write(pipeFds[1], problem.data(), problem.size());
        // Leaves without unwinding, so the child's copies of the test's objects, such as its
        // TempDir, do not delete the folder.
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char buffer[256];
    // Reads to the end before waiting for the child; the other way round, a report larger than the
    // pipe's buffer would block both sides.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return report == "passed" ? "" : "child: " + report;
}

TEST(SqliteSettingsStore, AStoreThatCannotBeWrittenShowsItsProgressAndSavesNothing) {
    struct Case {
        const char* name;
        fs::perms folder, file;
    };
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    const fs::perms readable =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // A writable file is not enough, because SQLite also creates its journal files beside it,
    // which a read-only folder refuses. The last row is the opposite: an open folder with a file
    // that cannot be written.
    const Case cases[] = {
        {"read-only folder", readOnly, readable | fs::perms::owner_write},
        {"read-only folder, file open to all", readOnly, fs::perms::all},
        {"read-only file", fs::perms::all, readable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "settings.db";
        {
            SqliteSettingsStore store(path);
            store.SetInt("moneyCount", 75);
            store.SetText("name", "it's mine");
        }
        // A WAL left behind could hold data that the main file lacks, and the bytes read below
        // would not be the whole store.
        ASSERT_FALSE(fs::exists(path.string() + "-wal")) << "closed cleanly";
        fs::permissions(path, c.file);
        fs::permissions(dir.path(), c.folder);
        const std::string before = ReadFile(path);

        // The check returns its finding as text, because a failed expectation in the child would
        // not count in the test process.
        const std::string problem = RunWithoutPrivileges([&]() -> std::string {
            LogLines log;
            {
                SqliteSettingsStore store(path, log.Sink());
                if (store.GetInt("moneyCount") != 75 || store.GetText("name") != "it's mine")
                    return "the saved values are not shown";
                if (store.IsPersistent()) return "claims to save";
                store.SetInt("moneyCount", 80);
                const SettingEntry batch[] = {{"moneyCount", 70}, {"site", 10}};
                store.SetBatch(batch);
                store.Flush();
                // 70 comes from the batch, the last write, and replaces both the saved 75 and the
                // 80 before it.
                if (store.GetInt("moneyCount") != 70) return "writes are not kept in memory";
            }
            // Counted after the store has closed, so a second message from closing would be
            // noticed as well.
            if (log.lines.size() != 1) return std::to_string(log.lines.size()) + " log lines";
            if (!Contains(log.lines[0], path.string()) ||
                !Contains(log.lines[0], "will not be saved"))
                return "log: " + log.lines[0];
            return "";
        });
        // Write permission on the folder is needed to delete its files, so it is restored before
        // TempDir cleans up.
        fs::permissions(dir.path(), fs::perms::all);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(ReadFile(path), before) << "the file is left as it was";
        EXPECT_FALSE(fs::exists(path.string() + ".corrupt-1"));
    }
}

TEST(SqliteSettingsStore, FailedWritesAreLoggedOnceAndRetriedByFlush) {
    TempDir dir;
    const fs::path path = dir / "settings.db";
    LogLines log;
    SqliteSettingsStore store(path, log.Sink());
    store.SetInt("before", 1);

    // Another program holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without changing anything, and holds it until
    // the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Two writes to one key, an erase and a flush all fail here, yet a single line may be logged.
    store.SetInt("moneyCount", 10);
    store.SetInt("moneyCount", 11);
    store.Erase("before");
    store.Flush();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(Contains(log.lines[0], "cannot write")) << log.lines[0];
    EXPECT_EQ(store.GetInt("moneyCount"), 11) << "the game goes on with the value in memory";

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // The retry has to bring the file to the state in memory: moneyCount is 11, not 10, and the
    // erase of "before" is carried out too.
    store.Flush();
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_TRUE(Contains(log.lines[1], "works again")) << log.lines[1];
    EXPECT_EQ(SqliteSettingsStore(path).Entries(), (std::vector<SettingEntry>{{"moneyCount", 11}}));
}

// ---- default location ------------------------------------------------------------------------

class ScopedEnv {
  public:
    explicit ScopedEnv(const char* name) : name_(name) {
        // Copied into a string, because a later setenv may invalidate the pointer from getenv. An
        // unset variable leaves the optional empty, and the destructor then unsets it again.
        if (const char* value = std::getenv(name)) saved_ = value;
    }
    ~ScopedEnv() { Set(saved_); }
    // Const, since it changes the environment and not the object; the tests can therefore hold
    // their guards as const. An empty optional unsets the variable, which differs from setting it
    // to "".
    void Set(const std::optional<std::string>& value) const {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(DefaultSettingsPath, FollowsTheDataFolderOfTheUser) {
    const ScopedEnv xdg("XDG_DATA_HOME");
    const ScopedEnv home("HOME");
    struct Case {
        std::optional<std::string> xdg, home;
        fs::path expected;
    };
    // XDG_DATA_HOME counts only when it is an absolute path; unset, empty or relative, it gives
    // way to .local/share under HOME. With HOME unset or empty as well there is no default, shown
    // by an empty path.
    const Case cases[] = {
        {"/data/me", "/home/me", "/data/me/floe/settings.db"},
        {std::nullopt, "/home/me", "/home/me/.local/share/floe/settings.db"},
        {"", "/home/me", "/home/me/.local/share/floe/settings.db"},
        {"relative/dir", "/home/me", "/home/me/.local/share/floe/settings.db"},
        {std::nullopt, std::nullopt, fs::path()},
        {std::nullopt, "", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)") + " | " + c.home.value_or("(unset)"));
        xdg.Set(c.xdg);
        home.Set(c.home);
        EXPECT_EQ(DefaultSettingsPath(), c.expected);
    }

    LogLines log;
    // The last case above left XDG_DATA_HOME unset and HOME empty, so this store has nowhere to
    // put a file.
    EXPECT_FALSE(SqliteSettingsStore(log.Sink()).IsPersistent()) << "no data folder at all";
    EXPECT_EQ(log.lines.size(), 1u);

    TempDir dir;
    // HOME is still empty, so the path can come only from this variable. The folder does not exist
    // yet, which leaves its creation to the store.
    xdg.Set((dir / "my data").string());
    SqliteSettingsStore store(log.Sink());
    EXPECT_EQ(store.Path(), dir / "my data" / "floe" / "settings.db");
    EXPECT_TRUE(store.IsPersistent());
    EXPECT_TRUE(fs::is_regular_file(store.Path())) << "missing folders are created";
}

}  // namespace
}  // namespace floe
