/*
 * Leads the player through one special event: offer, choice, reply and confirmation. Update picks
 * up the event from SpecialEventsManager, the choice methods move stage_ on, and ShowReply decides
 * between the good and the bad outcome. DoConfirmEventResult then hands that outcome back to the
 * manager, which applies it. stage_ guards the choices, the video's answer, the animation's call
 * and the confirmation, so one that comes twice or too late is ignored.
 */
#include "enemies/GUI_SpecialEvent.h"

#include "enemies/SpecialEventsManager.h"
#include "online/AdvertisementManager.h"
#include "platform/anim/Animator.h"

void GUI_SpecialEvent::Update() {
    SpecialEventsManager* m = SpecialEventsManager::instance;
    // Once currentEvent_ is held this returns early; otherwise the offer would be opened afresh
    // every frame. An event without a name is not shown.
    if (!m || !m->currentEvent || m->currentEvent->eventName.empty() || currentEvent_) return;
    currentEvent_ = m->currentEvent;
    DoActivate();
}

void GUI_SpecialEvent::DoActivate() {
    if (!currentEvent_) return;
    if (panelMain) panelMain->SetActive(true);
    if (panelChoice) panelChoice->SetActive(true);
    if (buttonResultConfirmation) buttonResultConfirmation->SetActive(false);
    if (animator && animator->isReady()) {
        // Read before "show" is set: this is the closed panel's state, which DoSelectYes compares
        // with to learn whether the offer ever opened.
        restingState_ = animator->GetCurrentAnimatorStateInfo(0).name;
        animator->SetBool("show", true);
    }
    if (eventName) eventName->text = currentEvent_->eventName;
    if (eventStory) eventStory->text = currentEvent_->eventStory;
    if (eventCharacter) eventCharacter->sprite = currentEvent_->eventCharacter;
    // Cleared for each offer, so a success earned with a video cannot carry over to another event.
    isConfirmSuccess_ = false;
    stage_ = Stage::Offer;
}

// Declining closes the panel and ends the event with no reply. OnFinishAdsVideo also comes here
// after a failed video, which is why the Video stage is accepted.
void GUI_SpecialEvent::DoSelectNo() {
    // A choice counts only while the offer is up (or its video has just ended).
    if (stage_ != Stage::Offer && stage_ != Stage::Video) return;
    stage_ = Stage::Hidden;
    if (panelMain) panelMain->SetActive(false);
    if (animator) animator->SetBool("show", false);
    if (SpecialEventsManager::instance) SpecialEventsManager::instance->DoDeactivateEvent();
}

void GUI_SpecialEvent::DoSelectYes() {
    if (stage_ != Stage::Offer && stage_ != Stage::Video) return;
    stage_ = Stage::Turning;
    if (panelChoice) panelChoice->SetActive(false);
    if (animator) animator->SetBool("show", false);
    // Without a playing animation nothing would ever call for the reply; nor would it when
    // the choice came before the animation saw the offer open (a press in its first frame).
    bool sawOffer = animator && animator->isActiveAndEnabled() && animator->isReady() &&
                    (animator->IsInTransition(0) ||
                     !animator->GetCurrentAnimatorStateInfo(0).IsName(restingState_));
    // If the opening was seen, the reply is left to the animation, which calls the ShowReply
    // operation while the stage is Turning.
    if (!sawOffer) ShowReply();
}

void GUI_SpecialEvent::DoSelectYesWithAds() {
    if (stage_ != Stage::Offer) return;
    // Set before the video is asked for: without an advertisement manager, done(false) runs inside
    // this call, and OnFinishAdsVideo accepts the Video stage alone.
    stage_ = Stage::Video;
    Log::Warning("ZZ");
    // The answer may come after this panel has gone, so the callback holds a reference and tests
    // it instead of using a bare this.
    Ref<GUI_SpecialEvent> self = this;
    auto done = [self](bool success) {
        if (self) self->OnFinishAdsVideo(success);
    };
    if (AdvertisementManager::instance)
        AdvertisementManager::instance->DoShowRewardedVideo(done);
    else
        done(false);
}

void GUI_SpecialEvent::OnFinishAdsVideo(bool success) {
    if (stage_ != Stage::Video) return;
    Log::Info(std::string("OnFinishAdsVideo = ") + (success ? "True" : "False"));
    if (!success) {
        DoSelectNo();
        return;
    }
    // Must come before DoSelectYes, which may show the reply at once and read the flag there.
    isConfirmSuccess_ = true;
    DoSelectYes();
}

void GUI_SpecialEvent::ShowReply() {
    if (stage_ != Stage::Turning) return;
    // A draw of 0 or 1 is good and a higher one bad, unless a finished video has set
    // isConfirmSuccess_, which makes every draw good.
    bool success = Random::Range(0, 4) < 2 || isConfirmSuccess_;
    ShowReply(success);
}

void GUI_SpecialEvent::ShowReply(bool success) {
    if (!currentEvent_) return;
    stage_ = Stage::Reply;
    if (buttonResultConfirmation) buttonResultConfirmation->SetActive(true);
    const SpecialEvent& e = *currentEvent_;
    if (success) {
        if (eventStory) eventStory->text = e.goodReply;
        if (resultTooltip) resultTooltip->text = e.goodResultTooltip;
        if (resultIcon) resultIcon->sprite = iconGood;
        eventResult_ = EventResult::Good;
    } else {
        if (eventStory) eventStory->text = e.badReply;
        if (resultTooltip) resultTooltip->text = e.badResultTooltip;
        // The neutral icon changes just the picture: the result is still Bad, and confirming it
        // calls DoActivateBadResult.
        if (resultIcon) resultIcon->sprite = e.isBadResultNothingHappen ? iconNeutral : iconBad;
        eventResult_ = EventResult::Bad;
    }
}

void GUI_SpecialEvent::DoConfirmEventResult() {
    if (stage_ != Stage::Reply) return;
    // Left before the manager is called, so a second press cannot apply the result twice.
    stage_ = Stage::Hidden;
    if (panelMain) panelMain->SetActive(false);
    SpecialEventsManager* m = SpecialEventsManager::instance;
    if (!m) return;
    switch (eventResult_) {
        case EventResult::Neutral:
            m->DoDeactivateEvent();
            break;
        case EventResult::Good:
            m->DoActivateGoodResult();
            break;
        case EventResult::Bad:
            m->DoActivateBadResult();
            break;
    }
}

VC_REGISTER_COMPONENT(GUI_SpecialEvent) {
    using T = GUI_SpecialEvent;
    // Operations are found by these names, so a renamed method must keep its string. ShowReply has
    // two overloads, and the cast selects the one without arguments.
    return ComponentDef<T>("GUI_SpecialEvent")
        .Field("panelMain", &T::panelMain)
        .Field("animator", &T::animator)
        .Field("eventName", &T::eventName)
        .Field("eventStory", &T::eventStory)
        .Field("eventCharacter", &T::eventCharacter)
        .Field("panelChoice", &T::panelChoice)
        .Field("buttonResultConfirmation", &T::buttonResultConfirmation)
        .Field("resultIcon", &T::resultIcon)
        .Field("iconGood", &T::iconGood)
        .Field("iconBad", &T::iconBad)
        .Field("iconNeutral", &T::iconNeutral)
        .Field("resultTooltip", &T::resultTooltip)
        .Op("DoSelectNo", &T::DoSelectNo)
        .Op("DoSelectYes", &T::DoSelectYes)
        .Op("DoSelectYesWithAds", &T::DoSelectYesWithAds)
        .Op("DoConfirmEventResult", &T::DoConfirmEventResult)
        .Op("ShowReply", static_cast<void (T::*)()>(&T::ShowReply));
}
