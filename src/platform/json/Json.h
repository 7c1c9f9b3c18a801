#pragma once
// The JSON tree type of the game. Member order is kept, so records write in field order.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

using Json = nlohmann::ordered_json;

// Parses text; on failure returns nothing and sets `error` to the parser's message.
std::optional<Json> ParseJson(const std::string& text, std::string& error);
// Reads and parses a file; errors name the file.
std::optional<Json> LoadJsonFile(const std::string& path, std::string& error);
// Shortest decimal text that reads back to the same float.
std::string FloatToShortestText(float v);
// A float as a JSON number that prints in its shortest form.
double FloatToJsonNumber(float v);
