// A record's text is written straight from its field table. It must be the very bytes the
// JSON tree prints, for every kind of value a record holds, since saves written either way
// are read back by the same reader and compared by the store.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/PlayerData.h"
#include "platform/json/Reflect.h"

namespace {

enum class Mood { Calm, Cross };

// A list element that is itself a record, so the writer has to nest through a second field table.
struct Inner {
    std::string label;
    float weight = 0;
    static const FieldTable<Inner>& Fields() {
        static const auto t =
            FieldTable<Inner>().Field("label", &Inner::label).Field("weight", &Inner::weight);
        return t;
    }
};

struct Base {
    int id = 0;
    std::string name;
    static const FieldTable<Base>& Fields() {
        static const auto t = FieldTable<Base>().Field("id", &Base::id).Field("name", &Base::name);
        return t;
    }
};

// Every kind of member, an inherited table, and a name given twice (the later one wins).
struct Record : Base {
    bool flag = false;
    long long big = 0;
    unsigned long long huge = 0;
    unsigned char small = 0;
    float f = 0;
    double d = 0;
    Mood mood = Mood::Calm;
    Vector3 at;
    Color tint;
    std::vector<Inner> inner;
    std::vector<float> floats;
    std::vector<std::vector<int>> grid;
    // The braces zero the array; without them the "defaults" case would print indeterminate ints.
    std::array<int, 2> pair{};
    std::string alias;
    static const FieldTable<Record>& Fields() {
        // Inherit enters Base's id and name first, so the last entry, which points "name" at
        // alias, replaces the value but keeps that early place in the text.
        static const auto t = FieldTable<Record>()
                                  .Inherit<Base>()
                                  .Field("flag", &Record::flag)
                                  .Field("big", &Record::big)
                                  .Field("huge", &Record::huge)
                                  .Field("small", &Record::small)
                                  .Field("f", &Record::f)
                                  .Field("d", &Record::d)
                                  .Field("mood", &Record::mood)
                                  .Field("at", &Record::at)
                                  .Field("tint", &Record::tint)
                                  .Field("inner", &Record::inner)
                                  .Field("floats", &Record::floats)
                                  .Field("grid", &Record::grid)
                                  .Field("pair", &Record::pair)
                                  .Field("name", &Record::alias);
        return t;
    }
};

// The text, or what the printer threw: text it refuses must be refused both ways.
template <class Fn>
std::string Printed(Fn fn) {
    // Returning the exception's message as well means both printers must refuse for the same
    // reason, not merely both fail.
    try {
        return fn();
    } catch (const Json::exception& e) {
        return std::string("refused: ") + e.what();
    }
}

TEST(JsonTextTest, TextMatchesTheTreeForEveryKindOfValue) {
    // Static storage lets the lambdas below use these without a capture, and only a lambda without
    // captures converts to the plain function pointer in Case.
    static constexpr float inf = std::numeric_limits<float>::infinity();
    static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        void (*fill)(Record&);
    };
    const Case cases[] = {
        {"defaults", [](Record&) {}},
        {"plain text and numbers",
         [](Record& r) {
             r.id = -42;
             r.name = "Thorn Wand";
             r.alias = "later value, first place";
             r.flag = true;
             r.f = 0.05f;
             r.d = 0.1;
             r.mood = Mood::Cross;
             r.pair = {7, -7};
         }},
        {"escapes, control bytes, UTF-8 and DEL",
         [](Record& r) {
             r.name = "quote \" backslash \\ tab \t newline \n bell \a nul";
             // Appended separately, because a nul inside the literal would end the string there.
             r.name.push_back('\0');
             r.alias = "caf\xc3\xa9 \xe2\x9c\x93 \x7f end";
         }},
        {"bytes that are not UTF-8",
         [](Record& r) {
             // 0xff occurs in no UTF-8 sequence. It sits in a nested record, so the refusal has to
             // come out from inside a list.
             r.inner = {{"bad \xff byte", 1}};
         }},
        {"UTF-8 cut short", [](Record& r) { r.alias = "cut short \xe2\x9c"; }},
        {"integer limits",
         [](Record& r) {
             r.id = std::numeric_limits<int>::min();
             r.big = std::numeric_limits<long long>::min();
             r.huge = std::numeric_limits<unsigned long long>::max();
             r.small = 255;
         }},
        {"floats at the edges",
         [](Record& r) {
             // Negative zero compares equal to 0 yet prints with a sign, so a shortcut that tests
             // for zero would lose it.
             r.f = -0.0f;
             r.d = 1e300;
             // The list runs from the smallest subnormal, 1.4e-45, to just under the float limit;
             // 123456789 has no exact float and is held as 123456792.
             r.floats = {0, 1, 5, -2.5f, 1e-5f, 1e20f, 3.4e38f, 1.4e-45f, 123456789.f, 0.3f};
         }},
        {"numbers JSON has no word for",
         [](Record& r) {
             r.f = nan;
             r.d = -std::numeric_limits<double>::infinity();
             r.floats = {inf, -inf, nan};
             r.at = {nan, inf, 1};
         }},
        {"nested records and lists",
         [](Record& r) {
             r.inner = {{"a", 1.5f}, {"", 0}, {"\xf0\x9f\x8c\xb9", -1e-3f}};
             // The first row is empty, so a list without elements is printed inside another list.
             r.grid = {{}, {1}, {2, 3}};
             r.tint = {0.25f, 0.5f, 1, 0.1f};
         }},
    };
    for (const auto& c : cases) {
        Record r;
        c.fill(r);
        // The same record is printed twice: straight to text, and through the tree that Write
        // builds.
        EXPECT_EQ(Printed([&] { return WriteToJsonText(r); }),
                  Printed([&] { return Record::Fields().Write(r).dump(); }))
            << c.what;
    }
}

// Long strings are checked several bytes at a time: a byte that needs escaping must be seen
// wherever it sits.
TEST(JsonTextTest, ABytePrintedSpeciallyIsSeenAtAnyPlaceInAString) {
    // The nul is built by count, since a literal "\0" would convert to an empty string.
    const std::string specials[] = {"\"",   "\\",       "\n",  "\x1f", std::string(1, '\0'),
                                    "\x7f", "\xc3\xa9", "\xff"};
    for (const std::string& special : specials) {
        // At 0 the special leads the string and at 19 it ends it; the filler adds up to 19, so a
        // one-byte special gives 20 bytes wherever it sits.
        for (size_t at = 0; at < 20; ++at) {
            Record r;
            r.inner = {{std::string(at, 'a') + special + std::string(19 - at, 'b'), 0}};
            EXPECT_EQ(Printed([&] { return WriteToJsonText(r); }),
                      Printed([&] { return Record::Fields().Write(r).dump(); }))
                << "byte " << static_cast<int>(static_cast<unsigned char>(special[0])) << " at "
                << at;
        }
    }
}

TEST(JsonTextTest, APlayerRecordWithManyPiecesReadsBackTheSame) {
    PlayerData pd;
    pd.playerName = "H\xc3\xa9ro";
    pd.goldCoins = 1234567;
    for (int i = 0; i < 50; ++i) {
        SaveEquipment e;
        e.equipmentID = "weapon_" + std::to_string(i);
        e.instance_id = 1000 + i;
        BonusStats b;
        // Multiples of 0.1f are inexact in binary, so the round trip needs enough digits to
        // restore the same float.
        b.bonusValue = 0.1f * static_cast<float>(i);
        e.bonusStats = {b};
        pd.equipmentList.push_back(e);
    }
    const std::string text = WriteToJsonText(pd);
    EXPECT_EQ(text, PlayerData::Fields().Write(pd).dump());
    PlayerData back;
    std::string error;
    ASSERT_TRUE(ReadFromJsonText(back, text, error)) << error;
    // Comparing the rewritten text covers the written fields without naming them one by one.
    EXPECT_EQ(WriteToJsonText(back), text);
}

}  // namespace
