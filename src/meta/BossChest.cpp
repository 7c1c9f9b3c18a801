/*
 * Gives the hero one piece of equipment from a chest. DoUpdateLootData chooses the piece and has
 * to run before OnAnimationEnd, which spawns its model, draws a rarity, sends the model to the
 * hero and books the loot in AppManager. The two share the optional equipment; while it is empty,
 * the end of the animation does nothing.
 */
#include "meta/BossChest.h"

#include "core/AppManager.h"
#include "core/GameDataManager.h"
#include "core/WorldLevelsList.h"
#include "player/Pickup.h"

namespace {
Rarity DrawChestRarity() {
    float v = Random::value();
    // The limits are cumulative, giving shares of 68, 20, 10 and 2 %. A draw of 0.90 passes the
    // first two and is Rare.
    return v <= 0.68f   ? Rarity::Common
           : v <= 0.88f ? Rarity::Great
           : v <= 0.98f ? Rarity::Rare
                        : Rarity::Epic;
}

WorldName RunWorld(const GameDataManager& gdm) {
    const WorldLevelsList* table = gdm.worldLevelsData.get();
    const World* w = table ? table->DoGetWorldByIndex(AppManager::selectedWorldIndex) : nullptr;
    return w ? w->worldName : WorldName::Unspecified;
}
}  // namespace

void BossChest::DoUpdateLootData(std::string targetEquipmentID) {
    // Cleared first, so a failed lookup leaves the chest empty instead of holding an earlier
    // piece.
    equipment.reset();
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return;
    const Equipment* def = nullptr;
    if (targetEquipmentID.empty())
        def = gdm->DoGetRandomEquipment(RunWorld(*gdm), EquipmentType::Unspecified);
    else if (gdm->equipmentData)
        def = gdm->equipmentData->DoGetEquipmentByid(targetEquipmentID);
    if (def) equipment = *def;
}

void BossChest::OnAnimationEnd() {
    if (!equipment) return;
    Entity* piece = Instantiate(equipment->spawn3dTemplate);
    if (!piece) return;
    piece->transform().SetPosition(transform().position() + Vector3{0, 2.5f, 0});
    Rarity rarity = DrawChestRarity();
    auto* pickup = piece->GetComponent<Pickup_Loot>();
    if (!pickup) return;
    pickup->loot = SaveLoot(equipment->equipmentID, 1, rarity);
    pickup->DoLerpToPlayer(2);
    // Booked at once, before it reaches the hero.
    AppManager::DoAddLootEquipment(pickup->loot);
    // One chest, one piece: a second end of the animation gives nothing more.
    equipment.reset();
}

VC_REGISTER_COMPONENT(BossChest) {
    return ComponentDef<BossChest>("BossChest")
        .Op("DoUpdateLootData", &BossChest::DoUpdateLootData)
        .Op("OnAnimationEnd", &BossChest::OnAnimationEnd);
}
