// vialcaster-server: the game's web service and the social provider it hosts.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Core.h"
#include "Crypto.h"
#include "Service.h"
#include "Store.h"

namespace {

// Turns the command line into either one admin command or a running HTTPS service. The arguments
// are parsed and checked in full before anything touches the disk. Both modes then share the same
// start: data directory, store, session key, core. An admin command returns at that point, while
// serving goes on to the certificate, the port and the threads. Bad arguments end the process with
// status 2, and exceptions caught in main end it with status 1.
const char* kUsage = R"(usage: vialcaster-server --data-dir DIR [--port N] [options]
       vialcaster-server --data-dir DIR [--db URL] admin add-user NAME   (password on stdin)
       vialcaster-server --data-dir DIR [--db URL] admin befriend NAME OTHER

Serves the game's scripts under https://HOST:PORT/vialcaster/mobile_api/ and the
social provider (device login page, profiles, friends) under /vialcaster/social/.

  --data-dir DIR          where the service keeps its files (created when missing):
                          service.sqlite (unless --db), session.key, and the
                          self-signed certificate when no --cert is given
  --port N                port to listen on (default 8443; 0 picks a free one)
  --host ADDR             address to listen on (default 0.0.0.0)
  --cert FILE --key FILE  TLS certificate chain and private key (PEM); without them
                          a self-signed certificate is made on first start in DIR
  --cert-host NAME        an extra host name for the self-signed certificate
  --db URL                postgresql://user@host:port/dbname (or a libpq key=value
                          text) to keep everything in PostgreSQL instead of SQLite
  --session-key-file FILE the key that signs sessions and access tokens; every
                          process behind one load balancer needs the same key
                          (default DIR/session.key, made on first start)
  --threads N             worker threads (default 32; one per open connection)
  --help, --version

The admin commands are for tests and operators: add-user makes a provider account
(reads the password from the first line of stdin); befriend makes two accounts
friends both ways.
)";

struct Args {
    std::string dataDir, host = "0.0.0.0", cert, key, certHost, db, keyFile;
    int port = 8443, threads = 32;
    std::vector<std::string> admin;
};

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vialcaster-server: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Accepts the text only when stoi used all of it and the value lies in lo..hi. For "80x" stoi
// returns 80 but stops after 2 of 3 characters, so it is rejected. Text without digits and values
// too big for int make stoi throw; the empty catch sends those to the same usage error below.
int parseNumber(const std::string& flag, const std::string& text, int lo, int hi) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used == text.size() && v >= lo && v <= hi) return v;
    } catch (...) {
    }
    usageError(flag + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi));
}

Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (flag == "--version") {
            std::printf("vialcaster-server %s\n", VIALCASTER_SERVER_VERSION);
            std::exit(0);
        }
        // Takes all remaining words as the admin command, so options such as --db must stand
        // before "admin".
        if (flag == "admin") {
            for (++i; i < argc; ++i)
                a.admin.push_back(argv[i]);
            break;
        }
        // From here on each flag needs a value, so an unknown flag in last place is reported here
        // rather than at the end of the chain.
        if (i + 1 >= argc) usageError(flag + " is unknown or needs a value");
        std::string value = argv[++i];
        if (flag == "--data-dir")
            a.dataDir = value;
        else if (flag == "--port")
            a.port = parseNumber(flag, value, 0, 65535);
        else if (flag == "--host")
            a.host = value;
        else if (flag == "--cert")
            a.cert = value;
        else if (flag == "--key")
            a.key = value;
        else if (flag == "--cert-host")
            a.certHost = value;
        else if (flag == "--db")
            a.db = value;
        else if (flag == "--session-key-file")
            a.keyFile = value;
        else if (flag == "--threads")
            a.threads = parseNumber(flag, value, 1, 1024);
        else
            usageError("unknown flag " + flag);
    }
    if (a.dataDir.empty()) usageError("--data-dir DIR is required");
    // The two emptiness tests differ when exactly one of the pair was given. main relies on this
    // and looks at cert alone to decide whether to use its own pair.
    if (a.cert.empty() != a.key.empty()) usageError("--cert and --key go together");
    return a;
}

// The database address without its password, for the start-up line.
std::string describeDb(const std::string& db) {
    std::string out = db;
    size_t scheme = out.find("://");
    size_t at = out.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
        size_t colon = out.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) out.replace(colon, at - colon, ":***");
    }
    // For the key=value form everything behind "password=" is dropped, later keys included:
    // "host=db password=x dbname=game" prints as "host=db password=***".
    size_t pw = out.find("password=");
    if (pw != std::string::npos) out = out.substr(0, pw) + "password=***";
    return out;
}

// Returns the exit status for main. An unknown first name is thrown as an ApiError, which main
// prints before returning 1; a command of the wrong shape leaves through usageError with status 2.
int admin(vcs::Core& core, const std::vector<std::string>& cmd) {
    if (cmd.size() == 2 && cmd[0] == "add-user") {
        std::string password;
        std::getline(std::cin, password);
        int64_t id = core.addProviderUser(cmd[1], password);
        std::printf("%lld\n", static_cast<long long>(id));
        return 0;
    }
    if (cmd.size() == 3 && cmd[0] == "befriend") {
        // befriend takes the first account by id and the second by name, so only the first is
        // looked up here.
        auto a = core.store().providerUserByName(cmd[1]);
        if (!a) throw vcs::ApiError(404, "not_found", "no account named " + cmd[1]);
        core.befriend(a->id, cmd[2]);
        return 0;
    }
    usageError("admin takes add-user NAME or befriend NAME OTHER");
}

}  // namespace

int main(int argc, char** argv) {
    Args args = parse(argc, argv);
    // Every thread started from here on leaves SIGINT and SIGTERM to the one
    // that waits for them and stops the service cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    try {
        namespace fs = std::filesystem;
        // Must come before the store is opened and the key loaded, since both live in this
        // directory by default. A directory that already exists is no error.
        fs::create_directories(args.dataDir);
        std::string dir = fs::path(args.dataDir).string();
        std::string target = args.db.empty() ? dir + "/service.sqlite" : args.db;
        auto store = vcs::openStore(target);
        std::string keyFile = args.keyFile.empty() ? dir + "/session.key" : args.keyFile;
        // The core is built on a reference to the store, so the store is declared first and
        // destroyed last. The flag passed to loadSessionKey is true only for the default key path.
        vcs::Core core(*store,
                       vcs::TokenSigner(vcs::loadSessionKey(keyFile, args.keyFile.empty())));
        if (!args.admin.empty()) return admin(core, args.admin);

        vcs::ServiceOptions options;
        options.threads = args.threads;
        options.certPath = args.cert;
        options.keyPath = args.key;
        if (args.cert.empty()) {
            options.certPath = dir + "/server-cert.pem";
            options.keyPath = dir + "/server-key.pem";
            // If either file is missing both are written anew, because a certificate works only
            // with its own private key.
            if (!fs::exists(options.certPath) || !fs::exists(options.keyPath)) {
                vcs::writeSelfSignedCertificate(options.certPath, options.keyPath, args.certHost);
                std::printf("vialcaster-server: made a self-signed certificate\n");
            }
        }
        vcs::Service service(core, options);
        // With --port 0 the real port is known only after binding, so the returned value is the
        // one to print.
        int port = service.bind(args.host, args.port);
        std::printf("vialcaster-server: storage %s\n",
                    args.db.empty() ? ("sqlite " + target).c_str() : describeDb(args.db).c_str());
        std::printf("vialcaster-server: certificate %s\n", options.certPath.c_str());
        std::printf("vialcaster-server: listening on https://%s:%d/vialcaster/\n",
                    args.host.c_str(), port);
        // stdout is fully buffered when it goes to a pipe or file. Without the flush, a parent
        // process waiting for the port would see nothing while run() blocks.
        std::fflush(stdout);
        std::thread stopper([&] {
            int sig = 0;
            // sigwait needs the signals to be blocked, which this thread inherits from main.
            sigwait(&stopSignals, &sig);
            service.stop();
        });
        service.run();
        // run() also ends when listening fails; wake the waiting thread then.
        pthread_kill(stopper.native_handle(), SIGTERM);
        // The thread uses service and stopSignals by reference, so it has to end before they go
        // out of scope. Destroying a std::thread that was not joined would also terminate the
        // process.
        stopper.join();
        std::printf("vialcaster-server: stopped\n");
        return 0;
    } catch (const vcs::ApiError& e) {
        std::fprintf(stderr, "vialcaster-server: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vialcaster-server: %s\n", e.what());
        return 1;
    }
}
