/*
 * Chooses the data directory, makes sure it can be used and guards it with a file lock.
 * ResolveDataDir has to run first, since LockDataDir and StorePathIn build on the directory it
 * returns and create none themselves. The functions that can fail report it by an empty result
 * plus a one-line error.
 */
#include "app/DataDir.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
    // Reached when HOME is unset or empty. The path is copied because later calls may overwrite
    // getpwuid's result.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir)
        return std::string(pw->pw_dir);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ResolveDataDir(const std::optional<std::string>& flag,
                                          std::string& error) {
    std::string dir;
    if (flag) {
        if (flag->empty()) {
            error = "data directory: --data-dir needs a directory";
            return std::nullopt;
        }
        dir = *flag;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        dir = std::string(xdg) + "/vialcaster";
    } else if (auto home = HomeDir()) {
        dir = *home + "/.local/share/vialcaster";
    } else {
        error = "data directory: neither XDG_DATA_HOME nor HOME is set (use --data-dir DIR)";
        return std::nullopt;
    }

    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) {
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create data directory '" + dir + "': " + ec.message();
            return std::nullopt;
        }
        // The first status still says not_found, so it has to be read again or the new directory
        // would fail the type check below.
        status = fs::status(dir, ec);
    }
    if (ec && status.type() != fs::file_type::directory) {
        error = "cannot use data directory '" + dir + "': " + ec.message();
        return std::nullopt;
    }
    if (status.type() != fs::file_type::directory) {
        error = "data directory '" + dir + "' is not a directory";
        return std::nullopt;
    }
    // Creating a file in a directory takes both write and search permission.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "data directory '" + dir + "' is not writable: " + std::strerror(errno);
        return std::nullopt;
    }
    return dir;
}

std::string StorePathIn(const std::string& dir) {
    if (!dir.empty() && dir.back() == '/') return dir + "store.sqlite";
    return dir + "/store.sqlite";
}

DataDirLock::~DataDirLock() {
    ::close(fd_);
}

std::unique_ptr<DataDirLock> LockDataDir(const std::string& dir, std::string& error) {
    const std::string path =
        (!dir.empty() && dir.back() == '/' ? dir : dir + "/") + "vialcaster.lock";
    // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy would hold
    // the lock after this process had let go.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot lock data directory '" + dir + "': " + std::strerror(errno);
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so the reason is saved before it. EWOULDBLOCK means another open
        // of the file holds the lock.
        const int why = errno;
        ::close(fd);
        error = why == EWOULDBLOCK
                    ? "data directory '" + dir +
                          "' is in use by another vialcaster process; close it first"
                    : "cannot lock data directory '" + dir + "': " + std::strerror(why);
        return nullptr;
    }
    return std::make_unique<DataDirLock>(fd);
}
