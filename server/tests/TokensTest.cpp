/*
 * Issues one token and checks that verify gives back its account id just for the same kind, key
 * and text, and only before the expiry time.
 */
#include <gtest/gtest.h>

#include "Tokens.h"

namespace vcs {
namespace {

TEST(Tokens, AcceptsOnlyAnUntouchedTokenOfItsKindBeforeItsExpiry) {
    TokenSigner signer(std::string(32, 'k'));
    TokenSigner otherKey(std::string(32, 'x'));
    std::string good = signer.issue(TokenKind::Session, 42, 1000);
    ASSERT_EQ(signer.verify(TokenKind::Session, good, 999), 42);

    // Each edit changes one readable field and leaves the signature as it was, so verify must
    // notice that the two no longer match.
    std::string otherId = good;
    otherId.replace(otherId.find(".42."), 4, ".43.");
    std::string longer = good;
    longer.replace(longer.find(".1000."), 6, ".9000.");
    struct Case {
        const char* name;
        std::string token;
        TokenKind kind;
        int64_t now;
    };
    // The expiry itself is already too late: 999 passed above, 1000 must fail. The other rows use
    // 10, so expiry cannot be what rejects them.
    const Case cases[] = {
        {"expired", good, TokenKind::Session, 1000},
        {"another kind", good, TokenKind::SocialAccess, 10},
        {"another account", otherId, TokenKind::Session, 10},
        {"later expiry", longer, TokenKind::Session, 10},
        {"another key", otherKey.issue(TokenKind::Session, 42, 1000), TokenKind::Session, 10},
        {"cut short", good.substr(0, good.size() - 1), TokenKind::Session, 10},
        {"empty", "", TokenKind::Session, 10},
        {"no dots", "abcdef", TokenKind::Session, 10},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(signer.verify(c.kind, c.token, c.now).has_value()) << c.name;
}

}  // namespace
}  // namespace vcs
