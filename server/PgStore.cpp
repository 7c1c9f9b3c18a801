// PostgreSQL storage: the same rows as the SQLite store, for deployments where
// many service processes share one database.
#include <pqxx/pqxx>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Store.h"

namespace vcs {
namespace {

// The whole script runs at every start, so each statement has to be harmless when its object is
// already there; a column added to a CREATE TABLE here does not reach a table that exists. A NULL
// save_data means the account has no save. Units differ by column: expires_at holds epoch seconds,
// last_poll_ms milliseconds, and set_at the microseconds handed to submitScore. A device code with
// state 0 is still undecided.
const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id BIGSERIAL PRIMARY KEY, social_id TEXT NOT NULL UNIQUE, username TEXT NOT NULL,
  device TEXT NOT NULL, app_version TEXT NOT NULL, save_data TEXT, save_device_id TEXT,
  created_at BIGINT NOT NULL DEFAULT extract(epoch FROM now())::BIGINT);
CREATE TABLE IF NOT EXISTS scores(
  world TEXT NOT NULL, account_id BIGINT NOT NULL, fastest DOUBLE PRECISION NOT NULL,
  set_at BIGINT NOT NULL, PRIMARY KEY(account_id, world) INCLUDE (fastest, set_at));
CREATE INDEX IF NOT EXISTS scores_top ON scores(world, fastest, set_at);
CREATE TABLE IF NOT EXISTS provider_users(
  id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL UNIQUE, salt TEXT NOT NULL, hash TEXT NOT NULL,
  iterations INTEGER NOT NULL, picture BYTEA, picture_type TEXT);
CREATE TABLE IF NOT EXISTS friends(a BIGINT NOT NULL, b BIGINT NOT NULL, PRIMARY KEY(a, b));
CREATE TABLE IF NOT EXISTS device_codes(
  code_hash TEXT PRIMARY KEY, user_code TEXT NOT NULL UNIQUE, client_id TEXT NOT NULL,
  expires_at BIGINT NOT NULL, last_poll_ms BIGINT NOT NULL, state INTEGER NOT NULL,
  user_id BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS failed_logins(key TEXT NOT NULL, at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS failed_logins_key ON failed_logins(key, at);
CREATE TABLE IF NOT EXISTS app_requests(
  id BIGSERIAL PRIMARY KEY, from_user BIGINT NOT NULL, message TEXT NOT NULL, title TEXT NOT NULL,
  filters TEXT NOT NULL, data TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS app_requests_from ON app_requests(from_user);
)sql";

// codeOf reads these columns by position, so the two must change together. The trailing space lets
// a caller append its WHERE clause directly.
const char* kSelectCode =
    "SELECT code_hash, user_code, client_id, expires_at, last_poll_ms, state, user_id "
    "FROM device_codes ";

// An array literal of texts, each element quoted so commas and braces stay inside it.
std::string textArray(const std::vector<std::string>& items) {
    // Inside the quotes, a double quote or a backslash needs a backslash before it. The items a,b
    // and c"d become {"a,b","c\"d"}, which PostgreSQL reads back as two elements; no items give
    // {}.
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The ids 3 and 7 become {3,7}; digits and a minus sign need no quoting. An empty list becomes {},
// and "= ANY" of that matches no row.
std::string intArray(const std::vector<int64_t>& items) {
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + std::to_string(items[i]);
    return out + "}";
}

// NULL and the empty string both come back empty, so a caller that must tell them apart asks
// is_null first, as login does for hasSave. Reading up to the first zero byte is enough for TEXT,
// which cannot hold one; the BYTEA picture goes through binarystring instead.
std::string textOf(const pqxx::field& f) {
    return f.is_null() ? std::string() : f.c_str();
}

// PostgreSQL prints a double as its shortest exact text, so from_chars reads
// back the stored number; pqxx's own reader builds a stream per field, some
// 80 us for a list of 500.
double doubleOf(const pqxx::field& f) {
    double out = 0;
    auto [end, ec] = std::from_chars(f.c_str(), f.c_str() + f.size(), out);
    // Both tests are needed. The error code catches a field that does not begin with a number,
    // including NULL, whose text is empty; the end pointer catches leftovers, as in "1.5x", where
    // parsing succeeds but stops one character short.
    if (ec != std::errc() || end != f.c_str() + f.size())
        throw std::runtime_error(std::string("not a number from the database: ") + f.c_str());
    return out;
}

// Reads by position: id, name, salt, hash, iterations. Each query that feeds it must select five
// columns in that order, which is why friendsOf fills the last three with constants.
ProviderUser userOf(const pqxx::row& r) {
    return {r[0].as<int64_t>(), textOf(r[1]), textOf(r[2]), textOf(r[3]), r[4].as<int>()};
}

// Follows the column order of kSelectCode. The state is stored as the enum's integer value, so
// renumbering DeviceCodeState would change the meaning of rows already stored.
DeviceCode codeOf(const pqxx::row& r) {
    return {textOf(r[0]),       textOf(r[1]),       textOf(r[2]),
            r[3].as<int64_t>(), r[4].as<int64_t>(), static_cast<DeviceCodeState>(r[5].as<int>()),
            r[6].as<int64_t>()};
}

// Each call borrows one connection for its duration and hands it back afterwards, so worker
// threads do not share a connection at the same moment. Calls go through run() when each statement
// may commit on its own, and through tx() when several must succeed or fail together.
class PgStore final : public Store {
public:
    // Uses a plain connection of its own rather than connect(), because connect() prepares
    // statements against tables that a new database does not have yet. A failure here throws, so
    // no store exists without its schema.
    explicit PgStore(std::string url) : url_(std::move(url)) {
        pqxx::connection c(url_);
        pqxx::work w(c);
        // Processes starting together would race on CREATE TABLE IF NOT EXISTS.
        w.exec("SELECT pg_advisory_xact_lock(5170331)");
        // The advisory lock belongs to the transaction and is released at the commit below, so a
        // process that waited for it finds the tables already made.
        w.exec(kSchema);
        // The scores key leads with the account: a friends' list probes it once
        // per id, and comparing a number first costs a fifth less than the world's
        // text. A database made with the world first is rebuilt once.
        auto lead = w.exec(
            "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid=i.indrelid"
            " AND a.attnum=i.indkey[0] WHERE i.indrelid='scores'::regclass AND i.indisprimary");
        // lead holds the name of the first column of the primary key. A table made by the schema
        // above reports account_id and skips the rebuild, and so does a rebuilt one at the next
        // start. The drop and the add share this transaction, so a failure leaves the old key in
        // place.
        if (!lead.empty() && textOf(lead[0][0]) == "world") {
            std::fprintf(stderr, "vialcaster-server: rebuilding the scores key, once...\n");
            w.exec(
                "ALTER TABLE scores DROP CONSTRAINT scores_pkey,"
                " ADD PRIMARY KEY (account_id, world) INCLUDE (fastest, set_at)");
        }
        w.commit();
    }

    // Returns the account as it stood before this login. If a login brings the first save, the
    // save is stored but hasSave is still false in the answer.
    AccountState login(const LoginInput& in) override {
        // One statement each way; the second pass covers a first login of the
        // same account racing in through another process.
        for (int pass = 0; pass < 2; ++pass) {
            auto r = run([&](pqxx::transaction_base& w) {
                return w.exec_prepared("login_existing", in.socialId, in.username, in.device,
                                       in.appVersion, in.saveData, in.deviceId);
            });
            // A row means the account exists, whether or not anything was updated, because the
            // statement selects from the old row and not from the update.
            if (!r.empty())
                return {r[0][0].as<int64_t>(), in.socialId, !r[0][1].is_null(), textOf(r[0][1]),
                        textOf(r[0][2])};
            // No row came back, so the account is unknown. The insert yields no row either if
            // another process made the same account in the meantime; the loop then goes round and
            // finds that account with the first statement.
            r = run([&](pqxx::transaction_base& w) {
                return w.exec_prepared("login_new", in.socialId, in.username, in.device,
                                       in.appVersion, in.saveData,
                                       in.saveData.empty() ? std::string() : in.deviceId);
            });
            if (!r.empty()) return {r[0][0].as<int64_t>(), in.socialId, false, "", ""};
        }
        // Reached only when both passes found no account and yet could not insert one, for example
        // if the row were deleted between the two statements.
        throw std::runtime_error("the account of a login could neither be found nor made");
    }

    // An unknown id gives nullopt; a known account without a save gives a state with hasSave false
    // and empty texts.
    std::optional<AccountState> account(int64_t id) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<AccountState> {
            auto r = w.exec_prepared("account", id);
            if (r.empty()) return std::nullopt;
            return AccountState{id, textOf(r[0][0]), !r[0][1].is_null(), textOf(r[0][1]),
                                textOf(r[0][2])};
        });
    }

    bool writeSave(int64_t accountId, const std::string& socialId, const std::string& saveData,
                   const std::string& deviceId) override {
        // A save upload does not wait for the log flush: the device keeps its
        // record and sends it whole again at its next save, so a database crash
        // can cost at most the last moments of uploads (as SQLite's NORMAL does),
        // never a damaged row. Everything else commits durably.
        return tx([&](pqxx::transaction_base& w) {
            // SET LOCAL lasts until the transaction ends, so this needs tx() rather than run(),
            // and the connection goes back to the pool with its normal setting.
            w.exec("SET LOCAL synchronous_commit TO OFF");
            // The id and the social id must both match the same row. If they do not, nothing is
            // written and the caller gets false.
            return w.exec_prepared("write_save", saveData, deviceId, accountId, socialId)
                       .affected_rows() == 1;
        });
    }

    std::vector<int64_t> accountIds(const std::vector<std::string>& socialIds) override {
        if (socialIds.empty()) return {};
        return run([&](pqxx::transaction_base& w) {
            // The answer has one entry per input, in input order, with 0 for an unknown social id.
            // If only the second of three is known, as account 8, the result is 0, 8, 0. WITH
            // ORDINALITY numbers the inputs so that the sort can restore their order after the
            // join.
            auto r = w.exec_params(
                "SELECT coalesce(a.id, 0) FROM unnest($1::text[]) WITH ORDINALITY s(sid, ord)"
                " LEFT JOIN accounts a ON a.social_id=s.sid ORDER BY s.ord",
                textArray(socialIds));
            std::vector<int64_t> out;
            for (const auto& row : r)
                out.push_back(row[0].as<int64_t>());
            return out;
        });
    }

    double submitScore(int64_t accountId, const std::string& world, double seconds,
                       int64_t nowUs) override {
        return run([&](pqxx::transaction_base& w) {
            auto r = w.exec_prepared("submit_score", world, accountId, seconds, nowUs);
            // The result can be empty when another process stores this account's first score while
            // the statement runs: the conflict check meets that row, but the outer SELECT still
            // reads the older snapshot. The submitted time is returned in that case.
            return r.empty() ? seconds : r[0][0].as<double>();
        });
    }

    std::vector<Score> scores(const std::vector<int64_t>& ids, const std::string& world) override {
        return run([&](pqxx::transaction_base& w) {
            // The ids travel as one array parameter, so a single prepared statement serves a list
            // of any length. An id without a score in this world has no row, so the result can be
            // shorter than the input and is ordered by time, not by id.
            auto r = w.exec_prepared("scores", world, intArray(ids));
            std::vector<Score> out;
            out.reserve(r.size());
            for (const auto& row : r)
                out.push_back({row[0].as<int64_t>(), doubleOf(row[1])});
            return out;
        });
    }

    std::vector<TopScore> topScores(const std::string& world, int limit) override {
        return run([&](pqxx::transaction_base& w) {
            // Equal times are ordered by set_at, so whoever reached the time first ranks higher.
            // The inner join leaves out a score whose account row is gone.
            auto r = w.exec_params(
                "SELECT s.account_id, s.fastest, a.username, a.social_id FROM scores s"
                " JOIN accounts a ON a.id=s.account_id WHERE s.world=$1"
                " ORDER BY s.fastest, s.set_at LIMIT $2",
                world, limit);
            std::vector<TopScore> out;
            for (const auto& row : r)
                out.push_back(
                    {row[0].as<int64_t>(), row[1].as<double>(), textOf(row[2]), textOf(row[3])});
            return out;
        });
    }

    std::optional<int64_t> createProviderUser(const std::string& name, const std::string& salt,
                                              const std::string& hash, int iterations) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<int64_t> {
            // The UNIQUE name decides between two sign-ups racing for it: the loser's insert does
            // nothing and returns no row, which becomes nullopt.
            auto r = w.exec_params(
                "INSERT INTO provider_users(name, salt, hash, iterations) VALUES($1,$2,$3,$4)"
                " ON CONFLICT (name) DO NOTHING RETURNING id",
                name, salt, hash, iterations);
            if (r.empty()) return std::nullopt;
            return r[0][0].as<int64_t>();
        });
    }

    std::optional<ProviderUser> providerUserByName(const std::string& name) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<ProviderUser> {
            auto r = w.exec_params(
                "SELECT id, name, salt, hash, iterations FROM provider_users WHERE name=$1", name);
            if (r.empty()) return std::nullopt;
            return userOf(r[0]);
        });
    }

    std::optional<ProviderUser> providerUser(int64_t id) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<ProviderUser> {
            auto r = w.exec_prepared("provider_user", id);
            if (r.empty()) return std::nullopt;
            return userOf(r[0]);
        });
    }

    void befriend(int64_t a, int64_t b) override {
        run([&](pqxx::transaction_base& w) {
            // Friendship is stored as two rows, one in each direction, so friendsOf can search on
            // column a alone. Both go in with one statement, so neither is stored without the
            // other, and repeating the call changes nothing.
            return w.exec_params(
                "INSERT INTO friends(a, b) VALUES($1,$2),($2,$1) ON CONFLICT DO NOTHING", a, b);
        });
    }

    std::vector<ProviderUser> friendsOf(int64_t id) override {
        return run([&](pqxx::transaction_base& w) {
            // The salt and hash are selected as empty strings and the iterations as 0, so a friend
            // list carries no password data. These records must not be used to check a login.
            auto r = w.exec_params(
                "SELECT u.id, u.name, '', '', 0 FROM friends f JOIN provider_users u ON u.id=f.b"
                " WHERE f.a=$1 ORDER BY u.id",
                id);
            std::vector<ProviderUser> out;
            for (const auto& row : r)
                out.push_back(userOf(row));
            return out;
        });
    }

    void createDeviceCode(const DeviceCode& d) override {
        run([&](pqxx::transaction_base& w) {
            // Both code_hash and user_code are unique, so a collision with a stored code makes the
            // insert throw rather than replace that code.
            return w.exec_params(
                "INSERT INTO device_codes(code_hash, user_code, client_id, expires_at,"
                " last_poll_ms, state, user_id) VALUES($1,$2,$3,$4,$5,$6,$7)",
                d.deviceCodeHash, d.userCode, d.clientId, d.expiresAt, d.lastPollMs,
                static_cast<int>(d.state), d.userId);
        });
    }

    std::optional<DeviceCode> deviceCodeByUserCode(const std::string& userCode) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<DeviceCode> {
            auto r = w.exec_params(std::string(kSelectCode) + "WHERE user_code=$1", userCode);
            if (r.empty()) return std::nullopt;
            return codeOf(r[0]);
        });
    }

    std::optional<DeviceCode> pollDeviceCode(const std::string& hash, int64_t nowMs) override {
        return tx([&](pqxx::transaction_base& w) -> std::optional<DeviceCode> {
            // FOR UPDATE locks the row until the commit, so two polls with the same code run one
            // after the other and the second sees the time written by the first.
            auto r =
                w.exec_params(std::string(kSelectCode) + "WHERE code_hash=$1 FOR UPDATE", hash);
            if (r.empty()) return std::nullopt;
            w.exec_params("UPDATE device_codes SET last_poll_ms=$1 WHERE code_hash=$2", nowMs,
                          hash);
            // r was read before the update, so the caller gets the previous poll time. With 1000
            // stored and a poll at 6000, the result says 1000 and the row now says 6000, which
            // lets the caller work out the gap of 5000 ms.
            return codeOf(r[0]);
        });
    }

    bool decideDeviceCode(const std::string& userCode, DeviceCodeState state, int64_t userId,
                          int64_t now) override {
        return run([&](pqxx::transaction_base& w) {
            // The state=0 condition makes a decision final: of two racing decisions one updates
            // the row and the other matches nothing and returns false. An unknown or expired code
            // also returns false.
            auto r = w.exec_params(
                "UPDATE device_codes SET state=$1, user_id=$2 WHERE user_code=$3 AND state=0 AND "
                "expires_at>$4",
                static_cast<int>(state), userId, userCode, now);
            return r.affected_rows() == 1;
        });
    }

    bool consumeDeviceCode(const std::string& hash) override {
        return run([&](pqxx::transaction_base& w) {
            // The row count tells who got the code. When two callers consume the same one, a
            // single delete removes the row, so one of them sees true.
            bool removed = w.exec_params("DELETE FROM device_codes WHERE code_hash=$1", hash)
                               .affected_rows() == 1;
            // Codes that were never consumed are cleared here, an hour after they expire. The two
            // deletes commit separately because run() opens no transaction around them.
            w.exec(
                "DELETE FROM device_codes WHERE expires_at < extract(epoch FROM now())::BIGINT - "
                "3600");
            return removed;
        });
    }

    int failedLogins(const std::string& key, int64_t since, int64_t now, bool record) override {
        return tx([&](pqxx::transaction_base& w) {
            // Drops this key's entries older than the window before counting, so the table does
            // not keep old failures for a key still in use. With entries at 90, 100 and 130, since
            // at 100 and a new failure recorded at 160, the entry at 90 goes and the count is 3.
            w.exec_params("DELETE FROM failed_logins WHERE key=$1 AND at<$2", key, since);
            if (record) w.exec_params("INSERT INTO failed_logins(key, at) VALUES($1,$2)", key, now);
            auto r = w.exec_params("SELECT count(*) FROM failed_logins WHERE key=$1", key);
            return r[0][0].as<int>();
        });
    }

    void clearFailedLogins(const std::string& key) override {
        run([&](pqxx::transaction_base& w) {
            return w.exec_params("DELETE FROM failed_logins WHERE key=$1", key);
        });
    }

    void setPicture(int64_t userId, const Picture& p) override {
        run([&](pqxx::transaction_base& w) {
            // binarystring carries a length and marks the value as binary, so zero bytes in the
            // picture survive. A plain text parameter would not do for a BYTEA column.
            pqxx::binarystring bytes(p.bytes.data(), p.bytes.size());
            return w.exec_params(
                "UPDATE provider_users SET picture=$1, picture_type=$2 WHERE id=$3", bytes,
                p.contentType, userId);
        });
    }

    std::optional<Picture> picture(int64_t userId) override {
        return run([&](pqxx::transaction_base& w) -> std::optional<Picture> {
            // A user without a picture and an id without a user both give no row, so the caller
            // sees nullopt for either.
            auto r = w.exec_params(
                "SELECT picture_type, picture FROM provider_users WHERE id=$1 AND picture IS NOT "
                "NULL",
                userId);
            if (r.empty()) return std::nullopt;
            // Decodes the BYTEA text form the server sends; c_str() on the field would give the
            // escaped form instead of the picture's bytes.
            pqxx::binarystring bytes(r[0][1]);
            return Picture{textOf(r[0][0]), bytes.str()};
        });
    }

    int64_t recordAppRequest(const AppRequest& a) override {
        return run([&](pqxx::transaction_base& w) {
            auto r = w.exec_params(
                "INSERT INTO app_requests(from_user, message, title, filters, data, created_at)"
                " VALUES($1,$2,$3,$4,$5,$6) RETURNING id",
                a.fromUser, a.message, a.title, a.filters, a.data, a.createdAt);
            return r[0][0].as<int64_t>();
        });
    }

    std::vector<AppRequest> appRequestsFrom(int64_t userId) override {
        return run([&](pqxx::transaction_base& w) {
            // Ids are handed out in rising order, so sorting by id lists the requests roughly as
            // they were recorded.
            auto r = w.exec_params(
                "SELECT id, from_user, message, title, filters, data, created_at FROM app_requests"
                " WHERE from_user=$1 ORDER BY id",
                userId);
            std::vector<AppRequest> out;
            for (const auto& row : r)
                out.push_back({row[0].as<int64_t>(), row[1].as<int64_t>(), textOf(row[2]),
                               textOf(row[3]), textOf(row[4]), textOf(row[5]),
                               row[6].as<int64_t>()});
            return out;
        });
    }

private:
    // Prepared statements live in one server session, so each new connection has to set up all of
    // them before use. A statement added here must name tables the constructor has already
    // created.
    std::unique_ptr<pqxx::connection> connect() {
        auto c = std::make_unique<pqxx::connection>(url_);
        // The hot statements are planned once per connection.
        // The outer SELECT reads the row as it was, before the update beside it.
        // A login that changes nothing writes nothing, so it waits for no flush;
        // the update itself re-reads the newest row, so a first save racing in
        // through another process is never replaced.
        c->prepare("login_existing",
                   "WITH old AS (SELECT id, save_data, save_device_id, username, device,"
                   " app_version FROM accounts WHERE social_id=$1),"
                   " upd AS (UPDATE accounts a SET username=$2, device=$3, app_version=$4,"
                   " save_data=COALESCE(a.save_data, NULLIF($5, '')),"
                   " save_device_id=CASE WHEN a.save_data IS NULL AND $5 <> '' THEN $6"
                   " ELSE a.save_device_id END FROM old WHERE a.id=old.id AND"
                   " ((old.username, old.device, old.app_version) IS DISTINCT FROM ($2, $3, $4)"
                   " OR (old.save_data IS NULL AND $5 <> '')))"
                   " SELECT id, save_data, save_device_id FROM old");
        // NULLIF turns an empty upload into NULL, which is how the rest of the store recognises an
        // account without a save.
        c->prepare("login_new",
                   "INSERT INTO accounts(social_id, username, device, app_version, save_data,"
                   " save_device_id) VALUES($1,$2,$3,$4,NULLIF($5,''),$6)"
                   " ON CONFLICT (social_id) DO NOTHING RETURNING id");
        c->prepare("account",
                   "SELECT social_id, save_data, save_device_id FROM accounts WHERE id=$1");
        c->prepare(
            "write_save",
            "UPDATE accounts SET save_data=$1, save_device_id=$2 WHERE id=$3 AND social_id=$4");
        // One statement: the new time when it is faster, else the stored one
        // (the outer SELECT sees the table as it was before the insert).
        c->prepare("submit_score",
                   "WITH up AS (INSERT INTO scores(world, account_id, fastest, set_at)"
                   " VALUES($1,$2,$3,$4) ON CONFLICT (world, account_id) DO UPDATE SET"
                   " fastest=excluded.fastest, set_at=excluded.set_at"
                   " WHERE excluded.fastest < scores.fastest RETURNING fastest)"
                   " SELECT fastest FROM up UNION ALL SELECT fastest FROM scores"
                   " WHERE world=$1 AND account_id=$2 AND NOT EXISTS (SELECT 1 FROM up)");
        // The order matches that of topScores, so a friends' ranking and the world ranking break
        // ties alike.
        c->prepare("scores",
                   "SELECT account_id, fastest FROM scores WHERE world=$1 AND"
                   " account_id = ANY($2::bigint[]) ORDER BY fastest, set_at");
        c->prepare("provider_user",
                   "SELECT id, name, salt, hash, iterations FROM provider_users WHERE id=$1");
        return c;
    }

    // If body throws, w is destroyed without a commit and its changes are rolled back. The result
    // is kept in a variable across the commit, so body has to return a value, and a caller sees
    // that value only once the commit has succeeded.
    template <class F>
    std::invoke_result_t<F&, pqxx::transaction_base&> tx(F&& body) {
        return withConnection([&](pqxx::connection& c) {
            pqxx::work w(c);
            auto result = body(w);
            w.commit();
            return result;
        });
    }

    template <class F>
    std::invoke_result_t<F&, pqxx::connection&> withConnection(F&& body) {
        std::unique_ptr<pqxx::connection> conn;
        {
            // The lock covers only taking a connection from the list. Connecting is slow and
            // happens after it is released, so a thread opening a connection does not hold up the
            // others.
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                conn = std::move(idle_.back());
                idle_.pop_back();
            }
        }
        if (!conn) conn = connect();
        // Returns the connection on every way out, exceptions included. It must be declared after
        // conn, which it refers to, so that it is destroyed first. By then the transaction object
        // inside body has already closed, so the next borrower gets a connection with no
        // transaction open.
        struct Return {
            PgStore* self;
            std::unique_ptr<pqxx::connection>& conn;
            ~Return() {
                // A broken connection is dropped; the next call opens a fresh one.
                if (conn && conn->is_open()) {
                    std::lock_guard lock(self->mutex_);
                    self->idle_.push_back(std::move(conn));
                }
            }
        } giveBack{this, conn};
        return body(*conn);
    }

    // A single statement needs no BEGIN and COMMIT round trips of its own.
    template <class F>
    std::invoke_result_t<F&, pqxx::transaction_base&> run(F&& body) {
        // With nontransaction each statement commits by itself as soon as it completes. Use tx()
        // for a body whose statements depend on one another.
        return withConnection([&](pqxx::connection& c) {
            pqxx::nontransaction w(c);
            return body(w);
        });
    }

    std::string url_;
    // Guards idle_ and nothing else; it is not held while a query runs.
    std::mutex mutex_;
    // The connections not in use. The one returned last is taken first, and the list sets no
    // limit, so it can grow to as many connections as there were calls running at once.
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

// The constructor connects and creates the schema, so an unreachable database throws here rather
// than at the first request.
std::unique_ptr<Store> openPostgresStore(const std::string& url) {
    return std::make_unique<PgStore>(url);
}

}  // namespace vcs
