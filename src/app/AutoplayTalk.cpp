#include "app/AutoplayTalk.h"

#include "app/AutoplayBotFinger.h"
#include "enemies/GUI_SpecialEvent.h"
#include "enemies/Obstacle_Event.h"
#include "platform/ui/Widgets.h"
#include "run/Cutscene.h"
#include "run/Cutscene_StoryFriend.h"
#include "run/GUI_Story.h"
#include "run/GUI_Unlock.h"
#include "run/LevelManager.h"

namespace {
// Frames between two presses, as a person reads before tapping.
constexpr int kReadingFrames = 12;
// A room errand the hero cannot reach is given up after this long.
constexpr float kErrandGiveUpSeconds = 20;
}  // namespace

Button* ButtonCalling(Entity* root, std::string_view op) {
    if (!root) return nullptr;
    for (Button* b : root->GetComponentsInChildren<Button>()) {
        if (!b->isActiveAndEnabled() || !b->interactable) continue;
        for (const OpBinding& binding : b->onClick)
            if (binding.op == op) return b;
    }
    return nullptr;
}

bool AutoplayTalk::PressCalling(Entity* root, const char* op) {
    if (framesSincePress_ < kReadingFrames) return false;
    Button* b = ButtonCalling(root, op);
    if (!b || !finger_.Tap(*b)) return false;
    framesSincePress_ = 0;
    return true;
}

bool AutoplayTalk::Answer() {
    Engine* e = Engine::Current();
    if (!e) return false;
    ++framesSincePress_;
    // A tap lands a frame or two after it is made.
    if (auto* c = static_cast<Cutscene*>(tappedLine_.get()); c && !c->isLineShown()) {
        Log::Info("bot: cutscene line closed");
        tappedLine_ = nullptr;
    }
    for (Cutscene* c : e->FindObjectsOfType<Cutscene>()) {
        if (!c->isLineShown()) continue;
        if (PressCalling(&c->entity(), "DoClickNext")) tappedLine_ = c;
        return true;
    }
    if (auto* story = e->FindObjectOfType<GUI_Story>(); story && story->isShown()) {
        PressCalling(story->panelMain.get(), "DoShowNextStoryMessage");
        return true;
    }
    if (auto* unlock = e->FindObjectOfType<GUI_Unlock>(); unlock && unlock->isShown()) {
        PressCalling(unlock->panelMain.get(), "DoDeactivate");
        return true;
    }
    if (AnswerEventOffer()) return true;
    // The menu's notices can stack (a friend back and the latest world cleared): the one on top
    // takes the tap, so each is tried until one can be tapped.
    bool waiting = false;
    if (auto* notice = e->FindObjectOfType<GUI_Menu_UnlockNotice>(); notice && notice->isShown()) {
        if (PressCalling(notice->panelMain.get(), "DoDeactivate")) return true;
        waiting = true;
    }
    if (auto* cleared = e->FindObjectOfType<GUI_CheckClearedLatestProgress>();
        cleared && cleared->panelMain && cleared->panelMain->activeSelf()) {
        PressCalling(cleared->panelMain.get(), "DoDeactivate");
        waiting = true;
    }
    return waiting;
}

bool AutoplayTalk::AnswerEventOffer() {
    auto* dialog = Engine::Current()->FindObjectOfType<GUI_SpecialEvent>();
    if (!dialog) return false;
    using Stage = GUI_SpecialEvent::Stage;
    // A tap lands a frame or two after it is made, and a tap during the dialog's pop may miss.
    if (offerTapped_ && dialog->stage() != Stage::Offer) {
        Log::Info(std::string("bot: event offer answered with ") + offerTapped_);
        offerTapped_ = nullptr;
        offerAnswered_ = nullptr;  // the next offer gets a fresh choice
    }
    switch (dialog->stage()) {
        case Stage::Hidden:
            return false;
        case Stage::Video:
        case Stage::Turning:
            return true;  // the video or the dialog's turn runs on its own
        case Stage::Reply:
            PressCalling(dialog->panelMain.get(), "DoConfirmEventResult");
            return true;
        case Stage::Offer:
            break;
    }
    // Mostly a gamble, sometimes a sure win for a video, now and then a polite no.
    if (offerAnswered_.get() != dialog) {
        offerAnswered_ = dialog;
        offerChoice_ = std::uniform_int_distribution<int>(0, 9)(rng_);
    }
    const char* op = offerChoice_ < 5   ? "DoSelectYes"
                     : offerChoice_ < 8 ? "DoSelectYesWithAds"
                                        : "DoSelectNo";
    if (PressCalling(dialog->panelChoice.get(), op)) offerTapped_ = op;
    return true;
}

std::optional<Vector3> AutoplayTalk::Errand() {
    Engine* e = Engine::Current();
    LevelManager* lm = LevelManager::instance;
    if (!e || !lm) return std::nullopt;
    if (errandRoom_.get() != lm) {
        errandRoom_ = lm;
        errandSeconds_ = 0;
    }
    if (errandSeconds_ > kErrandGiveUpSeconds) return std::nullopt;
    std::optional<Vector3> target;
    for (Obstacle_Event* ev : e->FindObjectsOfType<Obstacle_Event>())
        if (!ev->isActivated() && ev->entity().activeInHierarchy())
            target = ev->transform().position();
    if (!target)
        for (Cutscene_StoryFriend* f : e->FindObjectsOfType<Cutscene_StoryFriend>())
            if (f->isTouchable()) target = f->transform().position();
    if (target) errandSeconds_ += Time::deltaTime();
    return target;
}
