/*
 * Issues and checks signed bearer tokens and loads the signing key. A token carries its kind, id
 * and expiry as plain text, closed by an HMAC-SHA256 over exactly that text, so verify needs
 * nothing but the key and reads the fields only after the MAC matches.
 */
#include "Tokens.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Crypto.h"

namespace vcs {

static const char* prefixOf(TokenKind kind) {
    return kind == TokenKind::Session ? "s" : "a";
}

TokenSigner::TokenSigner(std::string key) : key_(std::move(key)) {}

std::string TokenSigner::issue(TokenKind kind, int64_t id, int64_t expiresAt) const {
    std::string body =
        std::string(prefixOf(kind)) + "." + std::to_string(id) + "." + std::to_string(expiresAt);
    return body + "." + toHex(hmacSha256(key_, body));
}

// Succeeds only when the whole text is one number: "12x" stops early and fails. INT64_MAX has 19
// digits, and from_chars reports overflow within that length.
static bool parseInt(std::string_view text, int64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::optional<int64_t> TokenSigner::verify(TokenKind kind, std::string_view token,
                                           int64_t now) const {
    if (token.size() > 200) return std::nullopt;
    size_t macDot = token.rfind('.');
    if (macDot == std::string_view::npos) return std::nullopt;
    std::string_view body = token.substr(0, macDot);
    if (!equalConstantTime(toHex(hmacSha256(key_, body)), token.substr(macDot + 1)))
        return std::nullopt;
    size_t a = body.find('.');
    size_t b = body.find('.', a == std::string_view::npos ? a : a + 1);
    if (a == std::string_view::npos || b == std::string_view::npos) return std::nullopt;
    // The kind is part of the signed text, so a session token ("s") fails here when a social
    // access token ("a") is wanted, even though its MAC is valid.
    if (body.substr(0, a) != prefixOf(kind)) return std::nullopt;
    int64_t id = 0, expiry = 0;
    if (!parseInt(body.substr(a + 1, b - a - 1), id) || !parseInt(body.substr(b + 1), expiry))
        return std::nullopt;
    // A token whose expiry equals `now` is already expired.
    if (expiry <= now || id <= 0) return std::nullopt;
    return id;
}

std::string loadSessionKey(const std::string& path, bool create) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!create) throw std::runtime_error("cannot read the session key file " + path);
        // The umask makes the new file mode 0600 from the moment it exists. It is process-wide, so
        // it is restored right after the open.
        mode_t old = umask(077);
        std::ofstream out(path, std::ios::binary);
        umask(old);
        out << toHex(randomBytes(32)) << "\n";
        if (!out.flush()) throw std::runtime_error("cannot write the session key file " + path);
        // Reading the file back sends a new key through the same trimming and length check; with
        // create false, a second failure throws instead of recursing again.
        return loadSessionKey(path, false);
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string key = ss.str();
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r' || key.back() == ' '))
        key.pop_back();
    if (key.size() < 32)
        throw std::runtime_error("the session key in " + path + " is shorter than 32 bytes");
    return key;
}

}  // namespace vcs
