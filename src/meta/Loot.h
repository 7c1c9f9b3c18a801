#pragma once
// Loot definitions (cores, gold, equipment) and the small payout items of camp rewards.

#include <string>
#include <vector>

#include "platform/engine/Assets.h"

enum class LootType : int { Core = 0, GoldCoin = 1, Equipment = 2 };
VC_ENUM_NAMES(LootType, "Core", "GoldCoin", "Equipment");

struct Loot {
    std::string lootID;
    std::string lootName;
    LootType lootType = LootType::Core;
    SpriteRef icon;
    TemplateRef spawn2dTemplate;
    TemplateRef spawn3dTemplate;
    static const FieldTable<Loot>& Fields();
};

struct LootList {
    std::string assetName;
    std::vector<Loot> lootList;

    const Loot* DoGetLootByid(const std::string& targetID) const;
    const Loot* DoGetLootByName(const std::string& targetName) const;
    const Loot* DoGetRandomLootByLootType(LootType targetLootType) const;
    static const FieldTable<LootList>& Fields();
};

struct MiscPayout {
    std::string id;
    SpriteRef icon;
    int quantity = 0;
    static const FieldTable<MiscPayout>& Fields();
};

struct MiscPayoutList {
    std::string assetName;
    std::vector<MiscPayout> miscPayoutsList;

    const MiscPayout* DoGetMiscPayoutByID(const std::string& targetID) const;
    static const FieldTable<MiscPayoutList>& Fields();
};
