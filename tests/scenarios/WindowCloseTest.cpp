// Closing the game from outside keeps the run as leaving it for the background does: the
// window manager's close (SDL_QUIT pushed into a real window) and the X connection going away
// (a real X server stopped under a running game) both save the skill picked in the room and
// end the game with exit code 0.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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

// Starts an X server on a display it picks itself; its number, or -1.
int StartX(pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x1024x24",
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    return n > 0 ? std::atoi(buf) : -1;
}

TEST(WindowClose, LosingTheXConnectionSavesTheRunAndEndsWithCodeZero) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    TempDir dir;
    std::string bin = VIALCASTER_BINARY, data = " --data-dir " + dir.path();
    ASSERT_EQ(RunCommand(bin + " store set istutorialcleared true --type string" + data).code, 0);
    pid_t x = -1;
    int display = StartX(x);
    ASSERT_GE(display, 0);
    // The bot plays in the window until it has picked a skill; then the server goes.
    std::string cmd = "env -u SDL_VIDEODRIVER DISPLAY=:" + std::to_string(display) + " " + bin +
                      " --autoplay --verbose" + data + " 2>&1";
    FILE* game = popen(cmd.c_str(), "r");
    ASSERT_NE(game, nullptr);
    std::string out, skill;
    char line[4096];
    while (fgets(line, sizeof line, game)) {
        out += line;
        std::string l(line);
        const std::string mark = "bot: skill chosen: ";
        if (skill.empty() && l.starts_with(mark)) {
            skill = l.substr(mark.size(), l.find_last_not_of("\r\n") + 1 - mark.size());
            kill(x, SIGTERM);
            waitpid(x, nullptr, 0);
        }
    }
    int status = pclose(game);
    if (skill.empty()) {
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

}  // namespace
