#pragma once
// Loads every designer asset once at start, so a broken one stops the game with one clear
// line naming the file instead of failing later in the middle of a run.

#include <string>

struct TemplateNode;

// True when every template, room, effect, scene, animator and sound loads and every canvas
// that holds a button or toggle takes pointer input (has an enabled GraphicRaycaster);
// otherwise `error` names the first file at fault.
bool CheckAllAssets(std::string& error);

// The canvas rule alone for one template or scene root; `file` names it in `error`.
bool CheckCanvasesTakePointer(const TemplateNode& root, const std::string& file,
                              std::string& error);
