// --config FILE: merged over the game's settings and read by everything that reads settings.

#include <unistd.h>

#include <fstream>

#include "FuzzSupport.h"
#include "app/AutoplayBot.h"
#include "app/GameApp.h"
#include "platform/engine/Services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made once per process and reused for every input. mkstemp writes the unique name into the
    // array, so parallel fuzzers do not share a file.
    static const std::string file = [] {
        char name[] = "/tmp/vialcaster-config-fuzz-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    {
        // The inner scope closes the stream, so the bytes are flushed before LoadConfig opens the
        // file; trunc removes the tail of a longer earlier input.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    if (!GameApp::LoadConfig(file, error)) return 0;
    GameApp::InstallConfiguredSdks();
    (void)BotSettings::FromConfig(Services::Setting("bot", Json::object()));
    (void)GameApp::HeadlessLoginAnswer();
    // Services state is process-wide, so it is reset before the next input.
    Services::Reset();
    return 0;
}
