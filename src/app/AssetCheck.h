#pragma once
// Loads every designer asset once at start, so a broken one stops the game with one clear
// line naming the file instead of failing later in the middle of a run.

#include <string>

// True when every template, room, effect, animator and sound loads; otherwise `error` names
// the first file at fault.
bool CheckAllAssets(std::string& error);
