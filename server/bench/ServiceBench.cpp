// Load on vialcaster-server over TLS on loopback: logins and save uploads per
// second with latency percentiles, on SQLite and PostgreSQL, one core and four;
// then the friends' scores query among a million stored scores. Every phase has
// a fixed number of requests, so the run ends by itself.
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <pqxx/pqxx>
#include <random>
#include <set>
#include <thread>

#include "Crypto.h"
#include "Support.h"

using namespace vcs;
using namespace vcs::test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kApi = "/vialcaster/mobile_api/";
const std::string kSocial = "/vialcaster/social/";

// Results of one measured phase: `ms` holds one latency per request, failed ones included, while
// `seconds` is the wall time of the whole phase and so gives the rate.
struct Figures {
    size_t requests = 0, failures = 0;
    double seconds = 0;
    std::vector<double> ms;
    // Picks the sample at index p * size of the sorted order, without a full sort: 1600 samples at
    // p = 0.5 give index 800. The min keeps p = 1 inside the vector, and the copy is needed
    // because nth_element reorders its input.
    double percentile(double p) const {
        if (ms.empty()) return 0;
        std::vector<double> s = ms;
        size_t k = std::min(s.size() - 1, static_cast<size_t>(p * s.size()));
        std::nth_element(s.begin(), s.begin() + k, s.end());
        return s[k];
    }
};

void report(const std::string& what, const Figures& f) {
    std::printf("%-44s %7zu req %8.0f /s   p50 %6.2f ms   p99 %6.2f ms   failed %zu\n",
                what.c_str(), f.requests, f.requests / f.seconds, f.percentile(0.50),
                f.percentile(0.99), f.failures);
    // Shows each result as its phase ends, even when the output goes to a pipe or file.
    std::fflush(stdout);
}

// A realistic record: about 12 KB of JSON.
std::string saveRecord(int client, int n) {
    std::string items;
    for (int i = 0; i < 120; ++i)
        items += std::string(i ? "," : "") + R"({"id":"item_)" + std::to_string(i) +
                 R"(","level":)" + std::to_string(i % 17) + R"(,"icon":{"asset":"icon_)" +
                 std::to_string(i) + R"("}})";
    return R"({"accountLevel":)" + std::to_string(client) + R"(,"goldCoins":)" + std::to_string(n) +
           R"(,"gems":12,"equipment":[)" + items + "]}";
}

// Runs `clients` threads, each with its own connection sending perClient requests one after
// another. `request(http, client, i)` returns the HTTP status; it gets i = -1 once for the
// warm-up, then 0 to perClient - 1. All threads share the one callable, so with more than one
// client it must not change shared state without a lock.
template <class F>
Figures load(int port, const std::string& ca, int clients, int perClient, F request) {
    Figures total;
    // Each thread writes only its own slot, so no lock is needed; the vector must not be resized
    // while they run.
    std::vector<Figures> each(clients);
    // The extra party is the main thread, which takes its start time once every client has
    // finished its warm-up.
    std::barrier start(clients + 1);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Client http(port, ca);
            request(http, c, -1);  // the TLS handshake and warm caches stay out of the figures
            start.arrive_and_wait();
            // Reserved up front so that growing the vector does not cost time between requests.
            each[c].ms.reserve(perClient);
            for (int i = 0; i < perClient; ++i) {
                // The time covers the whole callable, including building the request body, not
                // just the exchange on the wire.
                auto t0 = Clock::now();
                int status = request(http, c, i);
                each[c].ms.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (status != 200) ++each[c].failures;
            }
        });
    }
    start.arrive_and_wait();
    auto t0 = Clock::now();
    for (auto& t : threads)
        t.join();
    // Runs until the slowest client has finished, so the rate includes any tail in which fewer
    // clients were still sending.
    total.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    for (auto& f : each) {
        // The raw samples are merged, since percentiles of the separate clients could not be
        // combined into one for the phase. Reading them needs no lock after the joins.
        total.ms.insert(total.ms.end(), f.ms.begin(), f.ms.end());
        total.failures += f.failures;
    }
    total.requests = total.ms.size();
    return total;
}

struct Player {
    std::string access, socialId, session;
};

// Walks the device sign-in in the order it depends on: get a code pair, create the user and
// approve with the user code, trade the device code for an access token, look up the social id,
// then log in to the game API for a session token. A missing token or id becomes an empty string,
// so such a failure surfaces at the session check below.
Player signUp(Client& http, const std::string& name) {
    Player p;
    auto code = http.post(kSocial + "device/code", {{"client_id", "vialcaster"}}).json();
    http.post(kSocial + "device", {{"user_code", code["user_code"]},
                                   {"name", name},
                                   {"password", "password1"},
                                   {"action", "create"}});
    auto token = http.post(kSocial + "device/token",
                           {{"client_id", "vialcaster"}, {"device_code", code["device_code"]}})
                     .json();
    p.access = token.value("access_token", "");
    p.socialId = http.get(kSocial + "me", p.access).json().value("id", "");
    auto login =
        http.post(kApi + "loginorcreateuserviafacebook.php", {{"facebook_user_id", p.socialId},
                                                              {"access_token", p.access},
                                                              {"device_id", "bench"}})
            .json();
    p.session = login.value("session_token", "");
    if (p.session.empty()) throw std::runtime_error("bench login failed: " + login.dump());
    return p;
}

std::vector<int> cpuRange(int from, int count) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(from + i);
    return out;
}

// Pid 0 means the calling thread. Threads started later inherit its CPU set, so this has to run
// before load() creates any clients.
void pinSelf(const std::vector<int>& cpus) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus)
        CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Measures logins and then save uploads on a fresh server and data directory, with the server
// pinned to CPUs 0 to cores - 1. For PostgreSQL it also creates a new database, so one run's rows
// do not weigh on the next.
void serviceLoad(const std::string& backend, int cores, const std::string& pgSocket, int clients,
                 int logins, int uploads) {
    std::string dir = makeTempDir();
    std::string cert = dir + "/server-cert.pem";
    // Port 0 lets the system choose a free port, which is read back from server.port. The thread
    // count exceeds the client count: 16 clients give 20 threads.
    std::vector<std::string> args = {
        "--data-dir", dir,         "--port",    "0",
        "--host",     "127.0.0.1", "--threads", std::to_string(clients + 4)};
    if (backend == "postgres") {
        pqxx::connection c("postgresql:///postgres?host=" + pgSocket + "&user=vialcaster");
        // PostgreSQL refuses CREATE DATABASE inside a transaction block, hence the nontransaction.
        // The random suffix keeps names apart when several runs share the cluster.
        pqxx::nontransaction w(c);
        std::string name = "bench_" + toHex(randomBytes(6));
        w.exec("CREATE DATABASE " + name);
        args.push_back("--db");
        args.push_back("postgresql:///" + name + "?host=" + pgSocket + "&user=vialcaster");
    }
    ServerProcess server(args, cpuRange(0, cores));
    // Filled before the load starts and only read by the client threads afterwards, so the lambdas
    // can share it by reference.
    std::vector<Player> players(clients);
    {
        Client http(server.port, cert);
        for (int c = 0; c < clients; ++c)
            players[c] = signUp(http, "bench" + std::to_string(c));
    }
    std::string label = backend + ", " + std::to_string(cores) + " core" + (cores > 1 ? "s" : "");
    // Every login carries a full save record. The logins in signUp sent none, so the warm-up
    // request is the first to deliver one for each account.
    Figures login = load(server.port, cert, clients, logins, [&](Client& http, int c, int i) {
        const Player& p = players[c];
        return http
            .post(kApi + "loginorcreateuserviafacebook.php", {{"facebook_user_id", p.socialId},
                                                              {"username", "bench"},
                                                              {"device", "Linux"},
                                                              {"app_version", "0.1.0"},
                                                              {"save_data", saveRecord(c, i)},
                                                              {"access_token", p.access},
                                                              {"device_id", "bench"}})
            .status;
    });
    report("logins, " + label, login);
    // Uploads authenticate with the session token from signUp, where the logins above sent the
    // access token in the form.
    Figures upload = load(server.port, cert, clients, uploads, [&](Client& http, int c, int i) {
        const Player& p = players[c];
        return http
            .post(kApi + "updateusersavedata.php",
                  {{"facebook_user_id", p.socialId},
                   {"save_data", saveRecord(c, i)},
                   {"device_id", "bench"}},
                  p.session)
            .status;
    });
    report("save uploads, " + label, upload);
    // Divides the rate by the server's cores to show scaling: 8000 uploads a second on four cores
    // print as 2000. The empty label keeps the columns in line with report().
    std::printf("%-44s %8.0f uploads /s per core\n", "", upload.requests / upload.seconds / cores);
    removeTree(dir);
}

// Scores of accounts 1..500000 in both worlds: a million rows.
void fillScores(const std::string& backend, const std::string& target) {
    openStore(target);  // makes the schema
    const char* sql =
        "INSERT INTO scores(world, account_id, fastest, set_at) SELECT w.name, g.i,"
        " 60 + (CAST(g.i AS BIGINT) * 7919 % 100000) / 100.0, g.i FROM %s CROSS JOIN %s";
    char text[512];
    if (backend == "postgres") {
        std::snprintf(text, sizeof text, sql, "generate_series(1, 500000) AS g(i)",
                      "(VALUES ('Grand_Garden'), ('Kindled_Kitchen')) AS w(name)");
        pqxx::connection c(target);
        pqxx::work w(c);
        w.exec(text);
        // Has to come before the VACUUM, which PostgreSQL refuses inside a transaction block.
        w.commit();
        // The visibility map lets the lookups skip the table; the checkpoint
        // writes the load's dirty pages now, not from inside the timed queries
        // that would evict them.
        pqxx::nontransaction(c).exec("VACUUM ANALYZE scores");
        pqxx::nontransaction(c).exec("CHECKPOINT");
        return;
    }
    // A recursive query counts out the ids for SQLite: it starts at 1 and adds a row while i <
    // 500000, so the last id is 500000, as with generate_series above.
    std::snprintf(text, sizeof text, sql,
                  "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                  "500000) SELECT i FROM n) g",
                  "(SELECT 'Grand_Garden' AS name UNION ALL SELECT 'Kindled_Kitchen') w");
    sqlite3* db = nullptr;
    sqlite3_open(target.c_str(), &db);
    char* err = nullptr;
    // sqlite3_exec runs the statements in order and stops at the first that fails. ANALYZE comes
    // last so that the planner's statistics describe the full table.
    std::string all = std::string("BEGIN; ") + text + "; COMMIT; ANALYZE;";
    if (sqlite3_exec(db, all.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        throw std::runtime_error(std::string("filling scores: ") + (err ? err : "?"));
    sqlite3_close(db);
}

// Times the same kind of lookup twice, first by calling the store in this process and then through
// the server, so the gap between the two reports shows what HTTPS and request handling add.
void scoresQuery(const std::string& backend, const std::string& pgSocket, int queries) {
    std::string dir = makeTempDir();
    // No --db is passed for SQLite, so this name must match the file the server opens in its data
    // directory; otherwise the HTTPS phase would not see the filled rows.
    std::string target = dir + "/service.sqlite";
    std::vector<std::string> args = {"--data-dir", dir, "--port", "0", "--host", "127.0.0.1"};
    if (backend == "postgres") {
        pqxx::connection c("postgresql:///postgres?host=" + pgSocket + "&user=vialcaster");
        std::string name = "scores_" + toHex(randomBytes(6));
        pqxx::nontransaction(c).exec("CREATE DATABASE " + name);
        target = "postgresql:///" + name + "?host=" + pgSocket + "&user=vialcaster";
        args.push_back("--db");
        args.push_back(target);
    }
    // The printed time includes creating the schema and the upkeep after the insert, not the
    // insert alone.
    auto t0 = Clock::now();
    fillScores(backend, target);
    std::printf("%s: 1 000 000 scores stored in %.1f s\n", backend.c_str(),
                std::chrono::duration<double>(Clock::now() - t0).count());

    // The fixed seed gives both backends the same sequence of ids, and repeated runs too.
    std::mt19937 rng(7);
    // Draws 500 ids from the filled range. They may repeat, so the number of distinct ids can be
    // below 500. Each call advances the shared generator, so only one thread may use it at a time.
    auto friends = [&] {
        std::vector<int64_t> ids;
        std::uniform_int_distribution<int64_t> pick(1, 500000);
        while (ids.size() < 500)
            ids.push_back(pick(rng));
        return ids;
    };
    auto store = openStore(target);
    // A running service holds its index in memory; the first pass after the
    // load reads it in and stays out of the figures.
    for (int q = 0; q < queries / 10; ++q)
        store->scores(friends(), "Grand_Garden");
    Figures direct;
    auto start = Clock::now();
    for (int q = 0; q < queries; ++q) {
        // Drawn before the clock is read, so it stays out of the latencies, though it still counts
        // towards direct.seconds.
        auto ids = friends();
        auto t = Clock::now();
        auto rows = store->scores(ids, "Grand_Garden");
        direct.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        // Every id drawn has a stored score, so the answer must hold one row per distinct id: 500
        // draws with one repeat must give 499 rows.
        if (rows.size() != std::set<int64_t>(ids.begin(), ids.end()).size()) ++direct.failures;
    }
    direct.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    direct.requests = direct.ms.size();
    report("scores of 500 ids, store, " + backend, direct);
    // Closes this process's store before the server starts on the same database.
    store.reset();

    ServerProcess server(args, cpuRange(0, 4));
    std::string cert = dir + "/server-cert.pem";
    Client http(server.port, cert);
    // This player only supplies the session token; the ids queried belong to the filled rows, not
    // to accounts signed up here.
    Player p = signUp(http, "scorer");
    // One client only, because friends() advances a generator that has no lock. A failure here
    // means a status other than 200; the rows are not counted as they are in the direct phase.
    Figures wire = load(server.port, cert, 1, queries, [&](Client& c, int, int) {
        auto ids = friends();
        std::string joined;
        for (size_t i = 0; i < ids.size(); ++i)
            joined += (i ? "," : "") + std::to_string(ids[i]);
        return c
            .post(kApi + "getallscoresofuserids.php",
                  {{"user_id", joined}, {"world_name", "Grand_Garden"}}, p.session)
            .status;
    });
    report("scores of 500 ids, HTTPS, " + backend, wire);
    removeTree(dir);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> backends = {"sqlite", "postgres"};
    bool loadPhase = true, scoresPhase = true;
    // Phones hold a connection each; a few per core keep the service busy
    // without queueing far beyond what one core can answer.
    int clientsPerCore = 4, logins = 400, uploads = 2000, queries = 2000;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Without a value after it, --only falls through to the usage message and exit code 2.
        if (a == "--only" && i + 1 < argc)
            backends = {argv[++i]};
        else if (a == "--load-only")
            scoresPhase = false;
        else if (a == "--scores-only")
            loadPhase = false;
        else if (a == "--quick")
            logins = 50, uploads = 200, queries = 200;
        else {
            std::fprintf(stderr,
                         "usage: vialcaster_server_bench [--only sqlite|postgres] [--load-only | "
                         "--scores-only] [--quick]\n");
            return 2;
        }
    }
    // hardware_concurrency may return 0 when the count is unknown, which the check below also
    // turns away.
    int cpus = static_cast<int>(std::thread::hardware_concurrency());
    if (cpus < 10) {
        std::fprintf(stderr,
                     "the benchmark pins the service, PostgreSQL and the clients to "
                     "separate cores and needs 10 or more\n");
        return 1;
    }
    // Cores 0-3 serve, 4-7 run PostgreSQL, the rest make the load.
    pinSelf(cpuRange(8, cpus - 8));
    // Declared outside the try so the catch block can stop the cluster. It stays empty when
    // PostgreSQL was not asked for or failed to start, and then there is nothing to stop.
    std::string pgDir;
    try {
        bool pg = std::find(backends.begin(), backends.end(), "postgres") != backends.end();
        if (pg) pgDir = PgCluster::start(makeTempDir(), true, "4-7");
        std::printf(
            "vialcaster-server over TLS on loopback, %d clients per service core on keep-alive "
            "connections, ~12 KB records\n",
            clientsPerCore);
        for (const auto& b : backends) {
            // The client count follows the core count, 4 for one core and 16 for four, so the load
            // on each core stays the same and the two runs compare.
            if (loadPhase)
                for (int cores : {1, 4})
                    serviceLoad(b, cores, pgDir, clientsPerCore * cores, logins, uploads);
            if (scoresPhase) scoresQuery(b, pgDir, queries);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        if (!pgDir.empty()) PgCluster::stop(pgDir);
        return 1;
    }
    if (!pgDir.empty()) PgCluster::stop(pgDir);
    return 0;
}
