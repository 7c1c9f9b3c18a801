/*
 * Checks that DateTime::Parse() keeps both the instant and the written offset: 05:13:25+02:00 has
 * the same unixSeconds as 03:13:25+00:00, yet ToString() returns each text unchanged.
 */
#include <gtest/gtest.h>

#include "platform/time/DateTime.h"

TEST(DateTime, IsoTextWithOffsetReadsBackExactly) {
    auto d = DateTime::Parse("2026-12-23T03:13:25+00:00");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ToString(), "2026-12-23T03:13:25+00:00");
    auto shifted = DateTime::Parse("2026-12-23T05:13:25+02:00");
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->unixSeconds, d->unixSeconds);  // the same instant
    EXPECT_EQ(shifted->ToString(), "2026-12-23T05:13:25+02:00");
    auto west = DateTime::Parse("2026-12-22T22:13:25-05:00");
    ASSERT_TRUE(west);
    EXPECT_EQ(west->unixSeconds, d->unixSeconds);
    EXPECT_EQ(west->ToString(), "2026-12-22T22:13:25-05:00");
    EXPECT_DOUBLE_EQ(d->AddSeconds(90).SecondsSince(*d), 90);
}

// A date without a time is refused too, and so is a valid text with anything after it.
TEST(DateTime, RejectsTextThatIsNotADate) {
    for (const char* bad : {"", "yesterday", "2026-12-23", "2026-13-40T99:00:00+00:00",
                            "2026-12-23T03:13:25+00:00 trailing"})
        EXPECT_FALSE(DateTime::Parse(bad)) << bad;
}
