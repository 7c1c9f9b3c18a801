#pragma once
// The kind of room being played, as the hero's components need it (tutorial rooms give no
// free level; event rooms switch wall walking off). The level controller answers once it is
// installed as the source; until then the tutorial flag is all we know.

#include <functional>

#include "core/WorldLevelsList.h"

using RoomTypeSource = std::function<RoomType()>;

// Replaces the source (an empty one restores the default) and returns the previous one.
RoomTypeSource SetRoomTypeSource(RoomTypeSource source);
RoomType CurrentRoomType();
