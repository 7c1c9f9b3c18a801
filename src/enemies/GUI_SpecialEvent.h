#pragma once
// The offer dialog of a room event: the story, three choices (no, yes, yes after a video),
// then the reply with the result, confirmed by one button.

#include <optional>

#include "enemies/Obstacle_Event.h"
#include "platform/ui/Widgets.h"

class Animator;

class GUI_SpecialEvent : public Component {
public:
    enum class EventResult : int { Neutral = 0, Good = 1, Bad = 2 };

    Ref<Entity> panelMain;
    Ref<Animator> animator;
    Ref<Text> eventName;
    Ref<Text> eventStory;
    Ref<Image> eventCharacter;
    Ref<Entity> panelChoice;
    Ref<Entity> buttonResultConfirmation;
    Ref<Image> resultIcon;
    SpriteRef iconGood;
    SpriteRef iconBad;
    SpriteRef iconNeutral;
    Ref<Text> resultTooltip;

    void Update() override;

    void DoActivate();
    void DoSelectNo();
    void DoSelectYes();
    void DoSelectYesWithAds();
    void OnFinishAdsVideo(bool success);
    // Called by the dialog's animation once the accepted offer has turned away.
    void ShowReply();
    void ShowReply(bool success);
    void DoConfirmEventResult();

    // Where the dialog stands: hidden, offering, waiting for a video, turning to the reply,
    // or showing the reply.
    enum class Stage { Hidden, Offer, Video, Turning, Reply };
    Stage stage() const { return stage_; }
    EventResult eventResult() const { return eventResult_; }

private:
    std::optional<SpecialEvent> currentEvent_;
    EventResult eventResult_ = EventResult::Neutral;
    bool isConfirmSuccess_ = false;
    Stage stage_ = Stage::Hidden;
    std::string restingState_;  // the animation's state before the offer opened
};
