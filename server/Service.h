#pragma once
// The HTTPS front: TLS, routing to the doors, error bodies and the access log.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Core.h"

namespace httplib {
class SSLServer;
}

namespace vcs {

struct ServiceOptions {
    std::string certPath, keyPath;
    int threads = 32;
    // Receives one JSON line per request; null writes them to stdout.
    std::function<void(const std::string&)> accessLog;
};

class Service {
public:
    Service(Core& core, ServiceOptions options);
    ~Service();
    // Binds host:port (port 0 takes a free one) and returns the port; throws on failure.
    int bind(const std::string& host, int port);
    void run();    // serves until stop()
    void start();  // serves on a thread of its own
    void stop();

private:
    Core& core_;
    ServiceOptions options_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
};

}  // namespace vcs
