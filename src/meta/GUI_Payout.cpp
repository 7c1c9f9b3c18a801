/*
 * Fills and closes two reward displays. The reward panel is rebuilt on each DoShow: old items are
 * destroyed, one copy of the template is made per payout entry, and the caller's list is emptied.
 * DoHide destroys the copies again. The banner instead runs on a timer that DoActivate resets, and
 * it closes through OnAnimationEnd, whether the timer or an outside call gets there first.
 */
#include "meta/GUI_Payout.h"

#include "meta/CampFriends.h"
#include "platform/anim/Animator.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Widgets.h"
#include "presentation/ParticleEffectsManager.h"

// Redraws from the icon's own copy of the payout, so setting a new payout changes nothing on
// screen until this runs.
void GUI_PayoutMiscIcon::Update() {
    if (icon) icon->sprite = payout.icon;
    if (textQuantity) textQuantity->text = std::to_string(payout.quantity);
}

void GUI_PayoutMisc::DoShow(const CampFriendReward& targetReward, std::vector<MiscPayout>& payout) {
    entity().SetActive(true);
    if (panelMain) {
        panelMain->entity().SetActive(true);
        panelMain->Play("PAYOUT_APPEAR", 0, 0);
    }
    if (iconReward) iconReward->sprite = targetReward.rewardIcon;
    if (rewardName) rewardName->text = targetReward.rewardName;
    if (rewardMessage) rewardMessage->text = targetReward.rewardMessage;
    // Clears the items of an earlier show, which would otherwise pile up if the panel is opened
    // twice without DoHide.
    for (auto& e : payoutIcons)
        if (e) Destroy(e.get());
    payoutIcons.clear();
    if (panelPayout) panelPayout->SetActive(!payout.empty());
    Entity* original = payoutTemplate.get();
    // The empty check also protects payout.size() - 1 below, which is unsigned and would wrap
    // around at zero.
    if (!payout.empty() && original) {
        // Items sit side by side, centred on the template's place.
        float first = -itemSpacing * float(payout.size() - 1) / 2;
        // With a spacing of 200, three items land at -200, 0 and 200 from the template, and two at
        // -100 and 100.
        for (size_t i = 0; i < payout.size(); ++i) {
            Entity* item = Instantiate(original, original->transform().parentEntity());
            if (!item) continue;
            // The template is kept inactive, so its copy has to be switched on.
            item->SetActive(true);
            if (auto* rt = item->GetComponent<RectTransform>())
                rt->anchoredPosition = original->GetComponent<RectTransform>()->anchoredPosition +
                                       Vector2{first + itemSpacing * float(i), 0};
            if (auto* icon = item->GetComponent<GUI_PayoutMiscIcon>()) {
                icon->DoSetMiscPayout(payout[i]);
                icon->Update();  // shown at once, not a frame late
            }
            payoutIcons.emplace_back(item);
        }
    }
    // Each icon holds its own copy of its entry, so emptying the list leaves the items intact. It
    // is emptied even when there was no template to copy.
    payout.clear();
    if (!openCFX.empty() && ParticleEffectsManager::instance)
        ParticleEffectsManager::instance->DoPlayCFX(transform().position(), openCFX);
}

void GUI_PayoutMisc::DoHide() {
    for (auto& e : payoutIcons)
        if (e) Destroy(e.get());
    payoutIcons.clear();
    entity().SetActive(false);
}

void GUI_Menu_Payout::DoActivate(int gemQuantity) {
    if (text) text->text = "+" + std::to_string(gemQuantity);
    // A second purchase while the banner is up gets the full display time again.
    shownFor_ = 0;
    entity().SetActive(true);
}

void GUI_Menu_Payout::Update() {
    // Unscaled time lets the banner run out even when game time is slowed or paused.
    shownFor_ += Time::unscaledDeltaTime();
    if (shownFor_ >= showSeconds) OnAnimationEnd();
}

// Also registered as an operation, so it can be called before showSeconds is over; hiding twice
// does no harm.
void GUI_Menu_Payout::OnAnimationEnd() {
    entity().SetActive(false);
}

VC_REGISTER_COMPONENT(GUI_PayoutMiscIcon) {
    return ComponentDef<GUI_PayoutMiscIcon>("GUI_PayoutMiscIcon")
        .Field("icon", &GUI_PayoutMiscIcon::icon)
        .Field("textQuantity", &GUI_PayoutMiscIcon::textQuantity);
}

VC_REGISTER_COMPONENT(GUI_PayoutMisc) {
    return ComponentDef<GUI_PayoutMisc>("GUI_PayoutMisc")
        .Field("panelMain", &GUI_PayoutMisc::panelMain)
        .Field("iconReward", &GUI_PayoutMisc::iconReward)
        .Field("rewardName", &GUI_PayoutMisc::rewardName)
        .Field("rewardMessage", &GUI_PayoutMisc::rewardMessage)
        .Field("panelPayout", &GUI_PayoutMisc::panelPayout)
        .Field("payoutTemplate", &GUI_PayoutMisc::payoutTemplate)
        .Field("openCFX", &GUI_PayoutMisc::openCFX)
        .Field("itemSpacing", &GUI_PayoutMisc::itemSpacing)
        .Op("DoHide", &GUI_PayoutMisc::DoHide);
}

VC_REGISTER_COMPONENT(GUI_Menu_Payout) {
    return ComponentDef<GUI_Menu_Payout>("GUI_Menu_Payout")
        .Field("text", &GUI_Menu_Payout::text)
        .Field("showSeconds", &GUI_Menu_Payout::showSeconds)
        .Op("OnAnimationEnd", &GUI_Menu_Payout::OnAnimationEnd);
}
