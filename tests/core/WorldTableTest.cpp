/*
 * Exercises the level table that decides which room a run enters next. It is more than a plain
 * lookup: drawing normal levels, bosses and tutorial rooms changes what the table remembers in
 * loadedLevels, nextBossIndex and nextTutorialIndex, so the order of calls within a test matters.
 * Two tests use a small handmade table; the last loads the shipped one and expects its own check
 * to log no warnings.
 */
#include <gtest/gtest.h>

#include "core/WorldLevelsList.h"
#include "platform/engine/DataAsset.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

namespace {

WorldLevel Level(const char* id, bool enabled = true, RoomType type = RoomType::Normal) {
    return {enabled, type, id};
}

WorldLevelsList TwoWorlds() {
    WorldLevelsList t;
    // The name turns up in the table's warnings, which a test below matches.
    t.assetName = "tables/worlds";
    World a, b;
    a.worldName = WorldName::Grand_Garden;
    b.worldName = WorldName::Kindled_Kitchen;
    // Only a1 and a2 can come up as normal levels: a3 is disabled and e1 is an event room.
    a.levelList = {Level("a1"), Level("a2"), Level("a3", false),
                   Level("e1", true, RoomType::Event)};
    a.bossList = {Level("boss_a", false), Level("boss_b"), Level("boss_c")};
    a.basicEventLevel = Level("basic", true, RoomType::Event);
    a.specialEventLevelList = {Level("s1", true, RoomType::Event),
                               Level("s2", true, RoomType::Event)};
    t.worldList = {a, b};
    t.tutorialRoomList = {Level("t1", true, RoomType::Tutorial),
                          Level("t2", true, RoomType::Tutorial)};
    return t;
}

TEST(WorldTable, LookupsBossesAndTutorialFollowTheTable) {
    WorldLevelsList t = TwoWorlds();
    // An index past the end still gives a world, here the second of two.
    EXPECT_EQ(t.DoGetWorldByIndex(5)->worldName, WorldName::Kindled_Kitchen);
    EXPECT_EQ(t.DoGetNextBossLevel(0)->levelRoomTemplate.id, "boss_b");  // disabled one skipped
    EXPECT_EQ(t.DoGetNextBossLevel(0)->levelRoomTemplate.id, "boss_c");
    EXPECT_EQ(t.DoGetFirstTutorialLevel().id, "t1");
    // With two rooms the first update moves on to t2 and returns false; the second runs off the
    // end and returns true, after which the next id is empty. Asking for the first room sets the
    // index back to 0.
    EXPECT_FALSE(t.DoUpdateTutorialIndexAndCheckCleared());
    EXPECT_EQ(t.DoGetNextTutorialLevel().id, "t2");
    EXPECT_TRUE(t.DoUpdateTutorialIndexAndCheckCleared());
    EXPECT_TRUE(t.DoGetNextTutorialLevel().empty());
    EXPECT_EQ(t.DoGetFirstTutorialLevel().id, "t1");
    EXPECT_EQ(t.nextTutorialIndex, 0);
    struct Draw {
        int r;
        const char* id;
    };
    // A draw up to 6 gives the basic room; from 7 on, r - 7 indexes the special list, so 8 gives
    // entry 1.
    for (Draw d : {Draw{0, "basic"}, Draw{6, "basic"}, Draw{7, "s1"}, Draw{8, "s2"}})
        EXPECT_EQ(t.DoGetEventLevel(0, d.r)->levelRoomTemplate.id, d.id);
}

TEST(WorldTable, NormalLevelsDoNotRepeatInARunAndRunningOutNeverHangs) {
    Random::InitState(3);
    WorldLevelsList t = TwoWorlds();
    std::string first = t.DoGetRandomWorldLevelByIndex(0)->levelRoomTemplate.id;
    std::string second = t.DoGetRandomWorldLevelByIndex(0)->levelRoomTemplate.id;
    EXPECT_NE(first, second);
    for (const auto& id : {first, second})
        EXPECT_TRUE(id == "a1" || id == "a2") << id;
    ScopedLogCapture capture;
    // Both enabled levels are used: the draw repeats one and says so instead of spinning.
    const WorldLevel* third = t.DoGetRandomWorldLevelByIndex(0);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(
        capture->Contains(LogLevel::Warning, "world 0 has run out of unused Normal levels"));
    // No enabled boss is left after the index: the first enabled one comes back.
    t.nextBossIndex = 3;
    EXPECT_EQ(t.DoGetNextBossLevel(0)->levelRoomTemplate.id, "boss_b");
    // The second world has no levels at all.
    EXPECT_EQ(t.DoGetRandomWorldLevelByIndex(1), nullptr);
    EXPECT_EQ(t.DoGetNextBossLevel(1), nullptr);
    EXPECT_TRUE(capture->Contains(LogLevel::Warning, "tables/worlds: world 1 has no enabled boss"));
    // A missing special event room falls back to the basic one.
    EXPECT_EQ(t.DoGetEventLevel(0, 9)->levelRoomTemplate.id, "basic");
    // A new run may use earlier levels again.
    t.loadedLevels.clear();
    EXPECT_NE(t.DoGetRandomWorldLevelByIndex(0), nullptr);
}

TEST(WorldTable, ShippedWorldsFitTheirRoomSequences) {
    std::string err;
    DataAssets::Clear();
    auto table = DataAssets::Load<WorldLevelsList>("tables/worlds", err);
    ASSERT_TRUE(table) << err;
    ASSERT_EQ(table->worldList.size(), 2u);
    EXPECT_EQ(table->tutorialRoomList.size(), 3u);
    ScopedLogCapture capture;
    for (int w = 0; w < 2; ++w) {
        const World& world = table->worldList[w];
        // The enum value is one above the list index, so world 0 must carry value 1.
        EXPECT_EQ(static_cast<int>(world.worldName), w + 1);
        EXPECT_GE(world.roomType.size(), 15u);
        int bosses = 0, events = 0;
        for (RoomType r : world.roomType) {
            bosses += r == RoomType::Boss;
            events += r == RoomType::Event;
        }
        EXPECT_GE(bosses, 2);
        EXPECT_GE(events, 2);
        // CheckWorld reports through the log, so the capture has to exist before it, and the
        // warning count after the loop is the actual result.
        table->CheckWorld(w);
    }
    EXPECT_EQ(capture->Count(LogLevel::Warning), 0);
    DataAssets::Clear();
}

}  // namespace
