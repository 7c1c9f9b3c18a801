/*
 * Runs the built game as a child process through the shell and judges it by exit code, printed
 * text and the files it leaves. The tests cover bad arguments, headless sessions, the store tool,
 * the data directory lock and broken assets. State passes between runs through a data directory,
 * so a test calls the store tool to prepare or inspect what a session reads and saves. Sessions
 * play in temporary directories, which keeps them apart from a player's own data.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/DataDir.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

#include <filesystem>
#include <iterator>

namespace {

using Result = CommandResult;  // stdout and stderr together

// env goes in front of the binary, so it can hold a shell assignment such as VIALCASTER_ASSETS=...
// or an env -u command, and it applies to that one run. Joining stderr to stdout lets Lines count
// both together.
Result RunGame(const std::string& args, const std::string& env = "") {
    return RunCommand(env + std::string(VIALCASTER_BINARY) + " " + args + " 2>&1");
}

int Lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

TEST(Cli, HelpVersionAndBadInputAreOneClearAnswer) {
    Result help = RunGame("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    EXPECT_EQ(RunGame("--version").out.rfind("vialcaster ", 0), 0u);

    struct Case {
        const char* args;
        int code;
        const char* says;
    };
    TempDir tmp;
    std::ofstream(tmp / "a-file") << "x";
    const std::string fileAsDir = "--headless --data-dir " + (tmp / "a-file");
    // 1e400 is beyond a double's range of about 1.8e308, so the number can't be held although its
    // JSON syntax is right.
    std::ofstream(tmp / "huge.json") << R"({"bot": {"reactionSeconds": 1e400}})";
    std::ofstream(tmp / "wrong.json") << R"({"headless": {"loginOffer": 3}, "social": 4})";
    const std::string huge =
        "--headless --data-dir " + (tmp / "d") + " --config " + (tmp / "huge.json");
    const std::string wrong =
        "--headless --data-dir " + (tmp / "d") + " --config " + (tmp / "wrong.json");
    // Misused arguments exit with 2; well-formed arguments naming a file or directory that can't
    // be used exit with 1.
    const Case cases[] = {
        {"--frobnicate", 2, "unknown option: --frobnicate"},
        {"--seed banana", 2, "--seed"},
        {"--max-game-seconds -4", 2, "--max-game-seconds"},
        {fileAsDir.c_str(), 1, "a-file"},
        {"store", 2, "store needs a verb"},
        {"--screenshot x.png", 2, "--screenshot needs --frames"},
        {"--frames 3", 2, "--frames goes with --screenshot"},
        {"--headless --screenshot x.png --frames 3", 2, "cannot be used with --headless"},
        {"--window-size 540", 2, "--window-size"},
        {huge.c_str(), 1, "huge.json"},
        {wrong.c_str(), 1, "wrong.json"},
    };
    for (const auto& c : cases) {
        Result r = RunGame(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.out;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(Cli, WithoutADisplayTheGameSaysHowToRunHeadless) {
    // SDL_VIDEODRIVER is removed too, since a driver chosen there could give the game a video
    // output without a display.
    Result r = RunGame("", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("vialcaster --headless"), std::string::npos) << r.out;
}

TEST(Cli, HeadlessBootOnAFreshDirectoryOpensTheGameAndStoresTheRecord) {
    TempDir dir;
    Result r = RunGame("--headless --seed 4 --max-game-seconds 3 --data-dir " + dir.path());
    EXPECT_EQ(r.code, 0) << r.out;
    // Plain lines go to the log file only; the console stays for warnings and errors.
    EXPECT_EQ(r.out.find("scene opened"), std::string::npos) << r.out;
    // Read now, because the second session below starts a new log and moves this one to
    // vialcaster.log.1.
    std::string log;
    {
        std::ifstream in(dir.path() + "/vialcaster.log");
        log.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(log.find(" info scene opened: Game"), std::string::npos) << log;
    Result dump = RunGame("store dump --data-dir " + dir.path());
    EXPECT_EQ(dump.code, 0);
    EXPECT_NE(dump.out.find("\"playersavedata\":"), std::string::npos) << dump.out;
    // With the tutorial marked as cleared, the next boot opens Menu where the fresh directory led
    // to Game.
    EXPECT_EQ(
        RunGame("store set istutorialcleared true --type string --data-dir " + dir.path()).code, 0);
    r = RunGame("--headless --verbose --max-game-seconds 3 --data-dir " + dir.path());
    EXPECT_NE(r.out.find("scene opened: Menu"), std::string::npos) << r.out;
    std::ifstream previous(dir.path() + "/vialcaster.log.1");
    EXPECT_TRUE(previous.good()) << "the first session's log is kept beside the new one";
}

// A usage error of the store tool touches nothing and names the program like other errors.
TEST(Cli, AStoreUsageErrorLeavesTheDataDirectoryAlone) {
    TempDir tmp;
    // The directory is named but not created, so its absence afterwards shows that the arguments
    // were checked before anything was opened.
    const std::string dir = tmp / "never-made";
    for (const char* args :
         {"store frob", "store get", "store dump extra", "store get k --type int"}) {
        Result r = RunGame(std::string(args) + " --data-dir " + dir);
        EXPECT_EQ(r.code, 2) << args << ": " << r.out;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_EQ(r.out.rfind("vialcaster: ", 0), 0u) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir)) << args;
    }
    Result r = RunGame("store get missing --data-dir " + dir);
    // This command is well formed but finds no value, so the code is 1, not 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.rfind("vialcaster: ", 0), 0u) << r.out;
}

// A scene opened directly gets the boot's record and tables first.
TEST(Cli, AGameOrMenuSceneOpenedDirectlyHasTheBootsData) {
    for (const char* scene : {"Game", "Menu"}) {
        TempDir dir;
        Result r = RunGame(std::string("--headless --verbose --max-game-seconds 4 --scene ") +
                           scene + " --data-dir " + dir.path());
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_NE(r.out.find(std::string("scene opened: ") + scene), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("no room could be chosen"), std::string::npos) << r.out;
        Result dump = RunGame("store get playersavedata --data-dir " + dir.path());
        EXPECT_EQ(dump.code, 0) << scene << ": " << dump.out;
    }
}

// The fixed clock of headless runs must not take a player's energy or set their dates back.
TEST(Cli, AHeadlessRunOnAPlayersStoreKeepsTheirEnergyAndDates) {
    TempDir dir;
    const std::string data = " --data-dir " + dir.path();
    const std::string later = "2026-12-24T18:00:00+00:00";
    ASSERT_EQ(RunGame("store set istutorialcleared true --type string" + data).code, 0);
    ASSERT_EQ(RunGame("store set energy 83 --type int" + data).code, 0);
    ASSERT_EQ(RunGame("store set lastenergytime " + later + " --type string" + data).code, 0);
    Result r = RunGame("--headless --verbose --max-game-seconds 3" + data);
    ASSERT_NE(r.out.find("scene opened: Menu"), std::string::npos) << r.out;
    // stoi stops at the newline after the number. Energy may have grown during the session, so 83
    // is a lower bound.
    EXPECT_GE(std::stoi(RunGame("store get energy" + data).out), 83);
    // In ISO 8601 text of one layout and offset, string order is time order; the output's trailing
    // newline just makes an equal time count as greater, which the comparison accepts.
    EXPECT_GE(RunGame("store get lastenergytime" + data).out, later);
}

// Two games on one data directory would each save over the other's progress.
TEST(Cli, ASecondGameOnTheSameDataDirectoryIsRefused) {
    TempDir dir;
    std::string error;
    auto lock = LockDataDir(dir.path(), error);
    ASSERT_NE(lock, nullptr) << error;
    Result r = RunGame("--headless --max-game-seconds 1 --data-dir " + dir.path());
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(Lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("in use by another"), std::string::npos) << r.out;
    EXPECT_EQ(RunGame("store set energy 5 --type int --data-dir " + dir.path()).code, 1);
    EXPECT_EQ(RunGame("store dump --data-dir " + dir.path()).code, 0);  // reading is harmless
    // Released before the last run, which shows that the refusal came from the lock and not from
    // the directory.
    lock.reset();
    EXPECT_EQ(RunGame("--headless --max-game-seconds 1 --data-dir " + dir.path()).code, 0);
}

}  // namespace

namespace {

TEST(Cli, ABrokenAssetStopsTheStartWithOneLineNamingTheFile) {
    TempDir assets, data;
    // The cases damage a copy, so the shipped assets stay whole for other tests.
    std::filesystem::copy(VIALCASTER_ASSETS_DIR, assets.path(),
                          std::filesystem::copy_options::recursive);
    struct Case {
        const char* file;
        const char* text;
    };
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38, while 1e400 fits
    // neither; both must be refused, as must a misspelt field and an unknown waveform.
    const Case cases[] = {
        {"sfx/SFX_BUFF.json", R"({"duration": 0.5, "waveform": "kazoo"})"},
        {"animators/gate.json", R"({"layers": [{"states": {"a": {"clip": "missing"}}}]})"},
        {"cfx/CFX_HIT.json",
         R"({"name": "CFX_HIT", "components": [{"type": "ParticleSystem", "durashun": 1}]})"},
        {"cfx/CFX_HIT.json",
         R"({"name": "CFX_HIT", "components": [{"type": "ParticleSystem", "duration": 1e400}]})"},
        {"sfx/SFX_BUFF.json", R"({"duration": 1e39, "waveform": "sine"})"},
    };
    for (const auto& c : cases) {
        std::string path = assets.path() + "/" + c.file;
        std::string original;
        {
            std::ifstream in(path);
            original.assign(std::istreambuf_iterator<char>(in), {});
        }
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the game starts.
        std::ofstream(path) << c.text;
        Result r = RunGame("--headless --max-game-seconds 1 --data-dir " + data.path(),
                           "VIALCASTER_ASSETS=" + assets.path() + " ");
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_EQ(Lines(r.out), 1) << r.out;
        EXPECT_NE(r.out.find(c.file), std::string::npos) << r.out;
        // Put back so the next case meets one broken file, its own.
        std::ofstream(path) << original;
    }
}

}  // namespace
