#pragma once
// Developer keys for testing from a keyboard, in development builds only: drop a piece of
// equipment in the room, end the run in victory or defeat at once, and lend the camp the cat
// and the dog for as long as the scene lasts.

#include <string>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/input/Input.h"

class HackManager : public Component {
public:
    KeyCode keyCodeDropEquipment = KeyCode::Z;
    std::string equipment_id;  // empty: a random piece
    bool unlockCat = false;
    bool unlockDog = false;
    KeyCode instantWin = KeyCode::Q;
    KeyCode instantLose = KeyCode::W;

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void UnlockCampFriends();
    void Test();
    const std::vector<std::string>& tempUnlockFriendsID() const { return tempUnlockFriendsID_; }

private:
    std::vector<std::string> tempUnlockFriendsID_;
};
