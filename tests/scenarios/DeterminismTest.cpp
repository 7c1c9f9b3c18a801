// The bot plays a fixed seed on a fresh save; what it prints and what it leaves in the store
// must be the same every time, and the same as the recorded fingerprint.
//
// When a change is meant to alter play (tuning, new content), re-record with
//   VIALCASTER_RECORD=1 ctest --test-dir build/default -R Determinism
// and commit tests/scenarios/autoplay.fingerprint with the change.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

const std::string kFingerprintFile =
    std::string(VIALCASTER_SOURCE_DIR) + "/tests/scenarios/autoplay.fingerprint";
const std::string kArgs = "--headless --autoplay --seed 7 --runs 2";

struct Outcome {
    std::string lines;  // one JSON line per run
    std::string store;  // the whole store as the store tool dumps it
};

Outcome Play() {
    TempDir dir;
    const std::string bin = VIALCASTER_BINARY;
    Outcome o;
    o.lines = RunCommand(bin + " " + kArgs + " --data-dir " + dir.path() + " 2>/dev/null").out;
    o.store = RunCommand(bin + " store dump --data-dir " + dir.path() + " 2>&1").out;
    return o;
}

// FNV-1a: stable across machines and compilers, which is all a fingerprint needs.
std::string Fingerprint(const Outcome& o) {
    uint64_t h = 1469598103934665603ull;
    for (const std::string* s : {&o.lines, &o.store}) {
        for (unsigned char c : *s) {
            h ^= c;
            h *= 1099511628211ull;
        }
        h ^= 0xff;  // keeps "ab"+"c" apart from "a"+"bc"
        h *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

std::string Recorded() {
    std::ifstream in(kFingerprintFile);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') return line;
    return {};
}

}  // namespace

TEST(Determinism, SameSeedSamePlayAndSameStore) {
    Outcome first = Play();
    ASSERT_FALSE(first.lines.empty()) << "the bot printed no run";
    Outcome second = Play();
    EXPECT_EQ(first.lines, second.lines) << "two plays of one seed printed different runs";
    EXPECT_EQ(first.store, second.store) << "two plays of one seed stored different data";

    const std::string now = Fingerprint(first);
    if (const char* rec = std::getenv("VIALCASTER_RECORD"); rec && std::string(rec) == "1") {
        std::ofstream(kFingerprintFile) << "# vialcaster " << kArgs << " on a fresh data dir\n"
                                        << now << "\n";
        GTEST_SKIP() << "recorded " << now << " in " << kFingerprintFile;
    }
    EXPECT_EQ(Recorded(), now)
        << "play changed for `vialcaster " << kArgs << "`. The runs now:\n"
        << first.lines
        << "If the change is meant, re-record: VIALCASTER_RECORD=1 ctest --test-dir "
           "build/default -R Determinism";
}
