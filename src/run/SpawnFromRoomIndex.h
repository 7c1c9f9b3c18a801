#pragma once
// Rooms are drawn at random from a world's list, so a level cannot know how far into the run
// it comes. This keeps a spawn point (or any part of a room) out until the run reaches
// `fromRoomIndex`: the same level holds a few enemies early on and its full crowd later.

#include "platform/engine/Api.h"

class SpawnFromRoomIndex : public Component {
public:
    int fromRoomIndex = 0;

    void Awake() override;
};
