#pragma once
// The game booted headless next to a local TLS test service: the config points the game at
// it, the service's certificate is the extra CA, and frames run in real time so replies can
// arrive (a headless frame alone takes no wall time).

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "support/GameFixture.h"
#include "support/TlsTestServer.h"

struct FrameStats {
    double longestFrameSeconds = 0;
    int frames = 0;
};

// Runs frames, sleeping 2 ms between them, until `pred` holds or `wallSeconds` pass.
inline bool PumpUntil(Engine& engine, const std::function<bool()>& pred, double wallSeconds,
                      FrameStats* stats = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(wallSeconds);
    while (Clock::now() < deadline) {
        if (pred()) return true;
        auto start = Clock::now();
        engine.RunFrames(1);
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        if (stats) {
            stats->longestFrameSeconds = std::max(stats->longestFrameSeconds, took);
            ++stats->frames;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

class OnlineFixture : public GameFixture {
protected:
    // Points "web.host" at `host` with the test certificate as extra CA and short limits.
    void UseService(const std::string& host, const std::string& caFile,
                    double timeoutSeconds = 1.0) {
        Json c = Services::config();
        c["web"]["host"] = host;
        c["web"]["ca_file"] = caFile;
        c["web"]["connectTimeoutSeconds"] = timeoutSeconds;
        c["web"]["timeoutSeconds"] = timeoutSeconds;
        Services::SetConfig(c);
    }

    TempDir dir;
    TestCertificate cert{dir, "service"};
};
