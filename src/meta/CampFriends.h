#pragma once
// The camp: friends met in runs stand there, and the cat and the dog hand out a reward on a
// real-time cooldown kept in the save record.

#include <string>
#include <vector>

#include "platform/engine/Api.h"
#include "platform/engine/DataAsset.h"
#include "platform/time/DateTime.h"

class Button;
class Image;
class Text;
class Toggle;
class GUI_PayoutMisc;
struct MiscPayout;

struct CampFriendReward {
    std::string rewardName;
    SpriteRef rewardIcon;
    std::string rewardMessage;
    static const FieldTable<CampFriendReward>& Fields();
};

struct CampFriendReward_Cat : CampFriendReward {
    int minGold = 100;
    int maxGold = 1000;
    int gems = 1;
    float cooldownInHours = 22;
    static const FieldTable<CampFriendReward_Cat>& Fields();
};

struct CampFriendReward_Dog : CampFriendReward {
    int energy = 5;
    int attackDamage = 5;
    int maxHealth = 50;
    int cooldownInHours = 10;
    static const FieldTable<CampFriendReward_Dog>& Fields();
};

struct StoryFriendReward_Cat {
    std::string assetName;
    std::vector<CampFriendReward_Cat> rewardPerLevel;
    static const FieldTable<StoryFriendReward_Cat>& Fields();
};

struct StoryFriendReward_Dog {
    std::string assetName;
    std::vector<CampFriendReward_Dog> rewardPerLevel;
    static const FieldTable<StoryFriendReward_Dog>& Fields();
};

class CampFriend : public Component {
public:
    std::string friendID;
    virtual void DoActivate();
    virtual void DoDeactivate();
};

class CampFriend_Cat : public CampFriend {
public:
    Ref<Toggle> linkedPanel;
};

class CampFriend_Dog : public CampFriend {};

// Unlocking the snake makes its linked tab usable.
class CampFriend_Snake : public CampFriend {
public:
    Ref<Toggle> linkedPanel;
    void DoActivate() override;
    void DoDeactivate() override;
};

class GUI_Camp : public Component {
public:
    std::vector<Ref<CampFriend>> friends;
    void OnEnable() override;  // each time the camp is opened
    void CheckUnlocks();
};

// A friend's reward button with its countdown. The stored end of the cooldown is read back
// whenever the button comes on screen, so a restart keeps it.
class GUI_CampFriend : public Component {
public:
    Ref<Text> textLootName;
    Ref<Text> textCooldownRemaining;
    Ref<Image> iconLoot;
    Ref<Button> buttonOpen;
    Ref<GUI_PayoutMisc> payout;
    bool isCooldownOn = false;
    DateTime targetCooldownDateEnd;

    void OnEnable() override;
    void Update() override;
    void SetRewardReady();
    void RestartCooldown();
    virtual void DoTakeLoot() = 0;
    virtual void DoTakeLootHack() = 0;

    // Seconds until the reward is ready, never more than one whole cooldown: a clock set back
    // does not stretch the wait.
    double SecondsLeft() const;
    static std::string FormatRemaining(double seconds);

protected:
    virtual std::string& StoredDate() const = 0;
    virtual double CooldownSeconds() const = 0;
    virtual void OnCooldownOver() { SetRewardReady(); }
    void KeepWithinOneCooldown();
    void ShowPayout(const CampFriendReward& reward, std::vector<MiscPayout> items);
    static std::vector<MiscPayout> Items(
        const std::vector<std::pair<std::string, int>>& idQuantity);
};

class GUI_CampFriend_Cat : public GUI_CampFriend {
public:
    DataAsset<StoryFriendReward_Cat> reward;
    void DoTakeLoot() override;
    void DoTakeLootHack() override;

protected:
    std::string& StoredDate() const override;
    double CooldownSeconds() const override;
};

class GUI_CampFriend_Dog : public GUI_CampFriend {
public:
    DataAsset<StoryFriendReward_Dog> reward;
    void DoTakeLoot() override;
    void DoTakeLootHack() override;

protected:
    std::string& StoredDate() const override;
    double CooldownSeconds() const override;
    void OnCooldownOver() override;
};
