// The stored player record: read leniently, used as the boot and the menu use it, written
// back. A record the game wrote must read back whole and write the same text again.

#include "FuzzSupport.h"
#include "core/AppManager.h"
#include "core/GameDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlayerData record;
    std::string error;
    int warnings = 0;
    if (!ReadFromJsonText(record, fuzz::Text(data, size), error, &warnings)) return 0;

    // The statistics the hero starts from: sums of stored values of any size.
    AppManager::ResetToInitialValues();
    GameDataManager manager;
    manager.playerData = record;
    GameDataManager::instance = &manager;
    manager.DoApplyCurrentEquipmentStatsToPlayer();
    AppManager::DoApplyPassiveBuffToPlayer();
    manager.DoRemoveTargetEquipmentStatsFromPlayer(EquipmentType::Weapon);
    GameDataManager::instance = nullptr;

    fuzz::RequireReadsBackWhole<PlayerData>(WriteToJsonText(record));
    return 0;
}
