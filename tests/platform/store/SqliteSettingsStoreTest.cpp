// What only the SQLite store does: the file and its schema, durability, other programs'
// rows, damaged and locked files, and writes that fail at run time.

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A plain second connection, standing in for another program.
class RawDb {
public:
    // EXPECT because a constructor cannot use a fatal assertion.
    explicit RawDb(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    }
    // Closing also rolls back a transaction left open, so a test that stops early does not keep
    // the file locked.
    ~RawDb() { sqlite3_close(db_); }
    // A copy would close the same connection twice.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs one or more statements separated by semicolons. SQLite allocates the error message, so
    // it is released with sqlite3_free(), which accepts the null left by a successful run.
    int Exec(const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
        sqlite3_free(message);
        return rc;
    }

    // Returns the first column of the first row, converted to text by SQLite, so the integer 3
    // comes back as "3". No row and a NULL value both give an empty string, and text ends at its
    // first NUL byte.
    std::string Text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db_);
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class SqliteStoreTest : public ::testing::Test {
protected:
    // Uses path_ as it is at the time of the call, so a test can change it first. Clearing error_
    // keeps the message of an earlier failure from satisfying a later check.
    std::unique_ptr<ISettingsStore> Open(std::chrono::milliseconds timeout = kStoreBusyTimeout) {
        error_.clear();
        return OpenSqliteSettingsStore(path_, error_, timeout);
    }

    // The files SQLite keeps next to the store while it is open or after a crash.
    bool HasSideFiles() const {
        return fs::exists(path_ + "-wal") || fs::exists(path_ + "-shm") ||
               fs::exists(path_ + "-journal");
    }

    TempDir dir_;
    // Built from dir_, which therefore has to be declared before it.
    std::string path_ = dir_ / "store.sqlite";
    std::string error_;
};

TEST_F(SqliteStoreTest, CreatesTheFileWithThePrefsTableInWalMode) {
    ASSERT_FALSE(fs::exists(path_));
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_TRUE(error_.empty());
    store->SetString("name", "Ada");
    store->SetInt("level", 7);
    store->SetFloat("volume", 0.25f);
    // A NaN whose lowest payload bit is set. The blob holds its bytes lowest first, which is why
    // the check below expects 0100C07F for 0x7fc00001.
    store->SetFloat("odd", std::bit_cast<float>(0x7fc00001u));

    RawDb raw(path_);
    EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
    // SQLite keeps the text of the CREATE statement as it was written, so these searches depend on
    // its exact spacing and order.
    const std::string sql = raw.Text("SELECT sql FROM sqlite_master WHERE name = 'prefs'");
    EXPECT_NE(sql.find("key TEXT PRIMARY KEY"), std::string::npos) << sql;
    EXPECT_NE(sql.find("CHECK(type IN ('string','int','float'))"), std::string::npos) << sql;
    // Joins the declared type, SQLite's own storage class and the value, so one comparison covers
    // all three. The storage class matters because SQLite could hold the same content as text or
    // as a number.
    EXPECT_EQ(raw.Text("SELECT type || ':' || typeof(value) || ':' || value FROM prefs "
                       "WHERE key = 'name'"),
              "string:text:Ada");
    EXPECT_EQ(raw.Text("SELECT type || ':' || typeof(value) || ':' || value FROM prefs "
                       "WHERE key = 'level'"),
              "int:integer:7");
    EXPECT_EQ(raw.Text("SELECT type || ':' || typeof(value) || ':' || value FROM prefs "
                       "WHERE key = 'volume'"),
              "float:real:0.25");
    // NaN has no REAL form in SQLite; its four bytes are kept instead.
    EXPECT_EQ(raw.Text("SELECT type || ':' || typeof(value) || ':' || hex(value) FROM prefs "
                       "WHERE key = 'odd'"),
              "float:blob:0100C07F");
}

TEST_F(SqliteStoreTest, ValuesSurviveReopening) {
    {
        // The inner scope destroys this store, so the second one below reads from a file that was
        // properly closed.
        auto store = Open();
        ASSERT_NE(store, nullptr) << error_;
        store->SetString("name", "Ada");
        store->SetInt("level", -7);
        store->SetFloat("volume", 0.1f);
        store->SetInt("gone", 1);
        store->DeleteKey("gone");
    }
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"level", "name", "volume"}));
    EXPECT_EQ(store->GetString("name"), "Ada");
    EXPECT_EQ(store->GetInt("level"), -7);
    EXPECT_EQ(store->GetFloat("volume"), 0.1f);
}

TEST_F(SqliteStoreTest, EveryWriteIsCommittedWhenItReturns) {
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    // A separate connection sees only committed data, so finding the new value right after
    // SetInt() proves that the write was not left in an open transaction.
    RawDb raw(path_);
    store->SetInt("level", 3);
    EXPECT_EQ(raw.Text("SELECT value FROM prefs WHERE key = 'level'"), "3");
    store->DeleteKey("level");
    EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");
}

TEST_F(SqliteStoreTest, WritesSurviveAProcessKilledWithoutClosingTheStore) {
    // The store runs in a child process so that the kill does not take the test program with it. A
    // failed assertion in the child would not reach the parent's results, so the child reports
    // through its exit status instead.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = OpenSqliteSettingsStore(path_, error);
        // _exit() skips the exit handlers and buffered output that the child inherited from the
        // test program.
        if (!store) _exit(1);
        store->SetString("name", "Ada");
        store->SetFloat("volume", 0.5f);
        raise(SIGKILL);  // no destructor, no checkpoint: only what each Set made durable
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Passes only if the kill ended the child; exit codes 1 (the store did not open) and 2 (the
    // signal did not end it) both fail here with their status.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->GetString("name"), "Ada");
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
}

// Saves only append to the journal; it must still be copied back into the file while the
// store stays open, or it would grow for as long as the game runs.
TEST_F(SqliteStoreTest, TheJournalIsCopiedBackIntoTheFileWhileTheStoreIsOpen) {
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    // Every save changes every page of the record (SQLite writes only the pages that differ).
    const size_t size = 400 * 1024;
    // Each save is one repeated letter, 'a' for save 0 up to 't' for save 19, so no page equals
    // the one it replaces.
    const auto record = [&](int i) { return std::string(size, static_cast<char>('a' + i)); };
    for (int i = 0; i < 20; ++i)
        store->SetString("record", record(i));
    // The copying need not be finished when the last SetString() returns, so the test polls for up
    // to 20 seconds and stops as soon as the file has grown.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // In WAL mode new pages go to the -wal file first, so the main file reaches the size of a
    // record only once they have been copied back.
    while (fs::file_size(path_) < size && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(fs::file_size(path_), size);
    EXPECT_EQ(store->GetString("record"), record(19));
    store.reset();
    EXPECT_EQ(Open()->GetString("record"), record(19));
}

TEST_F(SqliteStoreTest, ReadsRowsOtherToolsWroteAndSkipsUnusableOnes) {
    // The returned store is destroyed at the end of this statement, which leaves a closed file
    // holding an empty prefs table for the raw connection to fill.
    ASSERT_NE(Open(), nullptr) << error_;
    {
        RawDb raw(path_);
        // The NULL type gets past the table's CHECK, because SQLite rejects a row only when the
        // condition is false, and NULL IN (...) is NULL.
        raw.Exec(
            "INSERT INTO prefs VALUES ('wide', 'int', 5000000000), ('whole', 'float', 3), "
            "('double', 'float', 0.1), ('huge', 'float', 1e300), "
            "('intAsText', 'int', '12'), ('untyped', NULL, 'x'), ('nothing', 'string', NULL)");
    }
    // Set up before Open(), since the messages about unusable rows are logged while the store
    // opens.
    ScopedLogCapture log;
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    // The four usable rows keep their keys. 'intAsText' and 'untyped' appear only as backups, and
    // 'nothing' does not appear, having no value to back up.
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"double", "huge", "intAsTextbackup",
                                                       "untypedbackup", "whole", "wide"}));
    // Get() gives the full 64-bit number, while GetInt() treats anything outside the int range as
    // a mismatch and returns the default instead of a truncated value.
    EXPECT_EQ(store->Get("wide")->i, 5000000000LL);
    EXPECT_EQ(store->GetInt("wide", -1), -1);  // not a 32-bit int
    EXPECT_EQ(store->GetFloat("whole"), 3.0f);
    // The column holds the double 0.1, which is narrowed to the nearest float, the same one as
    // 0.1f.
    EXPECT_EQ(store->GetFloat("double"), 0.1f);
    EXPECT_EQ(store->GetFloat("huge", -1.0f), -1.0f);  // beyond float range
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'intAsText': int value stored as text"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'untyped': it has no type"));
    EXPECT_EQ(store->GetString("untypedbackup"), "x");
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "'nothing': string value stored as null"));
    EXPECT_EQ(log->Count(LogLevel::Warning), 1);
    store.reset();
    RawDb raw(path_);
    // Seven inserted rows plus the two backups.
    EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "9");  // skipped rows are kept
}

// A row of another type is copied to a backup key before the game's next save replaces it.
TEST_F(SqliteStoreTest, ARowOfAnotherTypeIsKeptUnderABackupKeyBeforeASaveReplacesIt) {
    ASSERT_NE(Open(), nullptr) << error_;
    {
        RawDb raw(path_);
        // Covers three mismatches: no type at all, an int held as text, and a float held as a
        // one-byte blob. The first backup name for playersavedata is already taken.
        raw.Exec(
            "INSERT INTO prefs VALUES ('playersavedata', NULL, '{\"goldCoins\":5}'), "
            "('playersavedatabackup', 'string', 'older'), ('energy', 'int', '83'), "
            "('volumelevel', 'float', x'00')");
    }
    ScopedLogCapture log;
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->GetString("playersavedatabackup"), "older");
    // 'playersavedatabackup' already holds "older", which must not be overwritten, so the copy
    // goes to the next free name, with a 2 appended.
    EXPECT_EQ(store->GetString("playersavedatabackup2"), "{\"goldCoins\":5}");
    EXPECT_EQ(store->GetString("energybackup"), "83");
    // Built with an explicit count so that the comparison includes the NUL byte; a "\0" literal
    // would give an empty string.
    EXPECT_EQ(store->GetString("volumelevelbackup"), std::string(1, '\0'));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "'playersavedatabackup2'"));
    // These saves replace the mistyped rows with proper ones; the backups made on opening are then
    // the only copies of the old values.
    store->SetString("playersavedata", "{}");
    store->SetInt("energy", 0);
    store.reset();

    // Opening again backs up nothing more: the rows now have their types.
    store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->GetString("playersavedatabackup2"), "{\"goldCoins\":5}");
    EXPECT_EQ(store->GetString("energybackup"), "83");
    EXPECT_FALSE(store->HasKey("playersavedatabackup3"));
    EXPECT_FALSE(store->HasKey("energybackup2"));
}

TEST_F(SqliteStoreTest, KeepsOtherTablesOfAnExistingDatabase) {
    {
        RawDb raw(path_);
        // Makes a database that has no prefs table yet, so Open() has to add its own next to the
        // existing one.
        raw.Exec("CREATE TABLE notes(text); INSERT INTO notes VALUES ('keep me')");
    }
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    store->SetInt("a", 1);
    store.reset();
    RawDb raw(path_);
    EXPECT_EQ(raw.Text("SELECT text FROM notes"), "keep me");
}

// Garbage of each length: shorter than a page, exactly a page, several pages, text.
class NotADatabaseTest : public SqliteStoreTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(NotADatabaseTest, FailsNamingTheFileAndLeavesItsBytesUnchanged) {
    std::string bytes;
    // A fixed seed gives the same bytes on each run. The unsigned multiplication wraps by
    // definition, and the output is taken from bit 16 upwards because the low bits of such a
    // generator repeat after short periods.
    unsigned state = 12345;
    for (size_t i = 0; i < GetParam(); ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    // Size 0 stands for the text case. A file left empty would not do, because SQLite accepts a
    // zero-length file as a new, empty database.
    if (GetParam() == 0) bytes = "not a database, just some notes\n";
    WriteFileBytes(path_, bytes);

    ScopedLogCapture log;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find(path_), std::string::npos) << error_;
    EXPECT_NE(error_.find("not a database"), std::string::npos) << error_;
    // The message has to stay on one line.
    EXPECT_EQ(error_.find('\n'), std::string::npos) << error_;
    EXPECT_EQ(ReadFileBytes(path_), bytes);
    // A rejected file must not leave a journal or WAL file behind either.
    EXPECT_FALSE(HasSideFiles());
}

// 512 is the smallest page size SQLite allows and 4096 its usual default, so the sizes fall below,
// on and above a page.
INSTANTIATE_TEST_SUITE_P(Sizes, NotADatabaseTest,
                         ::testing::Values(size_t{0}, size_t{1}, size_t{100}, size_t{511},
                                           size_t{512}, size_t{4096}, size_t{20000}));

TEST_F(SqliteStoreTest, DamagedDatabaseFailsAndIsLeftUnchanged) {
    {
        // Closing the last connection copies the WAL back into the main file, so the bytes read
        // below hold all 200 rows.
        auto store = Open();
        ASSERT_NE(store, nullptr) << error_;
        for (int i = 0; i < 200; ++i)
            store->SetString("key" + std::to_string(i), "value");
    }
    std::string bytes = ReadFileBytes(path_);
    // Makes sure that page 2 exists and is not the last page before bytes 4096 to 4159 are
    // overwritten.
    ASSERT_GT(bytes.size(), 3 * 4096u);
    // Page 1, with the file header and the schema, stays intact. The file still looks like a
    // database, so the damage is found only by checking beyond the first page.
    for (size_t i = 4096; i < 4096 + 64; ++i)
        bytes[i] = '\xee';  // page 2's header
    WriteFileBytes(path_, bytes);

    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find(path_), std::string::npos) << error_;
    EXPECT_NE(error_.find("damaged"), std::string::npos) << error_;
    EXPECT_EQ(ReadFileBytes(path_), bytes);
}

TEST_F(SqliteStoreTest, WrongSchemaFailsAndIsLeftUnchanged) {
    {
        RawDb raw(path_);
        raw.Exec("CREATE TABLE prefs(name TEXT, val); INSERT INTO prefs VALUES ('a', 1)");
    }
    // Read after the raw connection has closed, so the comparison at the end starts from a
    // finished file.
    const std::string bytes = ReadFileBytes(path_);
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find(path_), std::string::npos) << error_;
    EXPECT_NE(error_.find("wrong schema"), std::string::npos) << error_;
    // The message lists the columns that were found, which tells the user what kind of table is in
    // the way.
    EXPECT_NE(error_.find("(name, val)"), std::string::npos) << error_;
    EXPECT_EQ(ReadFileBytes(path_), bytes);
}

TEST_F(SqliteStoreTest, PrefsAsAViewIsAWrongSchema) {
    {
        RawDb raw(path_);
        // The view offers the expected column names, so a check of the names alone would accept
        // it.
        raw.Exec("CREATE VIEW prefs AS SELECT 1 AS key, 'int' AS type, 1 AS value");
    }
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find("wrong schema: prefs is a view"), std::string::npos) << error_;
}

TEST_F(SqliteStoreTest, ADirectoryOrAMissingParentFailsNamingThePath) {
    path_ = dir_.path();
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find("'" + path_ + "': it is a directory"), std::string::npos) << error_;

    path_ = dir_ / "missing/store.sqlite";
    EXPECT_EQ(Open(), nullptr);
    EXPECT_NE(error_.find(path_), std::string::npos) << error_;
    // A failed open must not create the missing parent directory.
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(SqliteStoreTest, ARelativePathStartingWithFileIsAPlainName) {
    const fs::path before = fs::current_path();
    // The name has to be relative, or it would not start with "file:", so the test moves into its
    // temporary directory for the call.
    fs::current_path(dir_.path());
    std::string error;
    // Read as an SQLite URI, this name would mean an in-memory database and no file would appear.
    // A file with exactly this name shows that it was taken literally.
    auto store = OpenSqliteSettingsStore("file:store.sqlite?mode=memory", error);
    // The working directory belongs to the whole process, so it is restored before the ASSERT
    // below can leave the test.
    fs::current_path(before);
    ASSERT_NE(store, nullptr) << error;
    store->SetInt("a", 1);
    EXPECT_TRUE(fs::exists(dir_ / "file:store.sqlite?mode=memory"));
}

// Another connection holds the write lock in an exclusive transaction, with the store file
// in WAL mode (the store's own) or in rollback-journal mode (a file made by another tool).
class LockedStoreTest : public SqliteStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LockedStoreTest, ReportsLockedWithinTheTimeoutAndOpensOnceReleased) {
    const bool wal = GetParam();
    if (wal) {
        // Opening and closing the store once is enough, since WAL mode is recorded in the file and
        // applies to later connections.
        ASSERT_NE(Open(), nullptr) << error_;
    } else {
        RawDb setup(path_);
        setup.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)");
    }
    RawDb other(path_);
    other.Exec("BEGIN EXCLUSIVE");
    // Left uncommitted, so the row becomes visible only after the COMMIT below.
    other.Exec("INSERT INTO prefs VALUES ('held', 'string', 'x')");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Open(200ms), nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(error_.find(path_), std::string::npos) << error_;
    EXPECT_NE(error_.find("locked"), std::string::npos) << error_;
    // The bounds show that Open() neither gave up at once nor waited far beyond its 200 ms. The
    // lower one is a little under the timeout and the upper one leaves room for a slow machine.
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 2s);

    other.Exec("COMMIT");
    auto store = Open(200ms);
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->GetString("held"), "x");
}

// Names the two runs Wal and Rollback in place of their index.
INSTANTIATE_TEST_SUITE_P(JournalModes, LockedStoreTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wal" : "Rollback"; });

TEST_F(SqliteStoreTest, AWriteThatFailsIsLoggedNamingTheKeyAndChangesNothing) {
    // A short timeout, because the writes below meet a held lock and may each wait for it.
    auto store = Open(100ms);
    ASSERT_NE(store, nullptr) << error_;
    store->SetString("name", "Ada");
    store->SetInt("level", 1);

    RawDb other(path_);
    other.Exec("BEGIN EXCLUSIVE");
    other.Exec("INSERT INTO prefs VALUES ('held', 'string', 'x')");
    {
        // Limits the capture to the four refused calls, so the count below stands for exactly one
        // error per call.
        ScopedLogCapture log;
        store->SetString("name", "Bea");
        store->SetFloat("volume", 0.5f);
        store->DeleteKey("level");
        store->DeleteAll();
        EXPECT_TRUE(log->Contains(LogLevel::Error, "could not save key 'name'"));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "could not save key 'volume'"));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "could not delete key 'level'"));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "could not delete all keys"));
        EXPECT_TRUE(log->Contains(LogLevel::Error, path_));
        EXPECT_TRUE(log->Contains(LogLevel::Error, "locked"));
        EXPECT_EQ(log->Count(LogLevel::Error), 4);
    }
    // Read while the other transaction is still open: WAL mode lets readers go on beside a writer,
    // and the uncommitted 'held' row stays invisible.
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"level", "name"}));
    EXPECT_EQ(store->GetString("name"), "Ada");
    EXPECT_EQ(store->GetInt("level"), 1);
    // Releases the lock and drops the 'held' row.
    other.Exec("ROLLBACK");

    // The same store object has to work again once the lock is gone, without being reopened.
    ScopedLogCapture log;
    store->SetString("name", "Cy");
    EXPECT_EQ(log->Count(LogLevel::Error), 0);
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->GetString("name"), "Cy");
    EXPECT_EQ(store->GetInt("level"), 1);
}

// A file-size limit makes the WAL write fail the way a full disk does.
TEST_F(SqliteStoreTest, AnIoErrorWhileWritingIsLoggedAndChangesNothing) {
    auto store = Open();
    ASSERT_NE(store, nullptr) << error_;
    store->SetString("small", "kept");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // Only the soft limit is lowered; with the hard limit unchanged, the process may raise it
    // again. 256 KiB is far less than the 2 MiB value written below.
    limited.rlim_cur = 256 * 1024;
    // By default SIGXFSZ ends the process. With the signal ignored, the oversized write returns an
    // error that SQLite can report.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    {
        ScopedLogCapture log;
        store->SetString("big", std::string(2 << 20, 'b'));
        // The limit applies to every file the process writes, including redirected test output, so
        // it is lifted before the checks can print anything.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, oldHandler);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "could not save key 'big'"));
        EXPECT_EQ(log->Count(LogLevel::Error), 1);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(store->HasKey("big"));
    EXPECT_EQ(store->GetString("small"), "kept");

    // A later write must succeed on the same store and survive reopening, with nothing left of the
    // failed one.
    store->SetString("after", "ok");
    store.reset();
    store = Open();
    ASSERT_NE(store, nullptr) << error_;
    EXPECT_EQ(store->Keys(), (std::vector<std::string>{"after", "small"}));
}

}  // namespace
