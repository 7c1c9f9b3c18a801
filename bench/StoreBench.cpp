// The SQLite settings store with a save-game-sized value (~20 KB): a durable SetString
// (one autocommit transaction, fsync'd WAL) and a GetString (served from memory).
// The store lives in a fresh directory under $TMPDIR (or /tmp); point TMPDIR at the disk
// you care about, since a tmpfs makes the fsync free.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Log.h"
#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace {

std::string Payload() {
    std::string value(20 * 1024, ' ');
    for (size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<char>('a' + i % 26);
    return value;
}

void BM_SqliteSetString20KB(benchmark::State& state) {
    TempDir dir;
    std::string error;
    auto store = OpenSqliteSettingsStore(dir / "store.sqlite", error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::string value = Payload();
    ScopedLogCapture log;  // a failed write is logged; it must not pass for a fast one
    unsigned round = 0;
    for (auto _ : state) {
        // SQLite skips rewriting identical bytes, so every round changes the value.
        value[round % value.size()] = static_cast<char>('A' + round % 26);
        ++round;
        store->SetString("save", value);
    }
    if (log->Count(LogLevel::Error) != 0) state.SkipWithError(log->lines().front().text.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_SqliteSetString20KB)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetString20KB(benchmark::State& state) {
    TempDir dir;
    std::string error;
    auto store = OpenSqliteSettingsStore(dir / "store.sqlite", error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string value = Payload();
    store->SetString("save", value);
    for (auto _ : state) {
        std::string read = store->GetString("save");
        benchmark::DoNotOptimize(read.data());
    }
    if (store->GetString("save") != value) state.SkipWithError("read back a different value");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * value.size()));
}
BENCHMARK(BM_SqliteGetString20KB)->Unit(benchmark::kMicrosecond);

}  // namespace
