#pragma once
// What a reward or a purchase paid out: the camp friends' reward panel with its items, and the
// banner with a plus and the amount after a gem or gold purchase.

#include <string>
#include <vector>

#include "meta/Loot.h"
#include "platform/engine/Api.h"

class Animator;
class Image;
class Text;
struct CampFriendReward;

class GUI_PayoutMiscIcon : public Component {
public:
    Ref<Image> icon;
    Ref<Text> textQuantity;
    MiscPayout payout;
    void Update() override;
    void DoSetMiscPayout(const MiscPayout& targetMiscPayout) { payout = targetMiscPayout; }
};

class GUI_PayoutMisc : public Component {
public:
    Ref<Animator> panelMain;
    Ref<Image> iconReward;
    Ref<Text> rewardName;
    Ref<Text> rewardMessage;
    Ref<Entity> panelPayout;
    Ref<Entity> payoutTemplate;  // an inactive item under panelPayout
    std::string openCFX;
    std::vector<Ref<Entity>> payoutIcons;
    float itemSpacing = 200;  // canvas units between items, side by side

    // Consumes `payout`: the caller's list is emptied.
    void DoShow(const CampFriendReward& targetReward, std::vector<MiscPayout>& payout);
    void DoHide();
};

class GUI_Menu_Payout : public Component {
public:
    Ref<Text> text;
    float showSeconds = 1.6f;  // how long the banner stays when no animation ends it

    void Update() override;
    void DoActivate(int gemQuantity);
    void OnAnimationEnd();

private:
    float shownFor_ = 0;
};
