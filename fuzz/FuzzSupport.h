#pragma once
// Shared by the fuzz targets: a check that aborts, so libFuzzer records the input as a crash.
// No log sink is installed, so the readers' warnings cost nothing.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/json/Reflect.h"

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

inline void Require(bool ok, const char* what, const std::string& detail = {}) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

// What the game writes must read back whole (no member skipped), and the same text again.
template <class T>
void RequireReadsBackWhole(const std::string& written) {
    T again;
    std::string error;
    int warnings = 0;
    Require(ReadFromJsonText(again, written, error, &warnings), "reads back", error);
    Require(warnings == 0, "reads back whole", written);
    Require(WriteToJsonText(again) == written, "writes the same text again", written);
}

}  // namespace fuzz
