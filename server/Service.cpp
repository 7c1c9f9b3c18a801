/*
 * Sets up the TLS server, mounts the doors on it and runs it, adding a JSON body to bare error
 * replies and writing one log line per request. The constructor does all the configuration, after
 * which the caller must call bind() and then either run(), which blocks, or start(), which serves
 * on a thread. A request passes the pre-routing handler, which notes its start time, then its
 * door, then the error handler if it failed, and last the logger. Start time and account travel
 * between these steps by thread, not in the request.
 */
#include "Service.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "Http.h"

namespace vcs {

int64_t takeNotedAccount();

namespace {
// Set before routing and read by the logger on the same worker thread. The zero value means that
// no start was noted.
thread_local std::chrono::steady_clock::time_point tStarted{};

std::string isoNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Taken from the same instant as the seconds, so the two cannot disagree; 42 ms prints as
    // .042.
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Seven ints of at most 11 characters, seven separators and the terminator come to 85, so 96
    // is enough for any values.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

const char* codeOfStatus(int status) {
    switch (status) {
        case 400:
            return "bad_request";
        case 404:
            return "unknown_script";
        case 405:
            return "method_not_allowed";
        case 413:
            return "too_large";
        case 414:
            return "uri_too_long";
        default:
            return status >= 500 ? "internal" : "error";
    }
}
}  // namespace

Service::Service(Core& core, ServiceOptions options) : core_(core), options_(std::move(options)) {
    server_ =
        std::make_unique<httplib::SSLServer>(options_.certPath.c_str(), options_.keyPath.c_str());
    if (!server_->is_valid())
        throw std::runtime_error("cannot start TLS with the certificate " + options_.certPath +
                                 " and key " + options_.keyPath);
    int threads = options_.threads;
    // The server takes ownership of the pool returned here and deletes it.
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_->set_payload_max_length(limits::kRequestBody);
    server_->set_keep_alive_max_count(100000);
    // Each open connection holds a worker thread; an idle phone gives its
    // worker back after 5 s so a crowd of them cannot keep others waiting.
    server_->set_keep_alive_timeout(5);
    server_->set_read_timeout(10);
    server_->set_write_timeout(10);
    server_->set_tcp_nodelay(true);

    server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tStarted = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    httplib::Server::HandlerWithResponse onError = [](const httplib::Request&,
                                                      httplib::Response& res) {
        // A door that failed with its own error body keeps it; only an empty reply gets the
        // general one.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        std::string message = res.status == 404   ? "no such script"
                              : res.status == 413 ? "the request body is too large"
                                                  : "the request was refused";
        replyError(res, res.status, codeOfStatus(res.status), message);
        return httplib::Server::HandlerResponse::Handled;
    };
    server_->set_error_handler(onError);

    // A sink supplied by the caller is called from several worker threads without a lock, so it
    // must cope with that itself. The default one locks so that lines do not mix.
    auto sink = options_.accessLog;
    if (!sink) {
        auto mutex = std::make_shared<std::mutex>();
        sink = [mutex](const std::string& line) {
            std::lock_guard lock(*mutex);
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        };
    }
    server_->set_logger([sink](const httplib::Request& req, const httplib::Response& res) {
        double ms = 0;
        if (tStarted != std::chrono::steady_clock::time_point{}) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           tStarted)
                     .count();
            // Cleared so that a request refused before routing logs 0 ms instead of counting from
            // the previous request on this thread.
            tStarted = {};
        }
        // The path only: queries may carry codes, and bodies carry tokens and saves.
        nlohmann::ordered_json line = {{"time", isoNow()},
                                       {"method", req.method},
                                       {"path", req.path},
                                       {"status", res.status},
                                       {"bytes_in", req.body.size()},
                                       {"bytes", res.body.size()},
                                       {"ms", std::round(ms * 1000) / 1000},
                                       {"remote", req.remote_addr}};
        if (int64_t account = takeNotedAccount()) line["account"] = account;
        // The path may hold bytes that are not UTF-8, and dump would throw on them; replace
        // substitutes them.
        sink(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    });

    mountAccounts(*server_, core_);
    mountScores(*server_, core_);
    mountSocial(*server_, core_);
}

// The thread uses server_, so it has to be joined before the members are destroyed.
Service::~Service() {
    stop();
}

int Service::bind(const std::string& host, int port) {
    if (port == 0) {
        int p = server_->bind_to_any_port(host);
        if (p <= 0) throw std::runtime_error("cannot listen on " + host);
        return p;
    }
    if (!server_->bind_to_port(host, port))
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    return port;
}

void Service::run() {
    server_->listen_after_bind();
}

void Service::start() {
    thread_ = std::thread([this] { run(); });
}

// A second call does no harm, since the thread is no longer joinable. It must not be called on the
// thread start() made, which cannot join itself.
void Service::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace vcs
