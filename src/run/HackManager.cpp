/*
 * Gives developers shortcuts: friends unlocked at Start, and keys that drop equipment or end the
 * run at once. The unlocking and the keys exist only when VIALCASTER_DEV is defined; otherwise
 * those methods are empty. Friends added here are noted in tempUnlockFriendsID_, which OnDestroy
 * uses to take them out of the player data again.
 */
#include "run/HackManager.h"

#include <algorithm>

#include "core/GameDataManager.h"
#include "run/GameManager.h"
#include "run/LevelManager.h"

VC_ENUM_NAMES(KeyCode, "Q", "Space", "Escape", "F11", "W", "A", "S", "D", "Up", "Down", "Left",
              "Right", "Return", "Z", "X", "C");

void HackManager::Start() {
    UnlockCampFriends();
}

void HackManager::UnlockCampFriends() {
#ifdef VIALCASTER_DEV
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    auto& ids = gdm->playerData.unlockedFriendsID;
    for (auto [on, id] : {std::pair{unlockCat, "cat"}, std::pair{unlockDog, "dog"}}) {
        // A friend the player already has is not noted as temporary, so OnDestroy leaves it alone.
        // With "cat" unlocked and both switches on, only "dog" is added and later removed.
        if (!on || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        ids.push_back(id);
        tempUnlockFriendsID_.push_back(id);
    }
#endif
}

void HackManager::Update() {
    Test();
}

void HackManager::Test() {
#ifdef VIALCASTER_DEV
    if (Input::GetKeyDown(keyCodeDropEquipment) && LevelManager::instance)
        LevelManager::instance->DoDropEquipmentAtPosition({0, 0, 0}, equipment_id);
    // Further presses change nothing, since GameManager accepts only the first end of a run.
    if (Input::GetKeyDown(instantWin) && GameManager::instance)
        GameManager::instance->DoShowVictory();
    if (Input::GetKeyDown(instantLose) && GameManager::instance)
        GameManager::instance->DoShowGameOver();
#endif
}

void HackManager::OnDestroy() {
    GameDataManager* gdm = GameDataManager::instance;
    // Without player data there is nothing to undo, and only the list of temporary ids is emptied.
    if (gdm) {
        auto& ids = gdm->playerData.unlockedFriendsID;
        for (const auto& id : tempUnlockFriendsID_)
            ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    tempUnlockFriendsID_.clear();
}

VC_REGISTER_COMPONENT(HackManager) {
    return ComponentDef<HackManager>("HackManager")
        .Field("keyCodeDropEquipment", &HackManager::keyCodeDropEquipment)
        .Field("equipment_id", &HackManager::equipment_id)
        .Field("unlockCat", &HackManager::unlockCat)
        .Field("unlockDog", &HackManager::unlockDog)
        .Field("instantWin", &HackManager::instantWin)
        .Field("instantLose", &HackManager::instantLose);
}
