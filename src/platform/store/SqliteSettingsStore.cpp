// The SQLite settings store: table prefs(key, type, value) in one file, WAL journal,
// synchronous=FULL, one autocommit statement per Set/Delete. Values are loaded at open and
// served from a PrefTable; the table changes only after the file did. The journal is copied
// back into the file by a thread of the store's own, so a save waits only for its own sync.

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine/Log.h"
#include "platform/store/PrefTable.h"
#include "platform/store/SettingsStore.h"

namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Every page of an SQLite file is at least this long, so a shorter non-empty file is not a
// database. (SQLite itself takes a 1-byte file for an empty one and would overwrite it.)
constexpr long long kMinPageSize = 512;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY, "
    "type TEXT CHECK(type IN ('string','int','float')), "
    "value)";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";
constexpr const char* kSelectAll = "SELECT key, type, value FROM prefs";

// One phrase for a failed SQLite call: what it means for the store, then SQLite's words.
std::string Reason(sqlite3* db, int rc, std::chrono::milliseconds busyTimeout) {
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return fmt::format("it is locked by another program ({}; waited {} ms)", message,
                               busyTimeout.count());
        case SQLITE_NOTADB:
            return "it is not a database (no SQLite header); the file was left unchanged";
        case SQLITE_CORRUPT:
            return "it is damaged (" + message + "); the file was left unchanged";
        case SQLITE_READONLY:
            return "it is read-only (" + message + ")";
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM: {
            const int sysErrno = db ? sqlite3_system_errno(db) : 0;
            if (sysErrno != 0) return message + ": " + std::strerror(sysErrno);
            return message;
        }
        default:
            return message;
    }
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int Prepare(sqlite3* db, const char* sql, StmtPtr& out, unsigned flags = 0) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &stmt, nullptr);
    out.reset(stmt);
    return rc;
}

// Runs `sql` and returns the first column of its first row in `out` (empty when no row).
int QueryText(sqlite3* db, const char* sql, std::string& out) {
    StmtPtr stmt;
    int rc = Prepare(db, sql, stmt);
    if (rc != SQLITE_OK) return rc;
    out.clear();
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        if (const auto* text = sqlite3_column_text(stmt.get(), 0))
            out.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt.get(), 0));
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string ColumnString(sqlite3_stmt* stmt, int column) {
    const auto* text = sqlite3_column_text(stmt, column);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column));
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Checks that an existing `prefs` is the table this store expects. Returns an SQLite code;
// on SQLITE_OK, `exists` tells whether the table is there and `problem` is empty when its
// shape is right.
int InspectSchema(sqlite3* db, bool& exists, std::string& problem) {
    exists = false;
    problem.clear();
    std::string kind;
    int rc =
        QueryText(db, "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE", kind);
    if (rc != SQLITE_OK || kind.empty()) return rc;
    exists = true;
    if (kind != "table") {
        problem = "wrong schema: prefs is a " + kind + ", not a table";
        return SQLITE_OK;
    }
    StmtPtr info;
    rc = Prepare(db, "PRAGMA table_info(prefs)", info);
    if (rc != SQLITE_OK) return rc;
    std::set<std::string> columns;
    std::string listed;
    std::string primaryKey;
    int primaryKeyColumns = 0;
    while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
        const std::string name = Lower(ColumnString(info.get(), 1));
        columns.insert(name);
        listed += (listed.empty() ? "" : ", ") + name;
        if (sqlite3_column_int(info.get(), 5) != 0) {
            ++primaryKeyColumns;
            primaryKey = name;
        }
    }
    if (rc != SQLITE_DONE) return rc;
    const std::set<std::string> expected{"key", "type", "value"};
    if (columns != expected || primaryKeyColumns != 1 || primaryKey != "key") {
        problem = "wrong schema: table prefs has columns (" + listed +
                  "), expected (key, type, value) with key as the primary key";
    }
    return SQLITE_OK;
}

const char* StorageClassName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "a blob";
        default:
            return "null";
    }
}

// NaN has no SQLite REAL form (SQLite stores NULL for it), so a NaN float is kept as its
// 4 bytes, little-endian. Every other float is a REAL, which holds it exactly.
std::uint32_t LoadLittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads one row into `value`. Returns false (with `why`) for a row this store cannot use;
// such rows are left in the file, their values copied to a backup key (see the open).
bool ReadRow(sqlite3_stmt* stmt, PrefValue& value, std::string& why) {
    const std::string typeName = ColumnString(stmt, 1);
    const auto type =
        sqlite3_column_type(stmt, 1) == SQLITE_NULL ? std::nullopt : ParsePrefType(typeName);
    if (!type) {
        why = sqlite3_column_type(stmt, 1) == SQLITE_NULL ? "it has no type"
                                                          : "unknown type '" + typeName + "'";
        return false;
    }
    value = PrefValue{};
    value.type = *type;
    const int storage = sqlite3_column_type(stmt, 2);
    switch (*type) {
        case PrefType::String:
            if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, 2));
                value.s.assign(bytes ? bytes : "", sqlite3_column_bytes(stmt, 2));
                return true;
            }
            break;
        case PrefType::Int:
            if (storage == SQLITE_INTEGER) {
                value.i = sqlite3_column_int64(stmt, 2);
                return true;
            }
            break;
        case PrefType::Float:
            if (storage == SQLITE_FLOAT) {
                value.f = sqlite3_column_double(stmt, 2);
                return true;
            }
            if (storage == SQLITE_INTEGER) {
                value.f = static_cast<double>(sqlite3_column_int64(stmt, 2));
                return true;
            }
            if (storage == SQLITE_BLOB && sqlite3_column_bytes(stmt, 2) == 4) {
                const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 2));
                value.f = FloatToPrefDouble(std::bit_cast<float>(LoadLittleEndian32(bytes)));
                return true;
            }
            break;
    }
    why = std::string(PrefTypeName(*type)) + " value stored as " + StorageClassName(storage);
    return false;
}

// A value column as the text a backup keeps: text and blobs byte for byte, numbers as SQLite
// writes them.
std::string ColumnValueText(sqlite3_stmt* stmt, int column, int storage) {
    if (storage == SQLITE_TEXT || storage == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return std::string(bytes ? bytes : "", sqlite3_column_bytes(stmt, column));
    }
    return ColumnString(stmt, column);
}

// Journal pages after which a copy back into the file is due (SQLite's own default), and
// after which the save itself copies, as SQLite would: saves in a tight loop can outrun the
// thread, and the journal must not grow without bound.
constexpr int kCheckpointPages = 1000;
constexpr int kInlineCheckpointPages = 10000;

// Copies the journal back into the database file on its own connection and thread. A copy
// that runs beside a save never blocks it; a crash during one loses nothing, as the
// journal stays until it has been copied whole.
class Checkpointer {
public:
    // Null when the second connection cannot be opened: SQLite then checkpoints on commit.
    static std::unique_ptr<Checkpointer> Start(const std::string& fileName) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(fileName.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        DbPtr db(raw);
        // Reading the mode opens the journal; a connection that has not would copy nothing.
        std::string mode;
        if (rc != SQLITE_OK || Exec(db.get(), "PRAGMA synchronous=FULL") != SQLITE_OK ||
            QueryText(db.get(), "PRAGMA journal_mode", mode) != SQLITE_OK || Lower(mode) != "wal")
            return nullptr;
        return std::unique_ptr<Checkpointer>(new Checkpointer(std::move(db)));
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // Takes over from SQLite's checkpoint on commit for `db`.
    void Watch(sqlite3* db) { sqlite3_wal_hook(db, &Checkpointer::Committed, this); }

private:
    explicit Checkpointer(DbPtr db) : db_(std::move(db)), thread_([this] { Run(); }) {}

    static int Committed(void* self, sqlite3* db, const char*, int pages) {
        if (pages >= kInlineCheckpointPages) {
            // Busy while the thread copies; the next save tries again.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= kCheckpointPages) {
            auto* c = static_cast<Checkpointer*>(self);
            {
                std::lock_guard lock(c->mutex_);
                c->due_ = true;
            }
            c->wake_.notify_one();
        }
        return SQLITE_OK;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return due_ || stop_; });
            if (stop_) return;
            due_ = false;
            lock.unlock();
            // Passive: copies what no reader still needs and never waits for a lock. What
            // it leaves is copied the next time.
            sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
            lock.lock();
        }
    }

    DbPtr db_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false, stop_ = false;
    std::thread thread_;  // last: starts once the rest is built
};

class SqliteSettingsStore final : public ISettingsStore {
public:
    SqliteSettingsStore(std::string path, std::chrono::milliseconds busyTimeout, DbPtr db,
                        StmtPtr upsert, StmtPtr remove, StmtPtr removeAll, PrefTable table,
                        std::unique_ptr<Checkpointer> checkpointer)
        : path_(std::move(path)),
          busyTimeout_(busyTimeout),
          db_(std::move(db)),
          upsert_(std::move(upsert)),
          delete_(std::move(remove)),
          deleteAll_(std::move(removeAll)),
          table_(std::move(table)),
          checkpointer_(std::move(checkpointer)) {
        if (checkpointer_) checkpointer_->Watch(db_.get());
    }

    bool HasKey(const std::string& key) const override { return table_.Has(key); }
    std::string GetString(const std::string& key, const std::string& def) const override {
        return table_.GetString(key, def);
    }
    int GetInt(const std::string& key, int def) const override { return table_.GetInt(key, def); }
    float GetFloat(const std::string& key, float def) const override {
        return table_.GetFloat(key, def);
    }
    std::optional<PrefValue> Get(const std::string& key) const override { return table_.Get(key); }
    std::vector<std::string> Keys() const override { return table_.Keys(); }

    void SetString(const std::string& key, const std::string& value) override {
        Put(key, PrefTable::String(value));
    }
    void SetInt(const std::string& key, int value) override { Put(key, PrefTable::Int(value)); }
    void SetFloat(const std::string& key, float value) override {
        Put(key, PrefTable::Float(value));
    }

    void DeleteKey(const std::string& key) override {
        sqlite3_stmt* stmt = delete_.get();
        const int rc = BindText(stmt, 1, key);
        if (Finish(stmt, rc, "delete key '" + key + "'")) table_.Erase(key);
    }

    void DeleteAll() override {
        if (Finish(deleteAll_.get(), SQLITE_OK, "delete all keys")) table_.Clear();
    }

private:
    static int BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
        return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }

    void Put(const std::string& key, PrefValue value) {
        sqlite3_stmt* stmt = upsert_.get();
        int rc = BindText(stmt, 1, key);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(stmt, 2, PrefTypeName(value.type), -1, SQLITE_STATIC);
        if (rc == SQLITE_OK) {
            switch (value.type) {
                case PrefType::String:
                    rc = BindText(stmt, 3, value.s);
                    break;
                case PrefType::Int:
                    rc = sqlite3_bind_int64(stmt, 3, value.i);
                    break;
                case PrefType::Float:
                    rc = BindFloat(stmt, 3, PrefDoubleToFloat(value.f));
                    break;
            }
        }
        if (Finish(stmt, rc, "save key '" + key + "'")) table_.Put(key, std::move(value));
    }

    static int BindFloat(sqlite3_stmt* stmt, int index, float value) {
        if (!std::isnan(value)) return sqlite3_bind_double(stmt, index, value);
        const auto bits = std::bit_cast<std::uint32_t>(value);
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
            static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
        return sqlite3_bind_blob(stmt, index, bytes, 4, SQLITE_TRANSIENT);
    }

    // Steps a bound statement (unless binding already failed, `rc`), resets it, and logs a
    // failure. The statement runs in autocommit, so on success it is on disk.
    bool Finish(sqlite3_stmt* stmt, int rc, const std::string& what) {
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        const std::string reason =
            rc == SQLITE_OK ? std::string() : Reason(db_.get(), rc, busyTimeout_);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc == SQLITE_OK) return true;
        if (!sqlite3_get_autocommit(db_.get())) Exec(db_.get(), "ROLLBACK");
        Log::Error(fmt::format("settings store '{}': could not {}: {}", path_, what, reason));
        return false;
    }

    std::string path_;
    std::chrono::milliseconds busyTimeout_;
    DbPtr db_;  // declared first among the handles: closed after the statements
    StmtPtr upsert_;
    StmtPtr delete_;
    StmtPtr deleteAll_;
    PrefTable table_;
    std::unique_ptr<Checkpointer> checkpointer_;  // stopped before the connection closes
};

}  // namespace

std::unique_ptr<ISettingsStore> OpenSqliteSettingsStore(const std::string& path,
                                                        std::string& error) {
    return OpenSqliteSettingsStore(path, error, kStoreBusyTimeout);
}

std::unique_ptr<ISettingsStore> OpenSqliteSettingsStore(const std::string& path, std::string& error,
                                                        std::chrono::milliseconds busyTimeout) {
    auto fail = [&](const std::string& reason) {
        error = fmt::format("cannot open settings store '{}': {}", path, reason);
        return nullptr;
    };
    if (path.empty()) return fail("no file name");

    // Checks SQLite would not make, or would make only after writing.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return fail("it is a directory");
        if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
        if (info.st_size > 0 && info.st_size < kMinPageSize) {
            return fail(fmt::format(
                "it is not a database (only {} byte{} long); the file was left unchanged",
                static_cast<long long>(info.st_size), info.st_size == 1 ? "" : "s"));
        }
    } else if (errno != ENOENT) {
        return fail(std::strerror(errno));
    }

    // This SQLite reads names starting with "file:" as URIs; a relative path must not.
    const std::string fileName = path.rfind("file:", 0) == 0 ? "./" + path : path;
    sqlite3* rawDb = nullptr;
    int rc = sqlite3_open_v2(fileName.c_str(), &rawDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    DbPtr db(rawDb);
    if (rc != SQLITE_OK) return fail(Reason(db.get(), rc, busyTimeout));
    sqlite3* h = db.get();
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, static_cast<int>(busyTimeout.count()));
    if (sqlite3_db_readonly(h, "main") == 1) return fail("it is read-only");

    // Read-only checks before anything writes: a damaged file stays exactly as it is.
    std::string check;
    rc = QueryText(h, "PRAGMA quick_check(1)", check);
    if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));
    if (check != "ok") {
        return fail("it is damaged (integrity check: " + check + "); the file was left unchanged");
    }
    bool exists = false;
    std::string problem;
    rc = InspectSchema(h, exists, problem);
    if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));
    if (!problem.empty()) return fail(problem + "; the file was left unchanged");

    std::string mode;
    rc = QueryText(h, "PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));
    if (Lower(mode) != "wal") {
        Log::Warning(
            fmt::format("settings store '{}': WAL journal unavailable, using {}", path, mode));
    }
    rc = Exec(h, "PRAGMA synchronous=FULL");
    if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));

    // Take the write lock to create the table and read every row in one snapshot; a store
    // another program is writing is reported as locked rather than opened read-only.
    rc = Exec(h, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));
    auto abort = [&](const std::string& reason) {
        Exec(h, "ROLLBACK");
        return fail(reason);
    };
    rc = Exec(h, kCreateTable);
    if (rc != SQLITE_OK) return abort(Reason(h, rc, busyTimeout));
    rc = InspectSchema(h, exists, problem);
    if (rc != SQLITE_OK) return abort(Reason(h, rc, busyTimeout));
    if (!problem.empty()) return abort(problem);

    PrefTable table;
    // Rows the game cannot use but that hold something; the next save of their key would
    // replace them, so their values are copied to backup keys first.
    struct Unusable {
        std::string key, text, why;
    };
    std::vector<Unusable> unusable;
    std::set<std::string> keys;
    {
        StmtPtr select;
        rc = Prepare(h, kSelectAll, select);
        if (rc != SQLITE_OK) return abort(Reason(h, rc, busyTimeout));
        while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
            const std::string key = ColumnString(select.get(), 0);
            PrefValue value;
            std::string why;
            if (sqlite3_column_type(select.get(), 0) == SQLITE_NULL) {
                Log::Warning(
                    fmt::format("settings store '{}': ignoring a row without a key", path));
                continue;
            }
            keys.insert(key);
            const int storage = sqlite3_column_type(select.get(), 2);
            if (ReadRow(select.get(), value, why)) {
                table.Put(key, std::move(value));
            } else if (storage == SQLITE_NULL) {
                Log::Warning(
                    fmt::format("settings store '{}': ignoring key '{}': {}", path, key, why));
            } else {
                unusable.push_back({key, ColumnValueText(select.get(), 2, storage), why});
            }
        }
        if (rc != SQLITE_DONE) return abort(Reason(h, rc, busyTimeout));
    }
    if (!unusable.empty()) {
        StmtPtr keep;
        rc = Prepare(h, kUpsert, keep);
        if (rc != SQLITE_OK) return abort(Reason(h, rc, busyTimeout));
        for (const Unusable& row : unusable) {
            const std::string backup = BackupKeyFor(row.key, [&](const std::string& candidate) {
                const PrefValue* held = table.Find(candidate);
                return !keys.count(candidate) ||
                       (held && held->type == PrefType::String && held->s == row.text);
            });
            sqlite3_bind_text64(keep.get(), 1, backup.data(), backup.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            sqlite3_bind_text(keep.get(), 2, "string", -1, SQLITE_STATIC);
            sqlite3_bind_text64(keep.get(), 3, row.text.data(), row.text.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
            rc = sqlite3_step(keep.get());
            sqlite3_reset(keep.get());
            sqlite3_clear_bindings(keep.get());
            if (rc != SQLITE_DONE) return abort(Reason(h, rc, busyTimeout));
            keys.insert(backup);
            table.Put(backup, PrefTable::String(row.text));
            Log::Error(fmt::format(
                "settings store '{}': cannot use key '{}': {}; its value is kept under '{}'", path,
                row.key, row.why, backup));
        }
    }
    rc = Exec(h, "COMMIT");
    if (rc != SQLITE_OK) return abort(Reason(h, rc, busyTimeout));

    StmtPtr upsert, remove, removeAll;
    for (auto [sql, stmt] : {std::pair{kUpsert, &upsert}, std::pair{kDelete, &remove},
                             std::pair{kDeleteAll, &removeAll}}) {
        rc = Prepare(h, sql, *stmt, SQLITE_PREPARE_PERSISTENT);
        if (rc != SQLITE_OK) return fail(Reason(h, rc, busyTimeout));
    }
    std::unique_ptr<Checkpointer> checkpointer;
    if (Lower(mode) == "wal") checkpointer = Checkpointer::Start(fileName);
    return std::make_unique<SqliteSettingsStore>(
        path, busyTimeout, std::move(db), std::move(upsert), std::move(remove),
        std::move(removeAll), std::move(table), std::move(checkpointer));
}
