#include "meta/Loot.h"

#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/Strings.h"

const FieldTable<Loot>& Loot::Fields() {
    static const auto t = FieldTable<Loot>()
                              .Field("lootID", &Loot::lootID)
                              .Field("lootName", &Loot::lootName)
                              .Field("lootType", &Loot::lootType)
                              .Field("icon", &Loot::icon)
                              .Field("spawn2dTemplate", &Loot::spawn2dTemplate)
                              .Field("spawn3dTemplate", &Loot::spawn3dTemplate);
    return t;
}

const FieldTable<LootList>& LootList::Fields() {
    static const auto t = FieldTable<LootList>().Field("lootList", &LootList::lootList);
    return t;
}

const Loot* LootList::DoGetLootByid(const std::string& targetID) const {
    std::string k = ToLower(Trim(targetID));
    for (const auto& l : lootList)
        if (ToLower(Trim(l.lootID)) == k) return &l;
    Log::Info(assetName + "lootID not found = " + targetID);
    return nullptr;
}

const Loot* LootList::DoGetLootByName(const std::string& targetName) const {
    std::string k = ToLower(Trim(targetName));
    for (const auto& l : lootList)
        if (ToLower(Trim(l.lootName)) == k) return &l;
    return nullptr;
}

const Loot* LootList::DoGetRandomLootByLootType(LootType targetLootType) const {
    std::vector<const Loot*> matching;
    for (const auto& l : lootList)
        if (l.lootType == targetLootType) matching.push_back(&l);
    if (matching.empty()) return nullptr;
    return matching[Random::Range(0, static_cast<int>(matching.size()))];
}

const FieldTable<MiscPayout>& MiscPayout::Fields() {
    static const auto t = FieldTable<MiscPayout>()
                              .Field("id", &MiscPayout::id)
                              .Field("icon", &MiscPayout::icon)
                              .Field("quantity", &MiscPayout::quantity);
    return t;
}

const FieldTable<MiscPayoutList>& MiscPayoutList::Fields() {
    static const auto t =
        FieldTable<MiscPayoutList>().Field("miscPayoutsList", &MiscPayoutList::miscPayoutsList);
    return t;
}

const MiscPayout* MiscPayoutList::DoGetMiscPayoutByID(const std::string& targetID) const {
    std::string k = ToLower(targetID);
    for (const auto& p : miscPayoutsList)
        if (ToLower(p.id) == k) return &p;
    Log::Warning(assetName + "targetID not found = " + targetID);
    return nullptr;
}
