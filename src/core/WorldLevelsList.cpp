/*
 * Picks the rooms of a run from the table of worlds. Most lookups go through DoGetWorldByIndex,
 * which clamps the index, so they fail only when there are no worlds or the world has no fitting
 * room. Three members carry state between calls: loadedLevels remembers drawn rooms, nextBossIndex
 * the place in the boss list, and nextTutorialIndex the place in the tutorial. Tutorial calls
 * start with DoGetFirstTutorialLevel, then alternate advancing the index and fetching the room.
 * Returned pointers aim into the table's own lists, so those lists must not be resized while a
 * pointer is held.
 */
#include "core/WorldLevelsList.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"

const FieldTable<WorldLevel>& WorldLevel::Fields() {
    // Built once, on the first call, and kept for the life of the program, so returning a
    // reference is sound.
    static const auto t = FieldTable<WorldLevel>()
                              .Field("enabled", &WorldLevel::enabled)
                              .Field("roomType", &WorldLevel::roomType)
                              .Field("levelRoomTemplate", &WorldLevel::levelRoomTemplate);
    return t;
}

const FieldTable<World>& World::Fields() {
    static const auto t = FieldTable<World>()
                              .Field("worldName", &World::worldName)
                              .Field("menuBackground", &World::menuBackground)
                              .Field("menuForeground", &World::menuForeground)
                              .Field("baseEXPWorth", &World::baseEXPWorth)
                              .Field("baseGoldWorthPerLevelRoom", &World::baseGoldWorthPerLevelRoom)
                              .Field("firstBlankRoomTemplate", &World::firstBlankRoomTemplate)
                              .Field("roomType", &World::roomType)
                              .Field("levelList", &World::levelList)
                              .Field("bossList", &World::bossList)
                              .Field("basicEventLevel", &World::basicEventLevel)
                              .Field("specialEventLevelList", &World::specialEventLevelList)
                              .Field("worldBGM", &World::worldBGM);
    return t;
}

const FieldTable<WorldLevelsList>& WorldLevelsList::Fields() {
    // The run's counters are listed beside the designer's rooms, so they are part of the table's
    // data and not only of the running object.
    static const auto t = FieldTable<WorldLevelsList>()
                              .Field("tutorialRoomList", &WorldLevelsList::tutorialRoomList)
                              .Field("worldList", &WorldLevelsList::worldList)
                              .Field("nextTutorialIndex", &WorldLevelsList::nextTutorialIndex)
                              .Field("loadedLevels", &WorldLevelsList::loadedLevels)
                              .Field("nextBossIndex", &WorldLevelsList::nextBossIndex);
    return t;
}

int WorldLevelsList::DoFindWorldOfLevels(const std::vector<WorldLevel>& levels) const {
    int best = -1;
    size_t bestCount = 0;
    for (size_t w = 0; w < worldList.size(); ++w) {
        const World& world = worldList[w];
        // Membership goes by value, and the enabled flag is part of it: a copy of a room whose
        // flag differs does not match. Tutorial rooms are not searched.
        auto holds = [&](const WorldLevel& level) {
            auto in = [&](const std::vector<WorldLevel>& list) {
                return std::find(list.begin(), list.end(), level) != list.end();
            };
            return in(world.levelList) || in(world.bossList) || in(world.specialEventLevelList) ||
                   world.basicEventLevel == level;
        };
        const auto count = static_cast<size_t>(std::count_if(levels.begin(), levels.end(), holds));
        // Strictly greater, so a tie stays with the lower index: if worlds 0 and 1 each hold two
        // of the rooms, the answer is 0. A count of zero never beats the start value, which leaves
        // -1.
        if (count > bestCount) {
            best = static_cast<int>(w);
            bestCount = count;
        }
    }
    return best;
}

const World* WorldLevelsList::DoGetWorldByIndex(int targetIndex) const {
    if (worldList.empty()) {
        Log::Warning(assetName + " has no worlds");
        return nullptr;
    }
    // Clamps instead of failing: with two worlds, -1 gives the first and 5 gives the second.
    if (targetIndex < 0) targetIndex = 0;
    if (targetIndex >= static_cast<int>(worldList.size())) return &worldList.back();
    return &worldList[targetIndex];
}

const WorldLevel* WorldLevelsList::DoGetRandomWorldLevelByIndex(int targetWorldIndex,
                                                                RoomType type) {
    const World* world = DoGetWorldByIndex(targetWorldIndex);
    if (!world || world->levelList.empty()) return nullptr;
    const auto& list = world->levelList;
    // Compares by value, not by address, so drawing one of two identical entries marks both as
    // used.
    auto used = [&](const WorldLevel& l) {
        return std::find(loadedLevels.begin(), loadedLevels.end(), l) != loadedLevels.end();
    };
    // Event rooms may come up again at any time; the used check applies to the other kinds.
    auto acceptable = [&](const WorldLevel& l, bool allowUsed) {
        return l.enabled && l.roomType == type &&
               (type == RoomType::Event || allowUsed || !used(l));
    };
    // The draw as designed: uniform with rejection. It only runs when it can succeed.
    bool any = std::any_of(list.begin(), list.end(),
                           [&](const WorldLevel& l) { return acceptable(l, false); });
    bool allowUsed = false;
    if (!any) {
        // The designer gave too few levels: repeat an already used one rather than hang.
        allowUsed = std::any_of(list.begin(), list.end(),
                                [&](const WorldLevel& l) { return acceptable(l, true); });
        if (!allowUsed) {
            Log::Warning(assetName + ": world " + std::to_string(targetWorldIndex) +
                         " has no enabled " + EnumName(type) + " level");
            return nullptr;
        }
        Log::Warning(assetName + ": world " + std::to_string(targetWorldIndex) +
                     " has run out of unused " + EnumName(type) + " levels; repeating one");
    }
    // Each round picks from the whole list and throws away unfit entries, which leaves every fit
    // entry the same chance. The checks above guarantee at least one, so the loop can end; with
    // one fit entry among four it takes four rounds on average. The upper bound of the draw has to
    // be exclusive, since the result is used as an index.
    for (;;) {
        const WorldLevel& l = list[Random::Range(0, static_cast<int>(list.size()))];
        if (!acceptable(l, allowUsed)) continue;
        // Stores a copy, so the pointer returned next refers to the world's list and is not
        // disturbed when loadedLevels grows. Repeated rooms and event rooms are added again as
        // well.
        loadedLevels.push_back(l);
        return &l;
    }
}

const WorldLevel* WorldLevelsList::DoGetNextBossLevel(int targetWorldIndex) {
    const World* world = DoGetWorldByIndex(targetWorldIndex);
    if (!world) return nullptr;
    const auto& bosses = world->bossList;
    // Skips disabled bosses and treats a negative index as 0. With bosses on, off, on and the
    // index at 1, entry 2 is returned and the index becomes 3. There is one index for the whole
    // table, not one per world.
    for (int i = std::max(nextBossIndex, 0); i < static_cast<int>(bosses.size()); ++i) {
        if (bosses[i].enabled) {
            nextBossIndex = i + 1;
            return &bosses[i];
        }
    }
    // No enabled boss left after the index: start over from the first enabled boss.
    for (int i = 0; i < static_cast<int>(bosses.size()); ++i) {
        if (bosses[i].enabled) {
            Log::Warning(assetName + ": world " + std::to_string(targetWorldIndex) +
                         " has no boss left for this room; using the first boss again");
            // Continues from the boss just reused, so the next call moves on to the one after it.
            nextBossIndex = i + 1;
            return &bosses[i];
        }
    }
    Log::Warning(assetName + ": world " + std::to_string(targetWorldIndex) +
                 " has no enabled boss");
    return nullptr;
}

TemplateRef WorldLevelsList::DoGetFirstTutorialLevel() {
    nextTutorialIndex = 0;
    if (tutorialRoomList.empty()) {
        Log::Warning(assetName + " has no tutorial rooms");
        return {};
    }
    return tutorialRoomList[0].levelRoomTemplate;
}

TemplateRef WorldLevelsList::DoGetNextTutorialLevel() const {
    // Past the last room the result is an empty template, which is also what an empty list gives.
    if (nextTutorialIndex < 0 || nextTutorialIndex >= static_cast<int>(tutorialRoomList.size()))
        return {};
    return tutorialRoomList[nextTutorialIndex].levelRoomTemplate;
}

bool WorldLevelsList::DoUpdateTutorialIndexAndCheckCleared() {
    // Advances first, then compares: with three rooms, the calls after DoGetFirstTutorialLevel
    // return false, false, true. An empty list counts as cleared on the first call.
    nextTutorialIndex += 1;
    return nextTutorialIndex >= static_cast<int>(tutorialRoomList.size());
}

const WorldLevel* WorldLevelsList::DoGetEventLevel(int targetWorldIndex, int r) const {
    const World* world = DoGetWorldByIndex(targetWorldIndex);
    if (!world) return nullptr;
    if (r <= 6) return &world->basicEventLevel;
    // Here r is at least 7, so the subtraction cannot wrap: 7, 8 and 9 become entries 0, 1 and 2.
    size_t i = static_cast<size_t>(r - 7);
    if (i < world->specialEventLevelList.size()) return &world->specialEventLevelList[i];
    // Fewer than three special rooms: the common event room stands in.
    Log::Warning(assetName + ": world " + std::to_string(targetWorldIndex) +
                 " has no special event room " + std::to_string(i) + "; using the basic one");
    return &world->basicEventLevel;
}

void WorldLevelsList::CheckWorld(int worldIndex) const {
    const World* w = DoGetWorldByIndex(worldIndex);
    if (!w) return;
    std::string name =
        assetName + ": world " + std::to_string(worldIndex) + " (" + EnumName(w->worldName) + ")";
    int normals = 0, bosses = 0;
    // Slot 0 of the sequence is left out of both counts, so Normal, Normal, Boss asks for one
    // normal level and one boss.
    for (size_t i = 1; i < w->roomType.size(); ++i) {
        normals += w->roomType[i] == RoomType::Normal;
        bosses += w->roomType[i] == RoomType::Boss;
    }
    // Counts just what the random draw could accept: a disabled level, or one of another kind,
    // does not help. Three such levels for five normal rooms give the warning.
    int levels = static_cast<int>(std::count_if(
        w->levelList.begin(), w->levelList.end(),
        [](const WorldLevel& l) { return l.enabled && l.roomType == RoomType::Normal; }));
    int enabledBosses = static_cast<int>(std::count_if(
        w->bossList.begin(), w->bossList.end(), [](const WorldLevel& l) { return l.enabled; }));
    if (levels < normals)
        Log::Warning(name + " has " + std::to_string(levels) + " normal levels for " +
                     std::to_string(normals) + " normal rooms; some will repeat");
    if (enabledBosses < bosses)
        Log::Warning(name + " has " + std::to_string(enabledBosses) + " enabled bosses for " +
                     std::to_string(bosses) + " boss rooms; some will repeat");
    // Three is the number of draws, 7 to 9, that DoGetEventLevel maps to special rooms.
    if (w->specialEventLevelList.size() < 3)
        Log::Warning(name + " has fewer than three special event rooms");
}
