// What the web client costs a frame: one Poll with N requests waiting on a service that never
// answers (connected, handshake pending), so the frame pays for curl looking at every one.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Services.h"
#include "platform/net/WebClient.h"

namespace {

// A listening socket nobody accepts from: connections complete and then hear nothing.
struct SilentService {
    SilentService() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd, 1024);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SilentService() { close(fd); }
    int fd = -1;
    int port = 0;
};

void BM_PollWithRequestsWaiting(benchmark::State& state) {
    SilentService service;
    Services::SetConfig({{"web", {{"timeoutSeconds", 600}, {"connectTimeoutSeconds", 600}}}});
    Engine engine;
    auto* web = engine.AddSystem(std::make_unique<WebClient>());
    for (int i = 0; i < state.range(0); ++i) {
        WebRequest r;
        r.url = "https://127.0.0.1:" + std::to_string(service.port) + "/vialcaster/mobile_api/x";
        r.post = true;
        r.form = {{"facebook_user_id", std::to_string(i)}};
        web->Send(std::move(r), nullptr);
    }
    for (int i = 0; i < 20; ++i)
        web->Poll();  // past the connects
    for (auto _ : state)
        web->Poll();
    if (web->inFlight() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("a request finished against a silent service");
    state.counters["in_flight"] = static_cast<double>(web->inFlight());
    Services::Reset();
}
BENCHMARK(BM_PollWithRequestsWaiting)
    ->Arg(0)
    ->Arg(1)
    ->Arg(16)
    ->Arg(128)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
