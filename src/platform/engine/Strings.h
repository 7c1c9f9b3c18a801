#pragma once
// Text helpers for the game's name lookups (ids compare ignoring case, some also trimmed).

#include <string>
#include <string_view>

std::string ToLower(std::string_view s);
std::string Trim(std::string_view s);
std::string RemoveSpaces(std::string_view s);  // removes every blank
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
// Shortest decimal text of a float that reads back to the same value ("12.5", "-3", "0.15").
std::string ShortestText(float v);
// A percentage for a log line: to two decimals, trailing zeros dropped ("10", "13.32"), so the
// float arithmetic behind it does not show ("10.000002").
std::string PercentText(float v);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);
