/*
 * Pins down how reading and writing JSON behave on awkward input. Text that cannot be parsed fails
 * with a one-line error, while text that parses is read leniently: a value of the wrong kind costs
 * a warning, and an outsized number is clamped. Piece and Holder are small records whose field
 * tables drive both reading and writing.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "platform/json/Reflect.h"

namespace {

// Every failure of the JSON library is an ordinary error, never an exception.
TEST(ParseJson, EveryLibraryErrorIsAnErrorLine) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {R"({"goldCoins": 1e400})", "1e400"},
        {R"([-1e400])", "1e400"},
        {"{\"a\": \"\xff\"}", "syntax error"},
        {R"({"a": 1,})", "syntax error"},
        {"", "syntax error"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

struct Piece {
    std::string id;
    int count = 0;
    static const FieldTable<Piece>& Fields() {
        static const auto t =
            FieldTable<Piece>().Field("id", &Piece::id).Field("count", &Piece::count);
        return t;
    }
};

struct Holder {
    int gold = 0;
    float rate = 0;
    std::vector<Piece> pieces;
    Piece single;
    static const FieldTable<Holder>& Fields() {
        static const auto t = FieldTable<Holder>()
                                  .Field("gold", &Holder::gold)
                                  .Field("rate", &Holder::rate)
                                  .Field("pieces", &Holder::pieces)
                                  .Field("single", &Holder::single);
        return t;
    }
};

TEST(LenientRead, ABadElementCostsOnlyThatElement) {
    ScopedLogCapture log;
    Holder h;
    std::string err;
    int warnings = 0;
    // Three values do not fit: the string "2" in pieces[1].count, the bare 7 at pieces[2] and the
    // false in single.count.
    ASSERT_TRUE(ReadFromJsonText(h,
                                 R"({"pieces": [{"id": "a", "count": 1}, {"id": "b", "count": "2"},
                                                 7, {"id": "c", "count": 3}],
                                     "single": {"id": "s", "count": false}})",
                                 err, &warnings));
    // Element "b" goes as a whole although its id was fine, so "c" moves up to index 1.
    ASSERT_EQ(h.pieces.size(), 2u);
    EXPECT_EQ(h.pieces[0].id, "a");
    EXPECT_EQ(h.pieces[1].id, "c");
    EXPECT_EQ(h.single.id, "s");  // the bad member alone is skipped
    EXPECT_EQ(warnings, 3);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "pieces[1].count"));
}

TEST(LenientRead, NumbersBeyondTheirTypeAreClampedAndWriteBackAsNumbers) {
    struct Case {
        const char* text;
        int gold;
        float rate;
    };
    // 18446744073709551615 is 2^64 - 1, which a plain narrowing would turn into -1; 1e-50 is too
    // small for a float and becomes 0.
    const Case cases[] = {
        {R"({"gold": 99999999999, "rate": 1e39})", INT_MAX, FLT_MAX},
        {R"({"gold": -99999999999, "rate": -1e300})", INT_MIN, -FLT_MAX},
        {R"({"gold": 18446744073709551615, "rate": 1e-50})", INT_MAX, 0.0f},
    };
    for (const auto& c : cases) {
        Holder h;
        std::string err;
        ASSERT_TRUE(ReadFromJsonText(h, c.text, err)) << err;
        EXPECT_EQ(h.gold, c.gold) << c.text;
        EXPECT_EQ(h.rate, c.rate) << c.text;
        // JSON has no infinity, so a rate that was not clamped could not come back as a number.
        Json back = Json::parse(WriteToJsonText(h));
        EXPECT_TRUE(back["rate"].is_number()) << back.dump();
    }
    // A value that grew past float range in play is written as the largest float.
    Holder h;
    // The product overflows to infinity.
    h.rate = FLT_MAX * 2;
    EXPECT_EQ(Json::parse(WriteToJsonText(h))["rate"].get<float>(), FLT_MAX);
}

}  // namespace
