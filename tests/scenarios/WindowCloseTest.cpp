// Closing the game from outside keeps the run as leaving it for the background does: the
// window manager's close (SDL_QUIT pushed into a real window) and the X connection or the
// window going away under a running game (a real X server) save the skill picked in the room
// and end the game with exit code 0.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "run/SaveRunData.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/WindowGame.h"

namespace {

bool SavedRunHolds(const std::string& record, const std::string& skill) {
    auto j = Json::parse(record, nullptr, false);
    if (j.is_discarded() || !j.contains("skillList")) return false;
    for (const auto& s : j["skillList"])
        if (s.value("skillName", "") == skill) return true;
    return false;
}

class WindowCloseTest : public WindowGame {};

TEST_F(WindowCloseTest, TheWindowManagersCloseKeepsTheSkillPickedInTheRoom) {
    std::string skill = StartRun();
    ASSERT_FALSE(skill.empty());
    store->DeleteKey(SaveRunData::kKey);  // only the close may write it now
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window->PumpEvents(*engine);
    EXPECT_TRUE(window->closeRequested());
    ASSERT_TRUE(store->HasKey(SaveRunData::kKey));
    EXPECT_TRUE(SavedRunHolds(store->GetString(SaveRunData::kKey, ""), skill))
        << store->GetString(SaveRunData::kKey, "");
}

// Starts an X server on a free display; its number, or -1.
int StartX(pid_t& pid) {
    namespace fs = std::filesystem;
    for (int n = 100 + int(getpid() % 300), tries = 0; tries < 50; ++n, ++tries) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (fs::exists(socket) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        pid = fork();
        if (pid == 0) {
            std::string display = ":" + std::to_string(n);
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "640x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (fs::exists(socket)) return n;
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // lost the race for it
            usleep(50 * 1000);
        }
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    return -1;
}

// The outside ends a window can meet on X: the server stopping, the server dropping the
// game's connection (xdotool windowkill, as a session's end does), and the window destroyed
// under the game (xdotool windowclose). Each used to end the game with an X error and code 1.
TEST(WindowClose, LosingTheXConnectionOrTheWindowSavesTheRunAndEndsWithCodeZero) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    bool xdotool = std::system("command -v xdotool >/dev/null 2>&1") == 0;
    struct Case {
        const char* what;
        const char* xdotool;  // the command that ends it; null: the server stops
    };
    const Case cases[] = {
        {"the X server stops", nullptr},
        {"the connection is killed", "windowkill"},
        {"the window is destroyed", "windowclose"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdotool && !xdotool) {
            ADD_FAILURE() << "xdotool is not installed (Debian package xdotool)";
            continue;
        }
        TempDir dir;
        std::string bin = VIALCASTER_BINARY, data = " --data-dir " + dir.path();
        ASSERT_EQ(RunCommand(bin + " store set istutorialcleared true --type string" + data).code,
                  0);
        pid_t x = -1;
        int display = StartX(x);
        ASSERT_GE(display, 0);
        std::string env = "env -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(display) + " ";
        // The bot plays in the window until it has picked a skill; then the end comes.
        // A game that never gets there is stopped rather than waited for.
        FILE* game = popen(
            (env + "timeout 120 " + bin + " --autoplay --verbose" + data + " 2>&1").c_str(), "r");
        ASSERT_NE(game, nullptr);
        std::string out, skill;
        char line[4096];
        while (fgets(line, sizeof line, game)) {
            out += line;
            std::string l(line);
            const std::string mark = "bot: skill chosen: ";
            if (!skill.empty() || !l.starts_with(mark)) continue;
            skill = l.substr(mark.size(), l.find_last_not_of("\r\n") + 1 - mark.size());
            if (c.xdotool) {
                RunCommand(env + "xdotool search --name Vialcaster " + c.xdotool + " %@");
            } else {
                kill(x, SIGTERM);
                waitpid(x, nullptr, 0);
                x = -1;
            }
        }
        int status = pclose(game);
        if (x > 0) {
            kill(x, SIGTERM);
            waitpid(x, nullptr, 0);
        }
        ASSERT_FALSE(skill.empty()) << out;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_EQ(out.find("X Error"), std::string::npos) << out;
        EXPECT_EQ(out.find("XIO"), std::string::npos) << out;
        CommandResult saved = RunCommand(bin + " store get " + SaveRunData::kKey + data);
        EXPECT_TRUE(SavedRunHolds(saved.out, skill)) << saved.out;
    }
}

}  // namespace
