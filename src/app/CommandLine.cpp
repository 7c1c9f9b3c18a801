/*
 * Turns the argument list into a CommandLine, or returns nothing and leaves the reason in `error`.
 * One pass from left to right fills the fields, and rules that involve several options are checked
 * after it, so the order of those options does not matter. A leading "store" selects a second
 * grammar that takes bare words as well as options. Nothing is opened or started here; the result
 * only records what was asked for.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    // The whole text has to be the number: "12x" stops early and fails, as do empty text, a
    // leading space or plus sign, and a value too large for T. For an unsigned T a minus sign
    // fails too. `out` may already be written when trailing text causes the failure, so callers
    // use it only on true.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Kept by hand: the options and defaults named here are not derived from the parser, so a change
// there needs one here.
const char* UsageText() {
    return "usage: vialcaster [--headless] [--autoplay] [--seed N] [--data-dir DIR] [--config "
           "FILE]\n"
           "                  [--runs N] [--max-game-seconds S] [--screenshot PNG --frames N]\n"
           "                  [--scene NAME] [--window-size WxH] [--verbose]\n"
           "       vialcaster store dump|get KEY|set KEY VALUE --type string|int|float|delete KEY\n"
           "                  [--data-dir DIR]\n"
           "       vialcaster --help | --version\n"
           "\n"
           "  --headless           run without a window at a fixed 1/60 s frame\n"
           "  --autoplay           the built-in bot plays\n"
           "  --seed N             seed of the game's random numbers (default 1)\n"
           "  --data-dir DIR       where the settings store lives\n"
           "                       (default $XDG_DATA_HOME/vialcaster or "
           "~/.local/share/vialcaster)\n"
           "  --config FILE        JSON settings that override assets/config/game.json\n"
           "  --runs N             with --autoplay: stop after N finished runs\n"
           "  --max-game-seconds S stop after S seconds of game time\n"
           "  --screenshot PNG     draw N frames (--frames N), write the last one to PNG and\n"
           "                       exit; SDL_VIDEODRIVER=offscreen needs no display\n"
           "  --window-size WxH    size of the game window in pixels (default 540x960)\n"
           "  --verbose            every log line on the console; without it the console shows\n"
           "                       warnings and errors, and vialcaster.log in the data\n"
           "                       directory has everything\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
    CommandLine cl;
    size_t i = 0;
    // Takes the next argument as it stands, even one that begins with dashes, and moves `i` onto
    // it so that the loop's own step passes both. The caller's `a` still refers to the flag.
    auto value = [&](const std::string& flag) -> std::optional<std::string> {
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        return args[++i];
    };
    // Returning nullopt lets a branch set the message and leave the parser in one statement.
    auto bad = [&](const std::string& flag, const std::string& v, const char* what) {
        error = "bad value for " + flag + ": '" + v + "' (expected " + what + ")";
        return std::nullopt;
    };

    // Only the first argument can select the store; later on, the word is an unknown option in
    // play mode.
    if (!args.empty() && args[0] == "store") {
        cl.mode = CommandLine::Mode::Store;
        i = 1;
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Parsing goes on after this, so a later mistake is still reported, and if both --help and
        // --version are given the last one wins.
        if (a == "--help" || a == "-h") {
            cl.mode = CommandLine::Mode::Help;
        } else if (a == "--version") {
            cl.mode = CommandLine::Mode::Version;
        } else if (a == "--data-dir") {
            // Handled ahead of the store branch because both grammars accept it.
            auto v = value(a);
            if (!v) return std::nullopt;
            if (v->empty()) return bad(a, *v, "a directory");
            cl.dataDir = *v;
        } else if (cl.mode == CommandLine::Mode::Store) {
            if (a == "--type") {
                auto v = value(a);
                if (!v) return std::nullopt;
                if (*v != "string" && *v != "int" && *v != "float")
                    return bad(a, *v, "string, int or float");
                cl.storeType = *v;
            } else if (a.rfind("--", 0) == 0) {
                error = "unknown option for store: " + a;
                return std::nullopt;
            } else if (cl.storeVerb.empty()) {
                // The first bare word is the verb and the rest keep their order: "store set volume
                // 5" gives the verb set and the arguments volume and 5. Neither the verb's name
                // nor the number of arguments is checked here.
                cl.storeVerb = a;
            } else {
                cl.storeArgs.push_back(a);
            }
        } else if (a == "--headless") {
            cl.headless = true;
        } else if (a == "--autoplay") {
            cl.autoplay = true;
        } else if (a == "--seed") {
            auto v = value(a);
            if (!v) return std::nullopt;
            unsigned s = 0;
            if (!ParseNumber(*v, s)) return bad(a, *v, "a non-negative integer");
            cl.seed = s;
        } else if (a == "--config") {
            auto v = value(a);
            if (!v) return std::nullopt;
            cl.configFile = *v;
        } else if (a == "--runs") {
            auto v = value(a);
            if (!v) return std::nullopt;
            int n = 0;
            if (!ParseNumber(*v, n) || n < 1) return bad(a, *v, "a positive integer");
            cl.runs = n;
        } else if (a == "--max-game-seconds") {
            auto v = value(a);
            if (!v) return std::nullopt;
            double s = 0;
            // The number parser accepts "inf" and "nan", and nan <= 0 is false, so the range test
            // alone would let nan through.
            if (!ParseNumber(*v, s) || !std::isfinite(s) || s <= 0)
                return bad(a, *v, "a positive number of seconds");
            cl.maxGameSeconds = s;
        } else if (a == "--screenshot") {
            auto v = value(a);
            if (!v) return std::nullopt;
            cl.screenshot = *v;
        } else if (a == "--frames") {
            auto v = value(a);
            if (!v) return std::nullopt;
            int n = 0;
            if (!ParseNumber(*v, n) || n < 1) return bad(a, *v, "a positive integer");
            cl.frames = n;
        } else if (a == "--window-size") {
            auto v = value(a);
            if (!v) return std::nullopt;
            // Splits at the first x, so "540x960x2" fails because "960x2" is not a number. Both
            // sides must lie between 64 and 16384, limits included.
            size_t x = v->find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseNumber(v->substr(0, x), w) ||
                !ParseNumber(v->substr(x + 1), h) || w < 64 || h < 64 || w > 16384 || h > 16384)
                return bad(a, *v, "WIDTHxHEIGHT in pixels, such as 540x960");
            cl.windowSize = std::pair{w, h};
        } else if (a == "--verbose") {
            cl.verbose = true;
        } else if (a == "--scene") {
            auto v = value(a);
            if (!v) return std::nullopt;
            cl.scene = *v;
        } else {
            error = "unknown option: " + a + " (see --help)";
            return std::nullopt;
        }
    }
    // These pairings matter only when the game is to run; --help or --version is not refused over
    // them.
    if (cl.mode == CommandLine::Mode::Play) {
        if (cl.screenshot && !cl.frames) {
            error = "--screenshot needs --frames N (how many frames to draw first)";
            return std::nullopt;
        }
        if (cl.frames && !cl.screenshot) {
            error = "--frames goes with --screenshot PNG";
            return std::nullopt;
        }
        if (cl.screenshot && cl.headless) {
            error = "--screenshot draws in the window; it cannot be used with --headless";
            return std::nullopt;
        }
    }
    // An option such as --type does not count as a verb, so "store --type int" ends here.
    if (cl.mode == CommandLine::Mode::Store && cl.storeVerb.empty()) {
        error = "store needs a verb: dump, get, set or delete";
        return std::nullopt;
    }
    return cl;
}
