/*
 * Answers which kind of room is being played by asking the installed source first, then the level
 * manager, and last the tutorial flag.
 */
#include "player/CurrentRoomType.h"

#include "core/AppManager.h"
#include "run/LevelManager.h"

namespace {
RoomTypeSource& Source() {
    static RoomTypeSource source;
    return source;
}
}  // namespace

RoomTypeSource SetRoomTypeSource(RoomTypeSource source) {
    // Moved out before the slot is overwritten, so the caller can hand it back later.
    RoomTypeSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

RoomType CurrentRoomType() {
    if (Source()) return Source()();
    if (LevelManager::instance) return LevelManager::instance->DoGetCurrentRoomType();
    // Every room of an unfinished tutorial is a tutorial room.
    return AppManager::isTutorialCleared ? RoomType::Normal : RoomType::Tutorial;
}
