#include "platform/json/Json.h"

#include <charconv>
#include <fstream>
#include <sstream>

std::optional<Json> ParseJson(const std::string& text, std::string& error) {
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        // Parse again with exceptions only to get the parser's position message.
        try {
            Json again = Json::parse(text);
            (void)again;
        } catch (const Json::parse_error& e) {
            error = e.what();
            return std::nullopt;
        }
        error = "not valid JSON";
        return std::nullopt;
    }
    return j;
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
    // The double nearest to the float's shortest decimal prints back as that decimal.
    std::string s = FloatToShortestText(v);
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}
