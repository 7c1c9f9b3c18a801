#pragma once
// A small HTTPS service on 127.0.0.1 for the web client's tests: a certificate made for the
// test (openssl), handlers the test registers, and every request it received kept in order.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/RunCommand.h"
#include "support/TempDir.h"

// A self-signed certificate for 127.0.0.1 and localhost; `certFile` is also its own CA.
struct TestCertificate {
    explicit TestCertificate(const TempDir& dir, const std::string& name) {
        certFile = dir / (name + ".crt");
        keyFile = dir / (name + ".key");
        CommandResult r = RunCommand(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
            keyFile + "' -out '" + certFile + "' 2>&1");
        if (r.code != 0) throw std::runtime_error("openssl failed: " + r.out);
    }
    std::string certFile, keyFile;
};

struct ReceivedRequest {
    std::string method, path, body, authorization;
};

class TlsTestServer {
public:
    explicit TlsTestServer(const TestCertificate& cert)
        : server_(cert.certFile.c_str(), cert.keyFile.c_str()) {
        if (!server_.is_valid()) throw std::runtime_error("the test server could not load its key");
        // Kept-alive connections would hold the stop for the default 5 s.
        server_.set_keep_alive_timeout(1);
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(
                {req.method, req.path, req.body, req.get_header_value("Authorization")});
        });
        // Counted as it arrives too: a stalled reply may never finish.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            arrived_.push_back(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~TlsTestServer() { Stop(); }

    httplib::SSLServer& http() { return server_; }

    // Binds to a free port and serves on a thread.
    int Start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the test server could not bind");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would never return.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port_;
    }
    void Stop() {
        released_ = true;
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // A handler that holds its reply for `seconds` (or until the server stops).
    void Stall(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!released_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<ReceivedRequest> received() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    size_t ArrivedAt(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count(arrived_.begin(), arrived_.end(), path));
    }
    std::vector<ReceivedRequest> ReceivedAt(const std::string& path) {
        std::vector<ReceivedRequest> out;
        for (auto& r : received())
            if (r.path == path) out.push_back(r);
        return out;
    }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> released_{false};
    std::mutex mutex_;
    std::vector<ReceivedRequest> received_;
    std::vector<std::string> arrived_;
};
