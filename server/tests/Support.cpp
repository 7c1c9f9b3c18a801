/*
 * Gives the tests throwaway databases, an HTTPS client and a running service, either inside the
 * test process or as a child process. TestService stacks certificate, store, core and service,
 * each resting on the one before, and takes them down in reverse. Its logins go through the real
 * device flow over HTTPS and push the test clock forward. Failures during setup throw, whereas a
 * failed request comes back as a default Reply for the test to judge.
 */
#include "Support.h"

#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <pqxx/pqxx>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Crypto.h"

namespace vcs::test {

namespace fs = std::filesystem;

// mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer. The caller
// has to remove the directory.
std::string makeTempDir() {
    std::string templ = (fs::temp_directory_path() / "vcs-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

// The error_code form does not throw on a failed removal, which matters because destructors call
// this.
void removeTree(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Writes a space as %20 and a plus as %2B, so either one arrives as itself. Fields keep their
// order, and repeated names are kept.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    auto enc = [&](const std::string& s) {
        static const char* hex = "0123456789ABCDEF";
        // The byte must be unsigned: 0xff gives hex[15] twice, "%FF", while a signed char would
        // make the index negative.
        for (unsigned char c : s) {
            if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) out += '&';
        enc(fields[i].first);
        out += '=';
        enc(fields[i].second);
    }
    return out;
}

// ---- PostgreSQL -------------------------------------------------------------

static const char* kPgBin = "/usr/lib/postgresql/15/bin/";

// The command goes through a shell, which is what makes the redirections in the callers work.
static void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("command failed: " + command);
}

// initdb refuses root, so as root the cluster belongs to nobody.
static std::string asClusterOwner(const std::string& dir) {
    // The result is a prefix for shell commands, empty when the current user can run PostgreSQL
    // directly.
    if (geteuid() != 0) return "";
    passwd* pw = getpwnam("nobody");
    if (!pw) throw std::runtime_error("running as root needs the user nobody for PostgreSQL");
    // mkdtemp opens the directory to its owner alone, so nobody could not create the cluster in it
    // before this.
    if (chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + dir + " to nobody");
    return "runuser -u nobody -- ";
}

std::string PgCluster::start(const std::string& dir, bool durable, const std::string& cpus) {
    if (!fs::exists(std::string(kPgBin) + "initdb"))
        throw std::runtime_error("PostgreSQL 15 is not installed (make deps installs it)");
    std::string as = asClusterOwner(dir);
    // taskset stands first because child processes inherit the CPU set, so the server stays on
    // those CPUs too.
    if (!cpus.empty()) as = "taskset -c " + cpus + " " + as;
    run(as + kPgBin + "initdb -D " + dir + "/data -U vialcaster -A trust -N -E UTF8 --locale=C > " +
        dir + "/initdb.log 2>&1");
    // A throwaway cluster: durability is not what the tests are about.
    std::string flushing =
        durable ? "" : " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // -w waits until the server accepts connections, so callers can connect on return. With no
    // listen address and -k set to dir, the socket in dir is the only way in, which is why the
    // directory doubles as the host in the connection strings.
    run(as + kPgBin + "pg_ctl -D " + dir + "/data -l " + dir + "/server.log -w -o \"-k " + dir +
        " -c listen_addresses=''" + flushing + " -c max_connections=300\" start > /dev/null");
    return dir;
}

// Immediate mode skips the orderly shutdown; the data is deleted right afterwards anyway. The
// result is ignored, so a cluster that is already down is no obstacle.
void PgCluster::stop(const std::string& dir) {
    std::string as = geteuid() == 0 ? "runuser -u nobody -- " : "";
    std::system(
        (as + kPgBin + "pg_ctl -D " + dir + "/data -m immediate stop > /dev/null 2>&1").c_str());
    removeTree(dir);
}

// Starts one cluster on first use and keeps it for the whole process, as initdb is slow compared
// with a single test. VIALCASTER_TEST_PG can name the directory of a running cluster instead; that
// one is not owned and is left running.
PgCluster& PgCluster::shared() {
    static PgCluster cluster = [] {
        PgCluster c;
        if (const char* env = std::getenv("VIALCASTER_TEST_PG");
            env && *env && fs::exists(std::string(env) + "/data")) {
            c.socketDir_ = env;
        } else {
            c.socketDir_ = start(makeTempDir());
            c.owned_ = true;
        }
        return c;
    }();
    return cluster;
}

PgCluster::~PgCluster() {
    if (owned_) stop(socketDir_);
}

std::string PgCluster::freshDatabase() {
    // Eight random bytes keep names apart even when several test processes share one cluster.
    std::string name = "t_" + toHex(randomBytes(8));
    std::string base = "postgresql:///postgres?host=" + socketDir_ + "&user=vialcaster";
    pqxx::connection c(base);
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so a normal pqxx transaction
    // would fail here.
    pqxx::nontransaction w(c);
    w.exec("CREATE DATABASE " + name);
    return "postgresql:///" + name + "?host=" + socketDir_ + "&user=vialcaster";
}

std::unique_ptr<Store> freshStore(const std::string& backend, const std::string& tempDir) {
    if (backend == "postgres") return openStore(PgCluster::shared().freshDatabase());
    return openStore(tempDir + "/service.sqlite");
}

// ---- HTTPS client -----------------------------------------------------------

nlohmann::json Reply::json() const {
    // With exceptions off, bad input gives a discarded value; turning it into null lets tests
    // index the result and fail on a comparison.
    auto j = nlohmann::json::parse(body, nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

// The server's own certificate serves as the CA, so verification stays on. The connection is kept
// open between requests.
Client::Client(int port, const std::string& caFile) {
    cli_ = std::make_unique<httplib::SSLClient>("localhost", port);
    cli_->set_ca_cert_path(caFile.c_str());
    cli_->enable_server_certificate_verification(true);
    cli_->set_keep_alive(true);
    cli_->set_tcp_nodelay(true);  // as curl does; else small writes wait for delayed ACKs
    cli_->set_read_timeout(20, 0);
}

// Without a response the Reply stays as constructed, so a transport failure shows up in the test's
// status check.
static Reply toReply(const httplib::Result& r) {
    Reply out;
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    out.contentType = r->get_header_value("Content-Type");
    return out;
}

static httplib::Headers headersFor(const std::string& bearer) {
    httplib::Headers h;
    if (!bearer.empty()) h.emplace("Authorization", "Bearer " + bearer);
    return h;
}

Reply Client::post(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& form,
                   const std::string& bearer) {
    return postRaw(path, formEncode(form), "application/x-www-form-urlencoded", bearer);
}

Reply Client::postRaw(const std::string& path, const std::string& body, const std::string& type,
                      const std::string& bearer) {
    return toReply(cli_->Post(path.c_str(), headersFor(bearer), body, type.c_str()));
}

Reply Client::postMultipart(const std::string& path, const httplib::MultipartFormDataItems& items) {
    return toReply(cli_->Post(path.c_str(), items));
}

Reply Client::get(const std::string& path, const std::string& bearer) {
    return toReply(cli_->Get(path.c_str(), headersFor(bearer)));
}

// ---- in-process service -----------------------------------------------------

TestService::TestService(const std::string& backend)
    : dir(makeTempDir()),
      log_(std::make_shared<std::string>()),
      logMutex_(std::make_shared<std::mutex>()) {
    // The certificate has to exist before the Service is built from its path.
    certPath = dir + "/cert.pem";
    writeSelfSignedCertificate(certPath, dir + "/key.pem", "");
    store = freshStore(backend, dir);
    CoreSettings settings;
    settings.passwordIterations = 1000;  // the hashing itself is not under test here
    // Core asks for the time through this callback, so adding to nowMs takes effect at the next
    // request. It holds this, so the object must stay where it is.
    core = std::make_unique<Core>(*store, TokenSigner(std::string(32, 'k')), settings,
                                  [this] { return nowMs.load(); });
    ServiceOptions options;
    options.certPath = certPath;
    options.keyPath = dir + "/key.pem";
    options.threads = 8;
    // Eight threads may log at once, hence the mutex. The lambda shares ownership of both text and
    // mutex and does not depend on this object.
    options.accessLog = [log = log_, m = logMutex_](const std::string& line) {
        std::lock_guard lock(*m);
        *log += line + "\n";
    };
    service = std::make_unique<Service>(*core, options);
    // Port 0 lets the system pick a free one, so several services can run side by side.
    port = service->bind("127.0.0.1", 0);
    service->start();
}

// Service refers to Core and Core to the store, so each goes before what it uses. The directory
// goes last, as it holds the SQLite file.
TestService::~TestService() {
    service->stop();
    service.reset();
    core.reset();
    store.reset();
    removeTree(dir);
}

std::string TestService::accessLog() const {
    // Copies the text under the lock, since server threads may still be appending.
    std::lock_guard lock(*logMutex_);
    return *log_;
}

// Creates the user on first use and signs in after that, so a test can call it repeatedly for one
// name. Each call moves the shared clock on by 3 s, which tests that depend on time have to allow
// for.
std::string TestService::socialLogin(const std::string& name, const std::string& password) {
    Client c = client();
    auto code = c.post("/vialcaster/social/device/code", {{"client_id", "vialcaster"}}).json();
    std::string action = store->providerUserByName(name) ? "signin" : "create";
    Reply page = c.post("/vialcaster/social/device", {{"user_code", code["user_code"]},
                                                      {"name", name},
                                                      {"password", password},
                                                      {"action", action}});
    if (page.status != 200) throw std::runtime_error("device page refused: " + page.body);
    nowMs += 3000;
    Reply token = c.post("/vialcaster/social/device/token",
                         {{"client_id", "vialcaster"}, {"device_code", code["device_code"]}});
    if (token.status != 200) throw std::runtime_error("token refused: " + token.body);
    return token.json()["access_token"];
}

TestService::Login TestService::gameLogin(const std::string& name, const std::string& deviceId,
                                          const std::string& saveData) {
    Login l;
    std::string token = socialLogin(name);
    l.socialId = client().get("/vialcaster/social/me?fields=id", token).json()["id"];
    Reply r = client().post("/vialcaster/mobile_api/loginorcreateuserviafacebook.php",
                            {{"facebook_user_id", l.socialId},
                             {"username", name},
                             {"device", "Linux"},
                             {"app_version", "0.1.0"},
                             {"save_data", saveData},
                             {"access_token", token},
                             {"device_id", deviceId}});
    if (r.status != 200) throw std::runtime_error("game login refused: " + r.body);
    l.reply = r.json();
    l.userId = l.reply["user_id"];
    l.session = l.reply["session_token"];
    return l;
}

// ---- server process ---------------------------------------------------------

ServerProcess::ServerProcess(const std::vector<std::string>& args, const std::vector<int>& cpus) {
    std::string outFile = makeTempDir() + "/out.txt";
    pid_ = fork();
    if (pid_ == 0) {
        // Affinity survives execv, so setting it here binds the whole server from its start.
        if (!cpus.empty()) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int c : cpus)
                CPU_SET(c, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        FILE* f = std::fopen(outFile.c_str(), "w");
        dup2(fileno(f), 1);
        std::vector<char*> argv;
        std::string bin = VIALCASTER_SERVER_BINARY;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        // Pointers are taken once copy is complete, since a growing vector would move the strings
        // they point into.
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output inherited
        // from the parent.
        _exit(127);
    }
    std::regex ready(R"(listening on https://[^:]+:(\d+)/)");
    // 400 rounds of 25 ms allow about 10 s. The whole file is read again each time, so a line
    // caught half written is matched in a later round.
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::ifstream in(outFile);
        std::stringstream ss;
        ss << in.rdbuf();
        output = ss.str();
        std::smatch m;
        if (std::regex_search(output, m, ready)) {
            port = std::stoi(m[1]);
            return;
        }
        int status = 0;
        // With WNOHANG this returns the pid only once the child has ended, so a server that dies
        // early is reported without waiting out the rest.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            break;
        }
    }
    throw std::runtime_error("vialcaster-server did not start: " + output);
}

ServerProcess::~ServerProcess() {
    // kill takes 0 and -1 as whole groups of processes, so only a real pid may get there. Waiting
    // afterwards makes sure the server is gone when the destructor returns.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

}  // namespace vcs::test
