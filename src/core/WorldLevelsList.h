#pragma once
// The worlds, the rooms they are made of, and the few counters a run keeps in the table.

#include <string>
#include <vector>

#include "core/WorldName.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Assets.h"

enum class RoomType : int { Normal = 0, Boss = 1, Event = 2, Tutorial = 3 };
VC_ENUM_NAMES(RoomType, "Normal", "Boss", "Event", "Tutorial");

struct WorldLevel {
    bool enabled = true;
    RoomType roomType = RoomType::Normal;
    TemplateRef levelRoomTemplate;
    bool operator==(const WorldLevel& o) const {
        return enabled == o.enabled && roomType == o.roomType &&
               levelRoomTemplate == o.levelRoomTemplate;
    }
    static const FieldTable<WorldLevel>& Fields();
};

struct World {
    WorldName worldName = WorldName::Unspecified;
    SpriteRef menuBackground;
    SpriteRef menuForeground;
    int baseEXPWorth = 100;
    int baseGoldWorthPerLevelRoom = 5;
    TemplateRef firstBlankRoomTemplate;
    std::vector<RoomType> roomType;
    std::vector<WorldLevel> levelList;
    std::vector<WorldLevel> bossList;
    WorldLevel basicEventLevel;
    std::vector<WorldLevel> specialEventLevelList;
    AudioClipRef worldBGM;
    static const FieldTable<World>& Fields();
};

struct WorldLevelsList {
    std::string assetName;
    std::vector<WorldLevel> tutorialRoomList;
    std::vector<World> worldList;
    int nextTutorialIndex = 0;
    std::vector<WorldLevel> loadedLevels;
    int nextBossIndex = 0;

    const World* DoGetWorldByIndex(int targetIndex) const;
    // The world whose rooms these are (the one holding most of them); -1 when none holds any.
    int DoFindWorldOfLevels(const std::vector<WorldLevel>& levels) const;
    // A random unused level of that kind. When the world cannot supply one (every enabled
    // level of the kind used, or none at all) the draw does not hang: see the .cpp.
    const WorldLevel* DoGetRandomWorldLevelByIndex(int targetWorldIndex,
                                                   RoomType targetRoomType = RoomType::Normal);
    const WorldLevel* DoGetNextBossLevel(int targetWorldIndex);
    TemplateRef DoGetFirstTutorialLevel();
    TemplateRef DoGetNextTutorialLevel() const;
    bool DoUpdateTutorialIndexAndCheckCleared();
    // The event room for a draw r in [0, 10): 0-6 basic, 7-9 the three special ones.
    const WorldLevel* DoGetEventLevel(int targetWorldIndex, int r) const;

    // Checks a world against its room sequence; warnings name the table and the world.
    void CheckWorld(int worldIndex) const;

    static const FieldTable<WorldLevelsList>& Fields();
};
