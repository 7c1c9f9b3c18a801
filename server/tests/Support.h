#pragma once
// Test support: a throwaway PostgreSQL cluster, a service running in this
// process over TLS on either store, and an HTTPS client that verifies it.
#include <httplib.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Core.h"
#include "Service.h"
#include "Store.h"

namespace vcs::test {

std::string makeTempDir();
void removeTree(const std::string& dir);
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// A PostgreSQL cluster on a unix socket in a temp dir. Under ctest one cluster
// serves all tests (started by a set-up test, named by VIALCASTER_TEST_PG);
// otherwise the first test that asks starts one for its process.
class PgCluster {
public:
    static PgCluster& shared();
    // Returns the socket dir. `durable` keeps PostgreSQL's own flushing on (for
    // benchmarks); `cpus` pins the cluster with taskset ("4-7").
    static std::string start(const std::string& dir, bool durable = false,
                             const std::string& cpus = "");
    static void stop(const std::string& dir);
    // A URL of a fresh, empty database of its own.
    std::string freshDatabase();
    ~PgCluster();

private:
    std::string socketDir_;
    bool owned_ = false;
};

struct Reply {
    int status = 0;  // 0 when no reply came
    std::string body;
    std::string contentType;
    nlohmann::json json() const;
};

class Client {
public:
    Client(int port, const std::string& caFile);
    Reply post(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& form,
               const std::string& bearer = "");
    Reply postRaw(const std::string& path, const std::string& body, const std::string& type,
                  const std::string& bearer = "");
    Reply get(const std::string& path, const std::string& bearer = "");
    // A multipart/form-data POST as a browser sends a form with a file in it.
    Reply postMultipart(const std::string& path, const httplib::MultipartFormDataItems& items);

private:
    std::unique_ptr<httplib::SSLClient> cli_;
};

// A store of the named backend ("sqlite" or "postgres") in a fresh place.
std::unique_ptr<Store> freshStore(const std::string& backend, const std::string& tempDir);

class TestService {
public:
    explicit TestService(const std::string& backend);
    ~TestService();
    Client client() const { return Client(port, certPath); }
    // Makes a provider account and finishes a device login for it over HTTP;
    // returns its access token.
    std::string socialLogin(const std::string& name, const std::string& password = "password1");
    struct Login {
        std::string socialId;
        int64_t userId = 0;
        std::string session;
        nlohmann::json reply;
    };
    Login gameLogin(const std::string& name, const std::string& deviceId = "device-a",
                    const std::string& saveData = "");
    std::string accessLog() const;

    std::string dir, certPath;
    std::atomic<int64_t> nowMs = 1'800'000'000'000;  // the service's clock
    std::unique_ptr<Store> store;
    std::unique_ptr<Core> core;
    std::unique_ptr<Service> service;
    int port = 0;

private:
    std::shared_ptr<std::string> log_;
    std::shared_ptr<std::mutex> logMutex_;
};

// A vialcaster-server process; stops it on destruction.
class ServerProcess {
public:
    // `cpus` pins the process to those cores (none: anywhere).
    explicit ServerProcess(const std::vector<std::string>& args, const std::vector<int>& cpus = {});
    ~ServerProcess();
    int port = 0;
    std::string output;  // what it printed before it was ready

private:
    int pid_ = -1;
};

}  // namespace vcs::test
