/*
 * Forks and execs the server with stdout sent to a file, which the constructor re-reads until both
 * the port and the certificate path appear. Construction ends with host and certFile set, or
 * throws. The pid ties the steps together: it is positive while a child remains to be reaped.
 */
#pragma once
// The real vialcaster-server on loopback for end-to-end tests: started on a free port with a
// data directory of its own, its self-signed certificate found from what it prints, and
// stopped (SIGTERM) when the object goes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TempDir.h"

class ServiceProcess {
public:
    explicit ServiceProcess(const TempDir& dir) {
        std::string out = dir / "service-out.txt";
        std::string data = dir / "service";
        pid_ = fork();
        if (pid_ == 0) {
            if (!freopen(out.c_str(), "w", stdout)) _exit(126);
            execl(VIALCASTER_SERVER_BINARY, VIALCASTER_SERVER_BINARY, "--data-dir", data.c_str(),
                  "--port", "0", "--host", "127.0.0.1", "--threads", "8",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit skips the exit handlers and stdio buffers
            // inherited from the test process.
            _exit(127);
        }
        std::regex listening(R"(listening on https://[^:]+:(\d+)/)");
        std::regex certificate(R"(certificate (\S+))");
        // 600 polls of 20 ms give about 12 seconds before giving up.
        for (int i = 0; i < 600; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(out);
            std::stringstream text;
            text << in.rdbuf();
            output = text.str();
            std::smatch port, cert;
            if (std::regex_search(output, port, listening) &&
                std::regex_search(output, cert, certificate)) {
                host = "127.0.0.1:" + port[1].str();
                certFile = cert[1].str();
                return;
            }
            int status = 0;
            // A match means the child has exited and is now reaped, so Stop() must not signal its
            // pid.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
        }
        // A throwing constructor never runs the destructor, so a live child is stopped here.
        Stop();
        throw std::runtime_error("vialcaster-server did not start: " + output);
    }
    ~ServiceProcess() { Stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    void Stop() {
        // Makes repeated calls harmless and keeps -1 from kill(), where it addresses every process
        // the caller may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    std::string host, certFile, output;

private:
    pid_t pid_ = -1;
};
