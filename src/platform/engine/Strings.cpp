/*
 * Small text functions that return new strings. Characters are cast to unsigned char before
 * tolower and isspace, which do not accept negative char values.
 */
#include "platform/engine/Strings.h"

#include <cctype>
#include <cmath>

#include "platform/json/Json.h"

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string RemoveSpaces(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string ShortestText(float v) {
    return FloatToShortestText(v);
}

// Rounds in hundredths: 10.000002 becomes about 1000.0002, then 1000, and prints as "10".
std::string PercentText(float v) {
    double hundredths = std::nearbyint(static_cast<double>(v) * 100.0);
    if (hundredths == 0) hundredths = 0;  // no "-0"
    return ShortestText(static_cast<float>(hundredths / 100.0));
}

// The search resumes after the inserted text, so replacing "a" with "aa" ends. An empty from would
// match at every position without end, hence the early return.
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
    if (from.empty()) return s;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}
