/*
 * Declares the component through which other code reaches the live player record and the tables it
 * is matched against. Callers go through the static pointer, change the record directly or by the
 * methods here, and then ask for a save. The table members may be unset, so the methods test them
 * before use.
 */
#pragma once
// Keeper of the player save record and of the designer tables; kept across scene loads.

#include <string>

#include "core/ExperienceData.h"
#include "core/PlayerData.h"
#include "core/WorldLevelsList.h"
#include "meta/Equipment.h"
#include "meta/Loot.h"
#include "meta/PassiveBuffs.h"
#include "meta/StoryFriends.h"
#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "player/LevelUpSkillsList.h"
#include "player/SpellElementsList.h"

class GameDataManager : public Component {
public:
    // Set in Awake and cleared in OnDestroy, so it can be null and callers test it first.
    static GameDataManager* instance;

    PlayerData playerData;
    DataAsset<LootList> lootData;
    DataAsset<EquipmentList> equipmentData;
    DataAsset<LevelUpSkillsList> levelSkillData;
    DataAsset<GameExperienceData> experienceData;
    DataAsset<PassiveBuffSkillsList> passivebuffsData;
    DataAsset<WorldLevelsList> worldLevelsData;
    // The element table, so a continued run's slots get today's entries.
    DataAsset<SpellElementsList> spellElementsData;
    DataAsset<StoryFriendData> storyFriendData;
    DataAsset<MiscPayoutList> miscPayoutList;
    std::string hackEquipmentID;

    // Shared by the code that saves and the boot code that loads. A different value would leave
    // existing saves unread and make the boot treat the player as new.
    static constexpr const char* kSaveKey = "playersavedata";

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void DoSavePlayerDataToLocal();
    std::string DoGetLocalPlayerData() const;
    void DoResetAllData();
    void DoAddEquipmentToPlayerData(const std::string& equipmentID);
    void DoSavePlayerLootFromRun();
    Sequence SaveLootWithDelay();
    int DoGetCoreQuantityByEquipmentType(EquipmentType targetType) const;
    void DoAddCoreQuantityByEquipmentType(EquipmentType targetType, int addQuantity);
    void DoApplyCurrentEquipmentStatsToPlayer();
    void DoApplyCurrentEquipmentStatsToPlayer(EquipmentType targetEquipment);
    // Counterpart of the single-slot apply above. Call it while the old piece is still flagged and
    // unchanged, then apply again after the change.
    void DoRemoveTargetEquipmentStatsFromPlayer(EquipmentType targetEquipment);
    SaveEquipment* DoGetEquipmentByInstanceID(int targetInstanceID);
    bool DoUpgradeEquipment(const SaveEquipment& targetEquipment);
    const Equipment* DoGetRandomEquipment(
        WorldName targetWorldName = WorldName::Unspecified,
        EquipmentType targetEquipmentType = EquipmentType::Unspecified) const;
    void DoUpgradeRandomPassiveBuff();
    bool DoUpgradeTargetPassiveBuff(const std::string& targetSkillID);

    static std::string CoreIdFor(EquipmentType type);
};
