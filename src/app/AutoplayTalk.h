#pragma once
// The bot's answers to what talks to it: cutscene lines, the story dialog, the unlock dialog,
// room-event offers and the menu's friend notices, each by tapping the button a person would
// tap. It also names the errands of a cleared room: an event object not yet touched and a
// friend figure waiting to be met come before the door.

#include <optional>
#include <random>

#include "platform/engine/Api.h"

class BotFinger;
class Button;

class AutoplayTalk {
public:
    AutoplayTalk(uint32_t seed, BotFinger& finger) : rng_(seed ^ 0x5eedu), finger_(finger) {}

    // Presses the next answer when one is due; true while something waits for an answer.
    bool Answer();
    // Where to walk before the door, if anywhere.
    std::optional<Vector3> Errand();

private:
    bool PressCalling(Entity* root, const char* op);
    bool AnswerEventOffer();

    std::mt19937 rng_;
    BotFinger& finger_;
    int framesSincePress_ = 0;
    Ref<Component> tappedLine_;     // the cutscene whose line was last tapped
    Ref<Component> offerAnswered_;  // the dialog whose current offer has its choice made
    int offerChoice_ = -1;
    const char* offerTapped_ = nullptr;  // the answer tapped and not yet seen taken
    Ref<Component> errandRoom_;          // errands are given up per room after a while
    float errandSeconds_ = 0;
};

// The first shown button under `root` whose press calls the operation `op`.
Button* ButtonCalling(Entity* root, std::string_view op);
