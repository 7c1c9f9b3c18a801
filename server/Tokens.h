#pragma once
// Signed bearer tokens: "<kind>.<id>.<expiry>.<mac>". Any process holding the
// same key accepts them, so service processes keep no session state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcs {

enum class TokenKind { Session, SocialAccess };

class TokenSigner {
public:
    explicit TokenSigner(std::string key);
    std::string issue(TokenKind kind, int64_t id, int64_t expiresAt) const;
    // The id when the token is well formed, of that kind, signed by our key and
    // not expired at `now` (unix seconds).
    std::optional<int64_t> verify(TokenKind kind, std::string_view token, int64_t now) const;

private:
    std::string key_;
};

// Reads the key from `path`, creating it (32 random bytes as hex, owner-only)
// when `create` is set and the file is missing. Throws on a short or unreadable key.
std::string loadSessionKey(const std::string& path, bool create);

}  // namespace vcs
