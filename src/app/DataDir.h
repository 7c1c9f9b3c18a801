#pragma once
// Where the game keeps its data (the settings store, analytics): --data-dir, else
// $XDG_DATA_HOME/vialcaster, else $HOME/.local/share/vialcaster.

#include <memory>
#include <optional>
#include <string>

// Picks the data directory and creates it (with its parents) when absent. Returns nothing
// and sets `error` to one line naming the directory when it cannot be created, is not a
// directory or is not writable. An XDG_DATA_HOME that is empty or relative is ignored, as
// the XDG base directory rules ask.
std::optional<std::string> ResolveDataDir(const std::optional<std::string>& flag,
                                          std::string& error);

// The settings store file in `dir`: dir + "/store.sqlite".
std::string StorePathIn(const std::string& dir);

// While held, no other game process may use the directory: an exclusive flock on
// dir + "/vialcaster.lock", which the system drops when the process ends, however it ends.
class DataDirLock {
public:
    explicit DataDirLock(int fd) : fd_(fd) {}
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

private:
    int fd_;
};

// Takes the lock; when another process holds it returns null and sets `error` to one line
// naming the directory.
std::unique_ptr<DataDirLock> LockDataDir(const std::string& dir, std::string& error);
