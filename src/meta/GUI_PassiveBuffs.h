#pragma once
// The passive buff page: the upgrade button that spends a point on a random buff, one card per
// buff, and the labels of the six totals and the unspent points.

#include <string>

#include "core/PlayerData.h"
#include "platform/engine/Api.h"

class Image;
class Text;

class PassiveBuffManager : public Component {
public:
    // What the last press did, in words ("Attack Damage rose to level 3").
    Ref<Text> textResult;
    void DoUpgradeRandomPassiveBuff();
};

class GUI_PassiveBuff : public Component {
public:
    bool autoUpdateWithPlayerData = true;
    std::string autoUpdateSkillID;
    Ref<Text> skillName;
    Ref<Text> skillLevel;
    Ref<Text> skillTooltip;
    Ref<Image> skillIcon;
    const PassiveBuffSkill* buff = nullptr;
    bool isTooltipOn = false;
    int lastSkillLevel = 0;

    void Start() override;
    void Update() override;
    void DoToggleTooltip();
    void DoToggleTooltip(bool enable);
    // The player's entry, looked up each time: the record's list may move.
    SavePassiveBuffs* savedBuffData() const;
};

// One label of the buff page, refreshed every frame.
class GUI_AutoShowPassiveBuffValue : public Component {
public:
    Ref<Text> text;
    void Start() override;
    void Update() override;

protected:
    virtual std::string Value() const = 0;
};

#define VC_BUFF_LABEL(Name)                            \
    class Name : public GUI_AutoShowPassiveBuffValue { \
    protected:                                         \
        std::string Value() const override;            \
    };
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffMaxHealth)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffAttackDamage)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffAttackSpeed)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffCollisionDamageReduction)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffGoldBonus)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffLootDropBonusChance)
VC_BUFF_LABEL(GUI_AutoShowPlayerCurrentPassiveBuffPoints)
#undef VC_BUFF_LABEL
