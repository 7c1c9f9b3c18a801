#pragma once
// Where the game keeps its data (the settings store, analytics): --data-dir, else
// $XDG_DATA_HOME/vialcaster, else $HOME/.local/share/vialcaster.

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
