#pragma once
// Drives one room of a run: chooses and spawns it, follows its enemies, drops and credits
// what they leave, opens the gate when the room is cleared and leads on through the door.

#include <vector>

#include "core/WorldLevelsList.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "player/SpellElementsList.h"

class LevelRoom;
class Pickup_Exp;
class Pickup_GoldCoin;
class Pickup_Loot;

class LevelManager : public Component {
public:
    static LevelManager* instance;

    DataAsset<SpellElementsList> spellData;
    TemplateRef pickupEXPTemplate;
    TemplateRef pickupGoldCoinTemplate;
    std::vector<Ref<Pickup_Exp>> expList;
    std::vector<Ref<Pickup_GoldCoin>> goldCoinList;
    std::vector<Ref<Pickup_Loot>> lootList;
    std::vector<Ref<Pickup_Loot>> lootEquipmentList;
    std::vector<Ref<Entity>> enemiesList;
    const World* currentWorld = nullptr;

    void Awake() override;  // Initialise
    void Start() override;  // DoSpawn
    void Update() override;
    void OnDestroy() override;

    bool isRoomCleared() const { return enemiesList.empty(); }
    LevelRoom* currentLevelRoom() const;

    void Initialise();
    void DoSpawn();
    void FindPlayer();
    void UpdateGameTime();
    void OnRunDataLoaded();
    bool DoCheckPointInRoom(Vector3 targetPoint) const;
    void DoKillEnemy(Entity* target);
    void DoClearKilledEnemy(Entity* target);
    void DoSpawnPickupEXP(Entity* target);
    void DoSpawnPickupGoldCoins(Entity* target);
    void DoSpawnSpellElementAtPoint(Vector3 point);
    void DoSpawnLootAtPoint(Vector3 point);
    void DoDropEquipmentAtPosition(Vector3 targetPosition,
                                   const std::string& targetEquipmentID = "");
    void GainEXP();
    void GainGoldCoins();
    void GainLoot();
    void DoGainEXP(int expEarned);
    void DoGainGoldCoin(int goldCoinEarned);
    void SaveRunData();
    void GoNextRoom();
    void DoGoNextRoom() { GoNextRoom(); }
    RoomType DoGetCurrentRoomType() const { return currentRoomType_; }
    // The hero's attack is held in boss rooms; the end of the boss introduction releases it.
    void DoHoldPlayerAttack();
    void DoReleasePlayerAttack();

private:
    void PlayWorldMusic();
    Ref<LevelRoom> currentLevelRoom_;
    RoomType currentRoomType_ = RoomType::Normal;
    int currentWorldGoldWorth_ = 0;
    Ref<Entity> targetPlayer_;
    bool isExperienceGained_ = false;
    bool isRunDataSaved_ = false;
    bool leaving_ = false;
    bool holdPlayerAttack_ = false;
};
