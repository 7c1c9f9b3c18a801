/*
 * Tests how the data directory is chosen, created and locked. The fixture points HOME into a
 * temporary directory and clears XDG_DATA_HOME, so each of its tests begins from known settings
 * and adds the variable or flag it needs; Resolve gathers the result and its message. The lock
 * test needs a second process, because it checks that the lock goes when its holder is killed.
 */
#include "app/DataDir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test sets HOME and XDG_DATA_HOME as it needs; the real values come back afterwards.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from an empty one, so TearDown can unset
            // it again instead of leaving it empty.
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", (tmp_ / "home").c_str(), 1);
        unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    std::optional<std::string> Resolve(const std::optional<std::string>& flag) {
        error_.clear();
        return ResolveDataDir(flag, error_);
    }

    TempDir tmp_;
    std::string error_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DataDirTest, FlagWinsAndIsCreatedWithItsParents) {
    setenv("XDG_DATA_HOME", (tmp_ / "xdg").c_str(), 1);
    const std::string flag = tmp_ / "a/b/c";
    EXPECT_EQ(Resolve(flag), flag) << error_;
    EXPECT_TRUE(fs::is_directory(flag));
    EXPECT_FALSE(fs::exists(tmp_ / "xdg"));
    EXPECT_EQ(Resolve(flag), flag) << "an existing directory is used as it is";
}

TEST_F(DataDirTest, XdgDataHomeWhenNoFlag) {
    setenv("XDG_DATA_HOME", (tmp_ / "xdg").c_str(), 1);
    EXPECT_EQ(Resolve(std::nullopt), tmp_ / "xdg/vialcaster") << error_;
    EXPECT_TRUE(fs::is_directory(tmp_ / "xdg/vialcaster"));
}

TEST_F(DataDirTest, HomeWhenXdgDataHomeIsUnsetEmptyOrRelative) {
    const std::string expected = tmp_ / "home/.local/share/vialcaster";
    EXPECT_EQ(Resolve(std::nullopt), expected) << error_;
    EXPECT_TRUE(fs::is_directory(expected));
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Resolve(std::nullopt), expected) << error_;
    // A relative path would depend on the working directory, so it is ignored like an empty one
    // and HOME decides.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    EXPECT_EQ(Resolve(std::nullopt), expected) << error_;
    EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(DataDirTest, ARegularFileFailsAndIsLeftAlone) {
    const std::string file = tmp_ / "file";
    WriteFileBytes(file, "data");
    EXPECT_EQ(Resolve(file), std::nullopt);
    EXPECT_EQ(error_, "data directory '" + file + "' is not a directory");
    EXPECT_EQ(ReadFileBytes(file), "data");

    // A regular file can't be a parent directory, so this fails at creation and gets another
    // message than the file itself.
    EXPECT_EQ(Resolve(file + "/sub"), std::nullopt);
    EXPECT_NE(error_.find("cannot create data directory '" + file + "/sub'"), std::string::npos)
        << error_;
    EXPECT_EQ(error_.find('\n'), std::string::npos);
}

TEST_F(DataDirTest, AnEmptyFlagFails) {
    // An empty string is a flag that was given, unlike nullopt, so it is an error and doesn't fall
    // back to HOME.
    EXPECT_EQ(Resolve(std::string()), std::nullopt);
    EXPECT_FALSE(error_.empty());
}

TEST_F(DataDirTest, ADirectoryThatIsNotWritableFails) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    const std::string dir = tmp_ / "locked";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0500);
    EXPECT_EQ(Resolve(dir), std::nullopt);
    EXPECT_NE(error_.find("data directory '" + dir + "' is not writable"), std::string::npos)
        << error_;
    EXPECT_EQ(Resolve(dir + "/sub"), std::nullopt);
    EXPECT_NE(error_.find("cannot create"), std::string::npos) << error_;
    chmod(dir.c_str(), 0700);
}

TEST(StorePathIn, AppendsTheStoreFileName) {
    EXPECT_EQ(StorePathIn("/data/vialcaster"), "/data/vialcaster/store.sqlite");
    EXPECT_EQ(StorePathIn("/data/vialcaster/"), "/data/vialcaster/store.sqlite");
    EXPECT_EQ(StorePathIn("rel"), "rel/store.sqlite");
}

// The lock belongs to the open file: a second holder is refused until the first closes or
// its process dies, even killed with SIGKILL.
TEST(DataDirLock, OneHolderAtATimeAndFreedWhenTheHolderDies) {
    TempDir dir;
    std::string error;
    auto first = LockDataDir(dir.path(), error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(LockDataDir(dir.path(), error), nullptr);
    EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
    // Released before the fork: the child would otherwise inherit the open file, and with it the
    // lock.
    first.reset();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string e;
        std::unique_ptr<DataDirLock> held;
        // The parent's probes take the lock for moments, so a single attempt could fail.
        while (!(held = LockDataDir(dir.path(), e)))
            usleep(1000);
        pause();
        _exit(0);
    }
    bool refused = false;
    // The child needs time to get the lock, so the parent probes up to 200 times with 10 ms
    // between, about 2 seconds of waiting; a probe that succeeds is released at once to leave the
    // lock free for the child.
    for (int i = 0; i < 200 && !refused; ++i) {
        auto probe = LockDataDir(dir.path(), error);
        refused = probe == nullptr;
        if (!refused) {
            probe.reset();
            usleep(10000);
        }
    }
    EXPECT_TRUE(refused);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child's end makes sure that the kernel has closed its files before the last
    // attempt.
    waitpid(child, &status, 0);
    EXPECT_NE(LockDataDir(dir.path(), error), nullptr) << error;
}

}  // namespace
