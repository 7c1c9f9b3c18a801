#pragma once
// The program's command line: the game flags and the `store` tool.

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Mode { Play, Store, Help, Version };
    Mode mode = Mode::Play;

    bool headless = false;
    bool autoplay = false;
    bool verbose = false;  // plain log lines on the console too, not only in the log file
    std::optional<unsigned> seed;
    std::optional<std::string> dataDir;
    std::optional<std::string> configFile;
    std::optional<int> runs;
    std::optional<double> maxGameSeconds;
    std::optional<std::string> screenshot;
    std::optional<int> frames;
    std::optional<std::pair<int, int>> windowSize;  // width, height in pixels
    std::optional<std::string> scene;               // start in this scene instead of the boot scene

    // `store` tool: the verb and its operands.
    std::string storeVerb;
    std::vector<std::string> storeArgs;
    std::optional<std::string> storeType;
};

// Parses argv (without the program name). On error returns nothing and sets `error`
// to one line that names the offending argument.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

const char* UsageText();
