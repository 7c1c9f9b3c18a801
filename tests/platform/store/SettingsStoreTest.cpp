// Key-value semantics shared by every ISettingsStore: the same typed suite runs against the
// memory store and the SQLite store. Reload() reopens the SQLite file (a no-op for memory),
// so each check also holds for what was written to disk.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/SettingsStore.h"
#include "support/TempDir.h"

namespace {

// Persistent() returning false makes the fixture's Reload() keep the current object, because a
// memory store has no file from which a second Open() could restore the values.
struct MemoryStoreKind {
    static constexpr const char* kName = "Memory";
    std::unique_ptr<ISettingsStore> Open() { return MakeMemorySettingsStore(); }
    bool Persistent() const { return false; }
};

struct SqliteStoreKind {
    static constexpr const char* kName = "Sqlite";
    // The directory lives as long as the kind object, so each Open() within one test finds the
    // same store.sqlite again.
    TempDir dir;
    std::unique_ptr<ISettingsStore> Open() {
        std::string error;
        auto store = OpenSqliteSettingsStore(dir / "store.sqlite", error);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. The fixture's ASSERT_NE then stops on the null pointer.
        EXPECT_NE(store, nullptr) << error;
        return store;
    }
    bool Persistent() const { return true; }
};

// GoogleTest calls GetName<T>() for each type in the list, so the suites are reported as
// SettingsStoreTest/Memory and SettingsStoreTest/Sqlite instead of /0 and /1.
struct StoreKindName {
    template <class T>
    static std::string GetName(int) {
        return T::kName;
    }
};

template <class Kind>
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = kind_.Open();
        ASSERT_NE(store_, nullptr);
    }

    // Closes and reopens a persistent store; keeps the memory one.
    void Reload() {
        if (!kind_.Persistent()) return;
        // The old store must be closed first. Assigning the result of Open() directly would open
        // the second connection while the first was still alive, and the test would not prove that
        // the values come from the file.
        store_.reset();
        store_ = kind_.Open();
        ASSERT_NE(store_, nullptr);
    }

    // Reload() destroys a persistent store, so a reference or pointer taken from here is stale
    // afterwards and must be fetched again.
    ISettingsStore& store() { return *store_; }

    // Declared before store_ so that it is destroyed after it: the SQLite file is closed before
    // its temporary directory goes away.
    Kind kind_;
    std::unique_ptr<ISettingsStore> store_;
};

using StoreKinds = ::testing::Types<MemoryStoreKind, SqliteStoreKind>;
TYPED_TEST_SUITE(SettingsStoreTest, StoreKinds, StoreKindName);

// Float == cannot check exactness: it calls -0.0f and 0.0f equal and a NaN unequal to itself.
// Comparing the 32 bits tells the first pair apart and matches a NaN with its own copy.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

TYPED_TEST(SettingsStoreTest, EmptyStoreReadsDefaults) {
    ISettingsStore& s = this->store();
    EXPECT_TRUE(s.Keys().empty());
    EXPECT_FALSE(s.HasKey("volume"));
    EXPECT_FALSE(s.Get("volume").has_value());
    EXPECT_EQ(s.GetString("name"), "");
    EXPECT_EQ(s.GetString("name", "nobody"), "nobody");
    EXPECT_EQ(s.GetInt("level"), 0);
    EXPECT_EQ(s.GetInt("level", 3), 3);
    EXPECT_EQ(s.GetFloat("volume"), 0.0f);
    EXPECT_EQ(s.GetFloat("volume", 0.75f), 0.75f);
}

TYPED_TEST(SettingsStoreTest, EachTypeReadsBackWithItsType) {
    this->store().SetString("name", "Ada");
    this->store().SetInt("level", 7);
    this->store().SetFloat("volume", 0.25f);
    // The first pass reads the store that was written to, then reloads it, so the second pass
    // repeats the same checks on the reopened one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reload" : "after reload");
        // Taken inside the loop because the Reload() at the end of the previous pass may have
        // replaced the store.
        ISettingsStore& s = this->store();
        EXPECT_EQ(s.GetString("name"), "Ada");
        EXPECT_EQ(s.GetInt("level"), 7);
        EXPECT_EQ(s.GetFloat("volume"), 0.25f);
        ASSERT_TRUE(s.Get("name"));
        EXPECT_EQ(s.Get("name")->type, PrefType::String);
        EXPECT_EQ(s.Get("name")->s, "Ada");
        ASSERT_TRUE(s.Get("level"));
        EXPECT_EQ(s.Get("level")->type, PrefType::Int);
        EXPECT_EQ(s.Get("level")->i, 7);
        ASSERT_TRUE(s.Get("volume"));
        EXPECT_EQ(s.Get("volume")->type, PrefType::Float);
        // 0.25 is a power of two, exact as float and as double, so comparing with a double literal
        // loses nothing.
        EXPECT_EQ(s.Get("volume")->f, 0.25);
        this->Reload();
    }
}

TYPED_TEST(SettingsStoreTest, TypeMismatchReadsDefault) {
    this->store().SetInt("n", 5);
    this->store().SetString("s", "12");
    this->store().SetFloat("f", 1.5f);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "before reload" : "after reload");
        ISettingsStore& s = this->store();
        EXPECT_EQ(s.GetString("n", "def"), "def");
        // Numbers are not converted either: the int 5 does not read as 5.0f, the caller's default
        // comes back.
        EXPECT_EQ(s.GetFloat("n", -1.0f), -1.0f);
        EXPECT_EQ(s.GetInt("n", -1), 5);
        EXPECT_EQ(s.GetInt("s", -1), -1);  // "12" is a string, not an int
        EXPECT_EQ(s.GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(s.GetInt("f", -1), -1);
        EXPECT_EQ(s.GetString("f", "def"), "def");
        // HasKey() looks only at presence, so it stays true where a typed read of the same key
        // falls back to the default.
        EXPECT_TRUE(s.HasKey("n") && s.HasKey("s") && s.HasKey("f"));
        this->Reload();
    }
}

TYPED_TEST(SettingsStoreTest, SettingReplacesValueAndType) {
    // A pointer, not a reference, because it has to be pointed at the new store after each
    // Reload().
    ISettingsStore* s = &this->store();
    s->SetInt("k", 1);
    s->SetInt("k", 2);
    EXPECT_EQ(s->GetInt("k"), 2);
    s->SetString("k", "two");
    EXPECT_EQ(s->GetInt("k", -1), -1);
    EXPECT_EQ(s->GetString("k"), "two");
    this->Reload();
    s = &this->store();
    EXPECT_EQ(s->Get("k")->type, PrefType::String);
    EXPECT_EQ(s->GetString("k"), "two");
    s->SetFloat("k", 2.5f);
    this->Reload();
    s = &this->store();
    EXPECT_EQ(s->Get("k")->type, PrefType::Float);
    EXPECT_EQ(s->GetFloat("k"), 2.5f);
    EXPECT_EQ(s->GetString("k", "def"), "def");
    // Four writes with three different types still leave a single entry.
    EXPECT_EQ(s->Keys(), std::vector<std::string>{"k"});
}

TYPED_TEST(SettingsStoreTest, DeleteKeyRemovesOnlyThatKey) {
    ISettingsStore* s = &this->store();
    s->SetString("a", "x");
    s->SetInt("b", 1);
    s->DeleteKey("a");
    s->DeleteKey("never-set");  // absent: nothing happens
    EXPECT_FALSE(s->HasKey("a"));
    EXPECT_EQ(s->GetString("a", "gone"), "gone");
    this->Reload();
    s = &this->store();
    EXPECT_FALSE(s->HasKey("a"));
    EXPECT_EQ(s->Keys(), std::vector<std::string>{"b"});
    EXPECT_EQ(s->GetInt("b"), 1);
}

TYPED_TEST(SettingsStoreTest, DeleteAllEmptiesTheStoreWhichStaysUsable) {
    ISettingsStore* s = &this->store();
    s->SetString("a", "x");
    s->SetInt("b", 1);
    s->SetFloat("c", 1.0f);
    s->DeleteAll();
    EXPECT_TRUE(s->Keys().empty());
    this->Reload();
    s = &this->store();
    EXPECT_TRUE(s->Keys().empty());
    EXPECT_FALSE(s->HasKey("b"));
    s->SetInt("b", 2);
    EXPECT_EQ(s->GetInt("b"), 2);
}

TYPED_TEST(SettingsStoreTest, FloatsReadBackBitExactly) {
    const std::vector<std::uint32_t> patterns = {
        Bits(0.1f),        Bits(0.25f),       Bits(-0.0f),    Bits(0.0f),
        Bits(1.0f / 3),    Bits(FLT_MAX),     Bits(-FLT_MAX), Bits(FLT_MIN),
        0x00000001u,                                        // smallest subnormal
        0x007fffffu,                                        // largest subnormal
        Bits(16777217.0f), Bits(3.14159265f), 0x7f800000u,  // +inf
        0xff800000u,                                        // -inf
        0x7fc00000u,                                        // quiet NaN
        0xffc12345u,                                        // negative NaN with payload
        0x7f800001u,                                        // signalling NaN
        0x7fa5a5a5u,                                        // signalling NaN with payload
    };
    // Writes the patterns under the keys f0 to f17, so that a failure can be traced to its
    // pattern.
    for (size_t i = 0; i < patterns.size(); ++i)
        this->store().SetFloat("f" + std::to_string(i), std::bit_cast<float>(patterns[i]));
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < patterns.size(); ++i) {
            // 42.0f is not among the patterns, so a missing or mistyped entry shows up as a
            // mismatch.
            const float back = this->store().GetFloat("f" + std::to_string(i), 42.0f);
            EXPECT_EQ(Bits(back), patterns[i])
                << "pattern " << std::hex << patterns[i] << (pass ? " after reload" : "");
        }
        this->Reload();
    }
}

TYPED_TEST(SettingsStoreTest, IntsKeepTheirFull32Bits) {
    const std::vector<int> values = {0, -1, 1, INT_MAX, INT_MIN, 123456789};
    for (size_t i = 0; i < values.size(); ++i)
        this->store().SetInt("i" + std::to_string(i), values[i]);
    this->Reload();
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(this->store().GetInt("i" + std::to_string(i), 42), values[i]);
}

TYPED_TEST(SettingsStoreTest, KeysAreSorted) {
    // Added out of order. The expected order compares unsigned bytes: "10" precedes "9" because
    // '1' < '9', 'Z' (0x5a) precedes 'a' (0x61), and "a.b" precedes "aa" because '.' is 0x2e. The
    // key starting with 0xc3 comes last; compared as signed chars it would come before the
    // letters.
    for (const char* key : {"volume", "Zed", "a", "", "aa", "a.b", "\xc3\xa9t\xc3\xa9", "10", "9"})
        this->store().SetInt(key, 1);
    const std::vector<std::string> sorted = {
        "", "10", "9", "Zed", "a", "a.b", "aa", "volume", "\xc3\xa9t\xc3\xa9"};
    EXPECT_EQ(this->store().Keys(), sorted);
    this->Reload();
    EXPECT_EQ(this->store().Keys(), sorted);
}

TYPED_TEST(SettingsStoreTest, StringsAndKeysKeepEveryByte) {
    // The explicit length keeps the NUL and what follows it; built from the literal alone, the
    // string would end after "a".
    const std::string withNul("a\0b", 3);
    const std::string notUtf8 = "\xff\xfe bytes";
    const std::string big(1 << 20, 'x');
    const std::string keyWithNul("k\0ey", 4);
    this->store().SetString("nul", withNul);
    this->store().SetString("bytes", notUtf8);
    this->store().SetString("big", big);
    this->store().SetString("empty", "");
    this->store().SetString(keyWithNul, "v");
    this->Reload();
    ISettingsStore& s = this->store();
    EXPECT_EQ(s.GetString("nul"), withNul);
    EXPECT_EQ(s.GetString("bytes"), notUtf8);
    EXPECT_EQ(s.GetString("big"), big);
    EXPECT_TRUE(s.HasKey("empty"));
    // A stored empty string is a value like any other, so the default must not take its place.
    EXPECT_EQ(s.GetString("empty", "def"), "");
    EXPECT_EQ(s.GetString(keyWithNul), "v");
    // Would be true if the key "k\0ey" had been cut at its NUL on the way into the file.
    EXPECT_FALSE(s.HasKey("k"));
}

}  // namespace
