#include "platform/json/Json.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

std::optional<Json> ParseJson(const std::string& text, std::string& error) {
    // Every failure of the library (bad syntax, a number beyond double range, bad UTF-8)
    // arrives as one of its exceptions; callers see one error line, never a throw.
    try {
        return Json::parse(text);
    } catch (const Json::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

std::optional<Json> LoadJsonFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open file";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string perr;
    auto j = ParseJson(ss.str(), perr);
    if (!j) error = path + ": " + perr;
    return j;
}

std::string FloatToShortestText(float v) {
    char buf[32];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, ptr);
}

double FloatToJsonNumber(float v) {
    // JSON has no infinities or NaN (the library would write null): keep the nearest number.
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) v = v < 0 ? -FLT_MAX : FLT_MAX;
    // The double nearest to the float's shortest decimal prints back as that decimal.
    std::string s = FloatToShortestText(v);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}
