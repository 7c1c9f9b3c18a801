/*
 * Compares the shared room index once, on waking: with a threshold of 3, index 2 deactivates the
 * entity and 3 keeps it.
 */
#include "run/SpawnFromRoomIndex.h"

#include "core/AppManager.h"

void SpawnFromRoomIndex::Awake() {
    if (AppManager::currentLevelRoomIndex < fromRoomIndex) entity().SetActive(false);
}

VC_REGISTER_COMPONENT(SpawnFromRoomIndex) {
    return ComponentDef<SpawnFromRoomIndex>("SpawnFromRoomIndex")
        .Field("fromRoomIndex", &SpawnFromRoomIndex::fromRoomIndex);
}
