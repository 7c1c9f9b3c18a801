#pragma once
// The chest a defeated boss leaves: it is loaded with one piece of equipment when it appears
// and releases it, flying to the hero, when its opening animation ends.

#include <optional>
#include <string>

#include "meta/Equipment.h"
#include "platform/engine/Api.h"

class BossChest : public Component {
public:
    std::optional<Equipment> equipment;

    // The boss's unique piece by id, or a random piece of this run's world when `id` is empty.
    void DoUpdateLootData(std::string targetEquipmentID = "");
    void OnAnimationEnd();
};
