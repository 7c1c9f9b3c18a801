// SQLite storage: one file, WAL, a small pool of connections so the service's
// worker threads read at once while SQLite serialises the writes.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Store.h"

namespace vcs {
namespace {

// A macro rather than a constant so that the compiler joins it with the WHERE clause into one
// literal. Conn caches statements by the address of their text, and a string built at run time
// would have no lasting address. readCode relies on the column order.
#define kSelectCode                                                                          \
    "SELECT code_hash, user_code, client_id, expires_at, last_poll_ms, state, user_id FROM " \
    "device_codes"

// Run at each start, so each statement must be harmless when its object exists. An INTEGER PRIMARY
// KEY numbers rows from 1 on, which lets login and accountIds use 0 for "no account". The scores
// table is WITHOUT ROWID, so its rows are stored in the key itself, ordered by world and then
// account.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id INTEGER PRIMARY KEY, social_id TEXT NOT NULL UNIQUE, username TEXT NOT NULL,
  device TEXT NOT NULL, app_version TEXT NOT NULL, save_data TEXT, save_device_id TEXT,
  created_at INTEGER NOT NULL DEFAULT (unixepoch()));
CREATE TABLE IF NOT EXISTS scores(
  world TEXT NOT NULL, account_id INTEGER NOT NULL, fastest REAL NOT NULL, set_at INTEGER NOT NULL,
  PRIMARY KEY(world, account_id)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_top ON scores(world, fastest, set_at);
CREATE TABLE IF NOT EXISTS provider_users(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, salt TEXT NOT NULL, hash TEXT NOT NULL,
  iterations INTEGER NOT NULL, picture BLOB, picture_type TEXT);
CREATE TABLE IF NOT EXISTS friends(a INTEGER NOT NULL, b INTEGER NOT NULL, PRIMARY KEY(a, b))
  WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS device_codes(
  code_hash TEXT PRIMARY KEY, user_code TEXT NOT NULL UNIQUE, client_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL, last_poll_ms INTEGER NOT NULL, state INTEGER NOT NULL,
  user_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS failed_logins(key TEXT NOT NULL, at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS failed_logins_key ON failed_logins(key, at);
CREATE TABLE IF NOT EXISTS app_requests(
  id INTEGER PRIMARY KEY, from_user INTEGER NOT NULL, message TEXT NOT NULL, title TEXT NOT NULL,
  filters TEXT NOT NULL, data TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS app_requests_from ON app_requests(from_user);
)sql";

// Call it before anything else touches db, because sqlite3_errmsg describes the latest call on
// that connection.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error("sqlite: " + what + ": " + sqlite3_errmsg(db));
}

// One SQLite connection with its prepared statements. It is opened without SQLite's own mutex, so
// just one thread may use it at a time; the store ensures this by leasing it out and by giving the
// checkpoint thread a connection of its own.
class Conn {
public:
    explicit Conn(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open usually still leaves a handle that holds the message and must be
            // closed. The destructor does not run when the constructor throws, so it is closed
            // here, after the message has been copied.
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("sqlite: cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        // Records of 10-20 KB fit in fewer overflow pages (takes effect on a new file).
        exec("PRAGMA page_size=16384");
        exec("PRAGMA journal_mode=WAL");
        // Checkpoints run on the store's own thread, not inside a client's write.
        exec("PRAGMA wal_autocheckpoint=0");
        // In WAL mode NORMAL never corrupts the file; a power cut may lose the
        // last moments of writes, which the next save upload replaces anyway.
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    }
    ~Conn() {
        // Statements have to be finalized before the close, which otherwise refuses with a busy
        // error and leaves the connection open.
        for (auto& [sql, st] : cache_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    void exec(const char* sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite and has to be freed, so it is copied before the throw.
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(std::string("sqlite: ") + msg);
        }
    }
    // Returns the cached statement for this text, cleared of its old bindings, or compiles it the
    // first time. Two live queries with the same literal on one connection would share a
    // statement, and the second would reset the first, so end one before starting the next.
    sqlite3_stmt* prepare(const char* sql) {
        auto it = cache_.find(sql);
        if (it != cache_.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) fail(db_, sql);
        cache_.emplace(sql, st);
        return st;
    }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    // Keyed by the pointer, not by the characters. The SQL must therefore be a literal that lives
    // as long as the program; a reused buffer could bring back the wrong statement.
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// A statement bound and stepped in one go; resets on destruction so the
// cached statement can be taken again.
class Query {
public:
    template <class... A>
    Query(Conn& c, const char* sql, const A&... args) : c_(c), st_(c.prepare(sql)) {
        // SQLite numbers parameters from 1, and the comma fold binds from left to right, so three
        // arguments land on 1, 2 and 3 in the order of the question marks.
        int i = 1;
        (bind(i++, args), ...);
    }
    // The reset also ends the read or the automatic commit that a statement not stepped to its end
    // keeps open. A Query must therefore be gone before its connection returns to the pool.
    ~Query() { sqlite3_reset(st_); }
    // Moves to the next row and says whether there is one. The column readers are valid only after
    // it has returned true, and texts are copied out, so they outlive the next step.
    bool row() {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        fail(c_.db(), "step");
    }
    void run() {
        while (row()) {
        }
    }
    int64_t i64(int col) { return sqlite3_column_int64(st_, col); }
    double f64(int col) { return sqlite3_column_double(st_, col); }
    bool isNull(int col) { return sqlite3_column_type(st_, col) == SQLITE_NULL; }
    std::string text(int col) {
        // Reads pointer and length, so zero bytes in a picture do not cut it short. NULL gives an
        // empty string; use isNull where the difference matters.
        auto p = static_cast<const char*>(sqlite3_column_blob(st_, col));
        return p ? std::string(p, sqlite3_column_bytes(st_, col)) : std::string();
    }

private:
    void bind(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
    void bind(int i, int v) { sqlite3_bind_int64(st_, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(st_, i, v); }
    void bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once. That is needed because an argument
        // can be a temporary, such as the device id chosen in login, which is gone before the
        // statement is stepped.
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    Conn& c_;
    sqlite3_stmt* st_;
};

// Calls borrow a connection through take() for reads, takeWriter() for single writes and withTx()
// for a read and a write that belong together. In each method the lease is declared before the
// query, so the statement is reset before the connection is handed back.
class SqliteStore final : public Store {
public:
    explicit SqliteStore(std::string path) : path_(std::move(path)) {
        {
            // This connection creates the schema and closes at the end of the block, so the tables
            // exist before any pooled connection prepares a statement.
            Conn first(path_);
            first.exec(kSchema);
        }
        // Opened here rather than on the thread, so that a failure reaches the caller as an
        // exception. The thread starts last, when all the members it uses have been constructed.
        auto conn = std::make_shared<Conn>(path_);
        checkpointer_ = std::thread([this, conn] { checkpointLoop(*conn); });
    }
    ~SqliteStore() override {
        {
            // The flag is set under the mutex the thread waits with, so the stop cannot slip in
            // between its test and its sleep. The join then makes sure the thread is done before
            // the members go.
            std::lock_guard lock(stopMutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        checkpointer_.join();
    }

    // Returns the account as it was before this login, so a save stored for the first time here is
    // not part of the answer. Lookup and write share one transaction, so two first logins cannot
    // both find the account missing.
    AccountState login(const LoginInput& in) override {
        return withTx([&](Conn& c) {
            AccountState st;
            st.socialId = in.socialId;
            {
                Query q(c, "SELECT id, save_data, save_device_id FROM accounts WHERE social_id=?",
                        in.socialId);
                if (q.row()) {
                    st.id = q.i64(0);
                    st.hasSave = !q.isNull(1);
                    st.saveData = q.text(1);
                    st.saveDeviceId = q.text(2);
                }
            }
            // The uploaded save is kept only when the account has none. With a save already
            // stored, the device's copy is ignored and the stored one goes back in the answer.
            bool keepFirstSave = !st.hasSave && !in.saveData.empty();
            if (st.id == 0) {
                Query q(c,
                        "INSERT INTO accounts(social_id, username, device, app_version, save_data,"
                        " save_device_id) VALUES(?,?,?,?,NULLIF(?,''),?) RETURNING id",
                        in.socialId, in.username, in.device, in.appVersion, in.saveData,
                        keepFirstSave ? in.deviceId : std::string());
                // An INSERT with RETURNING gives its row at the first step, so the id can be read
                // only after it.
                q.row();
                st.id = q.i64(0);
            } else {
                // The save and its device id depend on the same flag, so they change together or
                // not at all.
                Query q(c,
                        "UPDATE accounts SET username=?, device=?, app_version=?,"
                        " save_data=CASE WHEN ? THEN ? ELSE save_data END,"
                        " save_device_id=CASE WHEN ? THEN ? ELSE save_device_id END WHERE id=?",
                        in.username, in.device, in.appVersion, keepFirstSave ? 1 : 0, in.saveData,
                        keepFirstSave ? 1 : 0, in.deviceId, st.id);
                q.run();
            }
            return st;
        });
    }

    std::optional<AccountState> account(int64_t id) override {
        auto c = take();
        Query q(*c, "SELECT social_id, save_data, save_device_id FROM accounts WHERE id=?", id);
        if (!q.row()) return std::nullopt;
        return AccountState{id, q.text(0), !q.isNull(1), q.text(1), q.text(2)};
    }

    bool writeSave(int64_t accountId, const std::string& socialId, const std::string& saveData,
                   const std::string& deviceId) override {
        auto c = takeWriter();
        Query(*c, "UPDATE accounts SET save_data=?, save_device_id=? WHERE id=? AND social_id=?",
              saveData, deviceId, accountId, socialId)
            .run();
        // The count belongs to this connection's latest write, and the lease keeps others off it.
        // It is 0 when the id and the social id do not belong to the same account.
        return sqlite3_changes(c->db()) == 1;
    }

    std::vector<int64_t> accountIds(const std::vector<std::string>& socialIds) override {
        auto c = take();
        std::vector<int64_t> out;
        out.reserve(socialIds.size());
        for (const auto& s : socialIds) {
            // Gives one entry per input in the same order, with 0 for an unknown id, so callers
            // can pair results with inputs by index. The query ends with each turn of the loop,
            // which frees the cached statement for the next.
            Query q(*c, "SELECT id FROM accounts WHERE social_id=?", s);
            out.push_back(q.row() ? q.i64(0) : 0);
        }
        return out;
    }

    double submitScore(int64_t accountId, const std::string& world, double seconds,
                       int64_t nowUs) override {
        auto c = takeWriter();
        // The update happens only for a strictly faster time. With 12.5 stored, 13.0 changes
        // nothing and 12.5 is returned, while 11.0 replaces it. An equal time keeps the old
        // set_at, and with it the earlier place in a tie.
        Query(*c,
              "INSERT INTO scores(world, account_id, fastest, set_at) VALUES(?,?,?,?)"
              " ON CONFLICT(world, account_id) DO UPDATE SET fastest=excluded.fastest,"
              " set_at=excluded.set_at WHERE excluded.fastest < scores.fastest",
              world, accountId, seconds, nowUs)
            .run();
        Query q(*c, "SELECT fastest FROM scores WHERE world=? AND account_id=?", world, accountId);
        return q.row() ? q.f64(0) : seconds;
    }

    std::vector<Score> scores(const std::vector<int64_t>& ids, const std::string& world) override {
        // The ids go in as one JSON text, such as [3,7], so the SQL stays the same literal for any
        // number of ids and its cached statement can be reused. An empty list gives [] and no
        // rows.
        std::string list = "[";
        for (size_t i = 0; i < ids.size(); ++i)
            list += (i ? "," : "") + std::to_string(ids[i]);
        list += "]";
        auto c = take();
        Query q(*c,
                "SELECT account_id, fastest FROM scores WHERE world=? AND account_id IN"
                " (SELECT value FROM json_each(?)) ORDER BY fastest, set_at",
                world, list);
        std::vector<Score> out;
        while (q.row())
            out.push_back({q.i64(0), q.f64(1)});
        return out;
    }

    std::vector<TopScore> topScores(const std::string& world, int limit) override {
        auto c = take();
        // For equal times the earlier set_at comes first. A limit above the number of scores
        // simply returns them all.
        Query q(*c,
                "SELECT s.account_id, s.fastest, a.username, a.social_id FROM scores s"
                " JOIN accounts a ON a.id=s.account_id WHERE s.world=?"
                " ORDER BY s.fastest, s.set_at LIMIT ?",
                world, limit);
        std::vector<TopScore> out;
        while (q.row())
            out.push_back({q.i64(0), q.f64(1), q.text(2), q.text(3)});
        return out;
    }

    std::optional<int64_t> createProviderUser(const std::string& name, const std::string& salt,
                                              const std::string& hash, int iterations) override {
        auto c = takeWriter();
        Query q(*c,
                "INSERT INTO provider_users(name, salt, hash, iterations) VALUES(?,?,?,?)"
                " ON CONFLICT(name) DO NOTHING RETURNING id",
                name, salt, hash, iterations);
        // No row means the name was already taken, since the conflict clause turns the insert into
        // nothing.
        if (!q.row()) return std::nullopt;
        return q.i64(0);
    }

    std::optional<ProviderUser> providerUserByName(const std::string& name) override {
        auto c = take();
        Query q(*c, "SELECT id, name, salt, hash, iterations FROM provider_users WHERE name=?",
                name);
        return readUser(q);
    }

    std::optional<ProviderUser> providerUser(int64_t id) override {
        auto c = take();
        Query q(*c, "SELECT id, name, salt, hash, iterations FROM provider_users WHERE id=?", id);
        return readUser(q);
    }

    void befriend(int64_t a, int64_t b) override {
        // Both directions are written in one transaction, so a friendship is never stored one way
        // only. Pairs already present are ignored.
        withTx([&](Conn& c) {
            Query(c, "INSERT OR IGNORE INTO friends(a, b) VALUES(?,?)", a, b).run();
            Query(c, "INSERT OR IGNORE INTO friends(a, b) VALUES(?,?)", b, a).run();
            // withTx keeps the body's result in a variable, so the body must return something.
            return 0;
        });
    }

    std::vector<ProviderUser> friendsOf(int64_t id) override {
        auto c = take();
        Query q(*c,
                "SELECT u.id, u.name, '', '', 0 FROM friends f JOIN provider_users u ON u.id=f.b"
                " WHERE f.a=? ORDER BY u.id",
                id);
        std::vector<ProviderUser> out;
        // Each call to readUser steps the query by one row, and the empty optional at the end
        // stops the loop. Salt, hash and iterations are blanks from the query, not the user's real
        // values.
        while (auto u = readUser(q))
            out.push_back(*u);
        return out;
    }

    void createDeviceCode(const DeviceCode& d) override {
        auto c = takeWriter();
        Query(*c,
              "INSERT INTO device_codes(code_hash, user_code, client_id, expires_at, last_poll_ms,"
              " state, user_id) VALUES(?,?,?,?,?,?,?)",
              d.deviceCodeHash, d.userCode, d.clientId, d.expiresAt, d.lastPollMs,
              static_cast<int>(d.state), d.userId)
            .run();
    }

    std::optional<DeviceCode> deviceCodeByUserCode(const std::string& userCode) override {
        auto c = take();
        Query q(*c, kSelectCode " WHERE user_code=?", userCode);
        return readCode(q);
    }

    std::optional<DeviceCode> pollDeviceCode(const std::string& hash, int64_t nowMs) override {
        // The read and the update share a write transaction, so polls of the same code take turns.
        // The returned record was read first and carries the previous poll time, not nowMs; an
        // unknown hash gives nullopt and writes nothing.
        return withTx([&](Conn& c) {
            std::optional<DeviceCode> d;
            {
                Query q(c, kSelectCode " WHERE code_hash=?", hash);
                d = readCode(q);
            }
            if (d)
                Query(c, "UPDATE device_codes SET last_poll_ms=? WHERE code_hash=?", nowMs, hash)
                    .run();
            return d;
        });
    }

    bool decideDeviceCode(const std::string& userCode, DeviceCodeState state, int64_t userId,
                          int64_t now) override {
        auto c = takeWriter();
        // Matches only an undecided code that has not expired, so the first decision stands and a
        // later one returns false.
        Query(*c,
              "UPDATE device_codes SET state=?, user_id=? WHERE user_code=? AND state=0 AND "
              "expires_at>?",
              static_cast<int>(state), userId, userCode, now)
            .run();
        return sqlite3_changes(c->db()) == 1;
    }

    bool consumeDeviceCode(const std::string& hash) override {
        auto c = takeWriter();
        Query(*c, "DELETE FROM device_codes WHERE code_hash=?", hash).run();
        // Read before the next statement, which would overwrite the count with its own.
        bool removed = sqlite3_changes(c->db()) == 1;
        // Also clears codes abandoned more than an hour past their expiry, so the table needs no
        // separate clean-up job.
        Query(*c, "DELETE FROM device_codes WHERE expires_at<unixepoch()-3600").run();
        return removed;
    }

    int failedLogins(const std::string& key, int64_t since, int64_t now, bool record) override {
        return withTx([&](Conn& c) {
            // Entries older than since are removed, while one exactly at since still counts. The
            // new failure is added before the count, so the result includes it.
            Query(c, "DELETE FROM failed_logins WHERE key=? AND at<?", key, since).run();
            if (record) Query(c, "INSERT INTO failed_logins(key, at) VALUES(?,?)", key, now).run();
            Query q(c, "SELECT count(*) FROM failed_logins WHERE key=?", key);
            q.row();
            return static_cast<int>(q.i64(0));
        });
    }

    void clearFailedLogins(const std::string& key) override {
        auto c = takeWriter();
        Query(*c, "DELETE FROM failed_logins WHERE key=?", key).run();
    }

    void setPicture(int64_t userId, const Picture& p) override {
        auto c = takeWriter();
        // The picture is bound like a text but with its full length, and picture() reads it back
        // by length as well.
        Query(*c, "UPDATE provider_users SET picture=?, picture_type=? WHERE id=?", p.bytes,
              p.contentType, userId)
            .run();
    }

    std::optional<Picture> picture(int64_t userId) override {
        auto c = take();
        Query q(*c,
                "SELECT picture_type, picture FROM provider_users WHERE id=? AND picture IS NOT "
                "NULL",
                userId);
        if (!q.row()) return std::nullopt;
        return Picture{q.text(0), q.text(1)};
    }

    int64_t recordAppRequest(const AppRequest& r) override {
        auto c = takeWriter();
        Query q(*c,
                "INSERT INTO app_requests(from_user, message, title, filters, data, created_at)"
                " VALUES(?,?,?,?,?,?) RETURNING id",
                r.fromUser, r.message, r.title, r.filters, r.data, r.createdAt);
        q.row();
        return q.i64(0);
    }

    std::vector<AppRequest> appRequestsFrom(int64_t userId) override {
        auto c = take();
        Query q(*c,
                "SELECT id, from_user, message, title, filters, data, created_at FROM app_requests"
                " WHERE from_user=? ORDER BY id",
                userId);
        std::vector<AppRequest> out;
        while (q.row())
            out.push_back(
                {q.i64(0), q.i64(1), q.text(2), q.text(3), q.text(4), q.text(5), q.i64(6)});
        return out;
    }

private:
    // Steps the query once itself, so the caller must not call row() before it. The columns have
    // to be id, name, salt, hash and iterations.
    static std::optional<ProviderUser> readUser(Query& q) {
        if (!q.row()) return std::nullopt;
        return ProviderUser{q.i64(0), q.text(1), q.text(2), q.text(3), static_cast<int>(q.i64(4))};
    }
    static std::optional<DeviceCode> readCode(Query& q) {
        if (!q.row()) return std::nullopt;
        return DeviceCode{q.text(0), q.text(1), q.text(2),
                          q.i64(3),  q.i64(4),  static_cast<DeviceCodeState>(q.i64(5)),
                          q.i64(6)};
    }

    // Holds a connection for one call and puts it back when it goes out of scope. The destructor
    // body runs before the members are destroyed, so a writer's connection is in the pool again
    // before the next writer is let in. It is built straight in the caller's variable and cannot
    // be copied.
    struct Lease {
        SqliteStore* store;
        std::unique_ptr<Conn> conn;
        std::unique_lock<std::mutex> writing;
        Conn& operator*() { return *conn; }
        Conn* operator->() { return conn.get(); }
        ~Lease() {
            std::lock_guard lock(store->mutex_);
            store->idle_.push_back(std::move(conn));
        }
    };
    std::unique_ptr<Conn> idleOrNew() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                auto conn = std::move(idle_.back());
                idle_.pop_back();
                return conn;
            }
        }
        return std::make_unique<Conn>(path_);
    }
    Lease take() { return Lease{this, idleOrNew(), {}}; }
    // SQLite lets one writer in at a time and makes the others sleep and retry;
    // queueing our own writers here keeps that wait short and fair.
    Lease takeWriter() {
        // Waits for its turn before taking a connection, so queued writers do not hold connections
        // while they wait.
        std::unique_lock writing(writeMutex_);
        return Lease{this, idleOrNew(), std::move(writing)};
    }
    template <class F>
    std::invoke_result_t<F&, Conn&> withTx(F&& body) {
        auto c = take();
        // IMMEDIATE takes the write lock before the first read. A plain BEGIN would ask for it at
        // the first write, which fails if another connection has written since the read. It stands
        // outside the try because there is nothing to roll back if it fails.
        c->exec("BEGIN IMMEDIATE");
        try {
            auto result = body(*c);
            c->exec("COMMIT");
            return result;
        } catch (...) {
            // Called directly rather than through exec, so that a failing rollback does not throw
            // and replace the original error.
            sqlite3_exec(c->db(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // A passive checkpoint copies what it can without blocking writers; a
    // truncating one now and then keeps the log from growing without end.
    void checkpointLoop(Conn& conn) {
        std::unique_lock lock(stopMutex_);
        // The wait gives up the mutex while asleep and returns true once stopping_ is set, which
        // ends the loop without sitting out the half second.
        for (int round = 1;
             !stopped_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; });
             ++round) {
            // With a wait of 500 ms per round, every twentieth round truncates the log, about once
            // in ten seconds. A checkpoint's result is ignored because the next round tries again.
            int mode = round % 20 == 0 ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE;
            sqlite3_wal_checkpoint_v2(conn.db(), nullptr, mode, nullptr, nullptr);
        }
        sqlite3_wal_checkpoint_v2(conn.db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

    std::string path_;
    std::thread checkpointer_;
    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    // mutex_ guards idle_ for a moment at a time, while writeMutex_ is held for the whole of a
    // single write. A writer takes mutex_ while holding writeMutex_, so the reverse order could
    // deadlock.
    std::mutex mutex_, writeMutex_;
    std::vector<std::unique_ptr<Conn>> idle_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}

std::unique_ptr<Store> openStore(const std::string& target) {
    // rfind from position 0 tests for a prefix. Any other target is taken as a file path, and
    // SQLite creates the file if it does not exist.
    if (target.rfind("postgresql://", 0) == 0 || target.rfind("postgres://", 0) == 0)
        return openPostgresStore(target);
    return openSqliteStore(target);
}

}  // namespace vcs
