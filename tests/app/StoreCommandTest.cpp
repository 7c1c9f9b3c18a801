// The `store` tool's verbs and errors, as a table of cases against a seeded memory store,
// plus the dump format and a round trip through the SQLite store.

#include "app/StoreCommand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace {

// The dump of a store filled by Seed, keys in sorted order. It must change together with Seed,
// since rows that leave the store alone are compared with it.
constexpr const char* kSeedDump = R"({"level":7,"name":"Ada","volume":0.25})";

// One run of the tool and what must come of it. type is the --type value, with nullopt for a
// command line without one. An empty dumpAfter stands for an unchanged store, that is kSeedDump.
struct StoreCase {
    const char* name;
    std::string verb;
    std::vector<std::string> args;
    std::optional<std::string> type;
    int exitCode;
    std::string out;          // exact stdout
    std::string errContains;  // empty: stderr must be empty
    std::string dumpAfter;    // the store afterwards
};

std::ostream& operator<<(std::ostream& os, const StoreCase& c) {
    return os << c.name;
}

// Stores one value of each type. 0.25 is exact in binary, so its printed form doesn't hang on
// rounding.
void Seed(ISettingsStore& store) {
    store.SetString("name", "Ada");
    store.SetInt("level", 7);
    store.SetFloat("volume", 0.25f);
}

class StoreCommandCaseTest : public ::testing::TestWithParam<StoreCase> {};

// Each row gets a fresh seeded store, so rows don't affect each other and may run in any order. A
// row checks four things at once: exit code, stdout, stderr and the store left behind.
TEST_P(StoreCommandCaseTest, Runs) {
    const StoreCase& c = GetParam();
    auto store = MakeMemorySettingsStore();
    Seed(*store);
    std::ostringstream out, err;
    EXPECT_EQ(RunStoreCommand(c.verb, c.args, c.type, *store, out, err), c.exitCode) << err.str();
    EXPECT_EQ(out.str(), c.out);
    if (c.errContains.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        EXPECT_NE(err.str().find(c.errContains), std::string::npos) << err.str();
        // One line: the message and its newline.
        EXPECT_EQ(err.str().find('\n'), err.str().size() - 1) << err.str();
    }
    // Checked for failing rows too: a refused command must leave the store as Seed made it.
    EXPECT_EQ(DumpStoreJson(*store), c.dumpAfter.empty() ? kSeedDump : c.dumpAfter);
}

std::string Dump(const char* json) {
    return json;
}

// Exit code 2 means a misused command line, 1 a proper one whose key is absent. The number rows
// sit at the limits: 2147483647 is the largest 32-bit int and passes, 2147483648 is refused, and
// 1e39 is above a float's largest value of about 3.4e38. A dump also shows the type: float 2
// appears as 2.0, int 3 as 3. Setting a key with another type replaces both its value and its
// type.
const StoreCase kCases[] = {
    // dump
    {"DumpPrintsOneSortedJsonObject", "dump", {}, {}, 0, std::string(kSeedDump) + "\n", "", ""},
    {"DumpTakesNoArguments", "dump", {"name"}, {}, 2, "", "store dump takes no arguments", ""},
    // get
    {"GetStringIsRaw", "get", {"name"}, {}, 0, "Ada\n", "", ""},
    {"GetInt", "get", {"level"}, {}, 0, "7\n", "", ""},
    {"GetFloatIsShortest", "get", {"volume"}, {}, 0, "0.25\n", "", ""},
    {"GetAbsentKeyFails", "get", {"missing"}, {}, 1, "", "store get: no key 'missing'", ""},
    {"GetWithoutKey", "get", {}, {}, 2, "", "store get takes 1 argument, got 0", ""},
    {"GetWithTwoKeys",
     "get",
     {"name", "level"},
     {},
     2,
     "",
     "store get takes 1 argument, got 2",
     ""},
    {"GetWithType", "get", {"name"}, "string", 2, "", "--type is only for set", ""},
    // set
    {"SetString",
     "set",
     {"title", "Dr \"A\""},
     "string",
     0,
     "",
     "",
     Dump(R"({"level":7,"name":"Ada","title":"Dr \"A\"","volume":0.25})")},
    {"SetStringReplacesValue",
     "set",
     {"name", "Bea"},
     "string",
     0,
     "",
     "",
     Dump(R"({"level":7,"name":"Bea","volume":0.25})")},
    {"SetIntNegative",
     "set",
     {"level", "-12"},
     "int",
     0,
     "",
     "",
     Dump(R"({"level":-12,"name":"Ada","volume":0.25})")},
    {"SetIntMax",
     "set",
     {"level", "2147483647"},
     "int",
     0,
     "",
     "",
     Dump(R"({"level":2147483647,"name":"Ada","volume":0.25})")},
    {"SetFloat",
     "set",
     {"volume", "0.1"},
     "float",
     0,
     "",
     "",
     Dump(R"({"level":7,"name":"Ada","volume":0.1})")},
    {"SetFloatWhole",
     "set",
     {"volume", "2"},
     "float",
     0,
     "",
     "",
     Dump(R"({"level":7,"name":"Ada","volume":2.0})")},
    {"SetReplacesType",
     "set",
     {"level", "high"},
     "string",
     0,
     "",
     "",
     Dump(R"({"level":"high","name":"Ada","volume":0.25})")},
    {"SetIntToFloatKey",
     "set",
     {"volume", "3"},
     "int",
     0,
     "",
     "",
     Dump(R"({"level":7,"name":"Ada","volume":3})")},
    {"SetWithoutType", "set", {"level", "8"}, {}, 2, "", "store set needs --type", ""},
    {"SetUnknownType", "set", {"level", "8"}, "double", 2, "", "unknown type 'double'", ""},
    {"SetIntNotANumber", "set", {"level", "12x"}, "int", 2, "", "'12x' is not an int", ""},
    {"SetIntFraction", "set", {"level", "1.5"}, "int", 2, "", "'1.5' is not an int", ""},
    {"SetIntEmpty", "set", {"level", ""}, "int", 2, "", "'' is not an int", ""},
    {"SetIntTooBig",
     "set",
     {"level", "2147483648"},
     "int",
     2,
     "",
     "outside the 32-bit int range",
     ""},
    {"SetFloatNotANumber", "set", {"volume", "loud"}, "float", 2, "", "'loud' is not a float", ""},
    {"SetFloatTrailingText",
     "set",
     {"volume", "0.5x"},
     "float",
     2,
     "",
     "'0.5x' is not a float",
     ""},
    {"SetFloatTooBig", "set", {"volume", "1e39"}, "float", 2, "", "outside the float range", ""},
    {"SetWithOneArgument",
     "set",
     {"level"},
     "int",
     2,
     "",
     "store set takes 2 arguments, got 1",
     ""},
    {"SetWithThreeArguments",
     "set",
     {"level", "1", "2"},
     "int",
     2,
     "",
     "store set takes 2 arguments, got 3",
     ""},
    // delete
    {"Delete", "delete", {"name"}, {}, 0, "", "", Dump(R"({"level":7,"volume":0.25})")},
    {"DeleteAbsentKeyFails",
     "delete",
     {"missing"},
     {},
     1,
     "",
     "store delete: no key 'missing'",
     ""},
    {"DeleteWithoutKey", "delete", {}, {}, 2, "", "store delete takes 1 argument, got 0", ""},
    {"DeleteWithType", "delete", {"name"}, "int", 2, "", "--type is only for set", ""},
    // verbs
    {"UnknownVerb", "list", {}, {}, 2, "", "store: unknown verb 'list'", ""},
    {"EmptyVerb", "", {}, {}, 2, "", "store: unknown verb ''", ""},
};

INSTANTIATE_TEST_SUITE_P(Verbs, StoreCommandCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StoreDump, EmptyStoreIsAnEmptyObject) {
    auto store = MakeMemorySettingsStore();
    std::ostringstream out, err;
    EXPECT_EQ(RunStoreCommand("dump", {}, {}, *store, out, err), 0);
    EXPECT_EQ(out.str(), "{}\n");
}

// Shortest means the fewest digits that read back as the same float. 0.1f widened to double would
// print as 0.10000000149011612, so the number must be formatted as a float. JSON has no NaN or
// infinity, hence null for h and i.
TEST(StoreDump, FloatsAreShortestNumbersAndNonFiniteOnesAreNull) {
    auto store = MakeMemorySettingsStore();
    store->SetFloat("a", 0.1f);
    store->SetFloat("b", 1.0f);
    store->SetFloat("c", -0.0f);
    store->SetFloat("d", 1e10f);
    store->SetFloat("e", FLT_MAX);
    // Bit pattern 1 is the smallest positive float, about 1.4e-45; one digit, 1e-45, is enough to
    // read it back.
    store->SetFloat("f", std::bit_cast<float>(0x00000001u));
    store->SetFloat("g", 16777216.0f);
    store->SetFloat("h", NAN);
    store->SetFloat("i", -INFINITY);
    store->SetFloat("j", 1.0f / 3);
    EXPECT_EQ(DumpStoreJson(*store),
              R"({"a":0.1,"b":1.0,"c":-0.0,"d":1e+10,"e":3.4028235e+38,"f":1e-45,)"
              R"("g":16777216.0,"h":null,"i":null,"j":0.33333334})");
}

TEST(StoreDump, StringsAndKeysAreEscapedAndBadUtf8IsReplaced) {
    auto store = MakeMemorySettingsStore();
    store->SetString("quote\"key", "line\nbreak\ttab\\ \x01");
    store->SetString("utf8", "\xc3\xa9t\xc3\xa9");
    // The literal is split because a hex escape takes every hex digit that follows: \xffb would be
    // one escape, swallowing the b. The lone byte 0xff isn't valid UTF-8 and comes out as U+FFFD,
    // the bytes ef bf bd below.
    store->SetString("bad",
                     "a\xff"
                     "b");
    EXPECT_EQ(DumpStoreJson(*store),
              "{\"bad\":\"a\xef\xbf\xbd"
              "b\",\"quote\\\"key\":\"line\\nbreak\\ttab\\\\ \\u0001\","
              "\"utf8\":\"\xc3\xa9t\xc3\xa9\"}");
    EXPECT_NO_THROW(nlohmann::json::parse(DumpStoreJson(*store)));
}

// Counts the digits of a printed number that carry its precision: sign, point, exponent, leading
// zeros and trailing zeros are left out. 1.50e+10 collects 150, loses the end zero and gives 2;
// 0.33333334 gives 8; a zero gives 0.
int SignificantDigits(const std::string& number) {
    std::string digits;
    for (char c : number) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    return static_cast<int>(digits.size());
}

// Random bit patterns reach both signs and tiny and huge exponents alike, where evenly spread
// values would cluster. The test needs the text from FormatPrefNumber to restore the same bits,
// and the dump to parse with every key present.
TEST(StoreDump, RandomFloatsReadBackAsTheSameFloat) {
    auto store = MakeMemorySettingsStore();
    // The fixed seed gives the same floats on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<float> floats;
    while (floats.size() < 20000) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (std::isfinite(f)) floats.push_back(f);
    }
    // The index is the key. Keys sort as text, with 10 before 2, so values are looked up by key
    // later, not by position.
    for (size_t i = 0; i < floats.size(); ++i)
        store->SetFloat(std::to_string(i), floats[i]);
    const auto parsed = nlohmann::json::parse(DumpStoreJson(*store));
    ASSERT_EQ(parsed.size(), floats.size());
    for (size_t i = 0; i < floats.size(); ++i) {
        const std::string text = FormatPrefNumber(*store->Get(std::to_string(i)));
        // Bits are compared rather than values, because 0.0 == -0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)),
                  std::bit_cast<std::uint32_t>(floats[i]))
            << text;
        // A whole value must keep its .0, or the parser would take it for an integer.
        EXPECT_TRUE(parsed[std::to_string(i)].is_number_float()) << text;
        // Never the widened double's digits: at most the 9 a float needs, unless the text is
        // the float's exact integer value (which std::to_chars prefers when no longer).
        if (text.size() < 2 || text.substr(text.size() - 2) != ".0") {
            EXPECT_LE(SignificantDigits(text), 9) << text;
        }
    }
}

// get writes plain text, so it can name the values that a dump turns into null. Both runs append
// to one stream.
TEST(StoreGet, NonFiniteFloatsPrintAsWords) {
    auto store = MakeMemorySettingsStore();
    store->SetFloat("nan", NAN);
    store->SetFloat("inf", -INFINITY);
    std::ostringstream out, err;
    EXPECT_EQ(RunStoreCommand("get", {"nan"}, {}, *store, out, err), 0);
    EXPECT_EQ(RunStoreCommand("get", {"inf"}, {}, *store, out, err), 0);
    EXPECT_EQ(out.str(), "nan\n-inf\n");
}

// A store whose writes fail (as the SQLite store's do when the disk is full): it keeps its
// old values, so the tool sees the write did not happen.
class ReadOnlyStore : public ISettingsStore {
public:
    explicit ReadOnlyStore(std::unique_ptr<ISettingsStore> inner) : inner_(std::move(inner)) {}
    bool HasKey(const std::string& key) const override { return inner_->HasKey(key); }
    std::string GetString(const std::string& key, const std::string& def) const override {
        return inner_->GetString(key, def);
    }
    int GetInt(const std::string& key, int def) const override { return inner_->GetInt(key, def); }
    float GetFloat(const std::string& key, float def) const override {
        return inner_->GetFloat(key, def);
    }
    // The setters return nothing, so a dropped write is noticed by reading the key back, not from
    // the call.
    void SetString(const std::string&, const std::string&) override {}
    void SetInt(const std::string&, int) override {}
    void SetFloat(const std::string&, float) override {}
    void DeleteKey(const std::string&) override {}
    void DeleteAll() override {}
    std::optional<PrefValue> Get(const std::string& key) const override { return inner_->Get(key); }
    std::vector<std::string> Keys() const override { return inner_->Keys(); }

private:
    std::unique_ptr<ISettingsStore> inner_;
};

TEST(StoreCommand, AFailedWriteExitsOne) {
    auto inner = MakeMemorySettingsStore();
    // Seeded before wrapping, as writes through ReadOnlyStore are dropped.
    Seed(*inner);
    ReadOnlyStore store(std::move(inner));
    std::ostringstream out, err;
    EXPECT_EQ(RunStoreCommand("set", {"level", "8"}, "int", store, out, err), 1);
    EXPECT_EQ(RunStoreCommand("set", {"new", "x"}, "string", store, out, err), 1);
    EXPECT_EQ(RunStoreCommand("delete", {"name"}, {}, store, out, err), 1);
    EXPECT_EQ(err.str(),
              "store set: could not save key 'level'\n"
              "store set: could not save key 'new'\n"
              "store delete: could not delete key 'name'\n");
    // Setting the value a key already has succeeds: the store holds what was asked.
    EXPECT_EQ(RunStoreCommand("set", {"level", "7"}, "int", store, out, err), 0);
}

TEST(StoreCommand, WorksOnTheSqliteStoreAcrossRuns) {
    TempDir dir;
    const std::string path = dir / "store.sqlite";
    // Each call opens the store anew and closes it on return, as separate runs of the tool would,
    // so values must come from the file. The result joins exit code, a colon, stdout and stderr:
    // "0:" alone means success in silence.
    auto run = [&](const std::string& verb, std::vector<std::string> args,
                   std::optional<std::string> type = {}) {
        std::string error;
        auto store = OpenSqliteSettingsStore(path, error);
        EXPECT_NE(store, nullptr) << error;
        std::ostringstream out, err;
        const int rc = RunStoreCommand(verb, args, type, *store, out, err);
        return std::to_string(rc) + ":" + out.str() + err.str();
    };
    EXPECT_EQ(run("set", {"volume", "0.7"}, "float"), "0:");
    EXPECT_EQ(run("set", {"name", "Ada"}, "string"), "0:");
    EXPECT_EQ(run("set", {"level", "3"}, "int"), "0:");
    EXPECT_EQ(run("delete", {"level"}), "0:");
    // 0.7 has no exact float; widened to double it would read 0.699999988..., so the plain 0.7
    // shows that the value is still treated as a float after its trip through the file.
    EXPECT_EQ(run("get", {"volume"}), "0:0.7\n");
    EXPECT_EQ(run("dump", {}), "0:{\"name\":\"Ada\",\"volume\":0.7}\n");
}

}  // namespace
