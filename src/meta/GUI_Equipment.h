#pragma once
// The equipment screens of the hub: a row or details panel showing one owned piece, the
// hero's equipped pieces, the salvage dialog, the list of owned pieces and rarity frames.

#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"

class Image;
class Text;
class ScrollList;
class GUI_SalvageEquipment;

// Shows one of the entities at index = rarity and hides the others.
class GUI_Rarity : public Component {
public:
    std::vector<Ref<Entity>> rarityObjects;
    void DoShowRarity(Rarity targetRarity);
};

class GUI_Equipment : public Component {
public:
    Ref<Image> equipmentIcon;
    Ref<Text> equipmentName;
    Ref<Text> equipmentRarity;
    Ref<GUI_Rarity> equipmentRarityIcon;
    Ref<Text> equipmentCurrentLevel;
    Ref<Text> equipmentMaxLevel;
    Ref<Text> equipmentDescription;
    Ref<Text> equipmentUpgradeRequiredGold;
    Ref<Text> equipmentUpgradeRequiredCore;
    Ref<Entity> bonusStatDisplayTemplate;  // an inactive stat line under its column
    Ref<Entity> buttonEquip;
    Ref<Entity> buttonSalvage;
    Ref<Entity> buttonUpgrade;
    Ref<Image> equipmentCoreRequiredType;
    SpriteRef iconCoreTypeWeapon;
    SpriteRef iconCoreTypeHat;
    SpriteRef iconCoreTypeRing;
    Ref<Image> selectionIcon;
    SpriteRef deselectedIcon;
    SpriteRef selectedIcon;
    Ref<Entity> upgradableStats;
    std::vector<Ref<Entity>> bonusStats;
    int playerCurrentCoreWeapon = 0;
    int playerCurrentCoreHat = 0;
    int playerCurrentCoreRing = 0;
    // Where a press on this row opens the piece, and the salvage dialog of a details panel.
    Ref<GUI_Equipment> detailsPanel;
    Ref<GUI_SalvageEquipment> salvageDialog;
    // What the last press on a details panel did, in words ("Not enough gold to upgrade!").
    Ref<Text> textResult;
    float statLineSpacing = 64;

    void Start() override;
    void Update() override;

    void DoSetEquipment(const SaveEquipment& targetEquipment);
    void DoClear();
    void DoOpenDetails(GUI_Equipment& row);
    void DoSetEquipmentAsCurrent();
    void DoSalvageEquipment();
    void DoLevelUpEquipment();
    // Bound to a row's own button: opens its details panel on this row's piece.
    void DoOpenOwnDetails();
    // Bound to a details panel's salvage button.
    void DoOpenSalvage();
    void DoClose();

    // The owned piece shown, looked up in the record by its instance id; null when none.
    SaveEquipment* equipment() const;
    int instanceId() const { return instanceId_; }

protected:
    void ReadCoreCounts();
    int CoresOf(EquipmentType type) const;
    Entity* SpawnStatLine(const std::string& text, Color color, int index);
    void ShowResult(const std::string& text, bool good);

    int instanceId_ = -1;
};

class GUI_AutoShowHeroCurrentEquipment : public GUI_Equipment {
public:
    EquipmentType equipmentType = EquipmentType::Unspecified;
    void Start() override;
    void LateUpdate() override;
};

class GUI_SalvageEquipment : public GUI_Equipment {
public:
    Ref<Text> salvageGold;
    Ref<Text> salvageCore;

    void DoActivate(GUI_Equipment& targetEquipment);
    void DoActivate(const SaveEquipment& targetEquipment);
    void DoConfirmSalvage();
};

class GUI_PlayerEquipmentList : public Component {
public:
    static GUI_PlayerEquipmentList* instance;
    TemplateRef equipmentTemplate;
    Ref<ScrollList> list;
    Ref<GUI_Equipment> details;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void DoDeleteEquipment(const SaveEquipment& targetEquipment);
    void CheckPlayerEquipmentDataUpdate();
    void ClearAllGUI();
    // The rows in sight, top to bottom.
    std::vector<GUI_Equipment*> equipmentList() const;

private:
    int shownCount_ = -1;
};
