/*
 * Maps the command line to an exit code: 2 with a message on stderr when parsing fails, 0 after
 * printing help or version, otherwise whatever GameApp's Run returns.
 */
#include <cstdio>

#include "app/CommandLine.h"
#include "app/GameApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto cl = ParseCommandLine(args, error);
    if (!cl) {
        std::fprintf(stderr, "vialcaster: %s\n", error.c_str());
        return 2;
    }
    if (cl->mode == CommandLine::Mode::Help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cl->mode == CommandLine::Mode::Version) {
        std::printf("vialcaster %s\n", VIALCASTER_VERSION);
        return 0;
    }
    return GameApp(*cl).Run();
}
