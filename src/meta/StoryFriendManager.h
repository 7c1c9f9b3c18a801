#pragma once
// Runs a story friend's meeting: opens its story and, when the story closes, unlocks the
// friend for good (it joins the camp and is greeted in the menu) and shows its unlock message.

#include <functional>
#include <optional>
#include <string>

#include "meta/StoryFriends.h"
#include "platform/engine/Api.h"

class GUI_Story;
class GUI_Unlock;

class StoryFriendManager : public Component {
public:
    static StoryFriendManager* instance;

    Ref<GUI_Story> story;
    Ref<GUI_Unlock> unlock;
    bool isChecked = false;
    bool isActivated = false;
    std::optional<StoryFriend> currentFriend;
    std::function<void()> endCallback;

    static constexpr const char* kNoticeKeyPrefix = "campfriend";

    void Awake() override;
    void OnDestroy() override;

    void DoActivate(const std::string& targetFriendID, std::function<void()> callback);
    void ActivateStory(const std::string& targetFriendID, float delay = 0);
    Sequence ActivateStoryWithDelay(std::string targetFriendID, float delay = 0);
    void DoDeactivate();
};

// Whether the save record lists the friend as unlocked.
bool IsFriendUnlocked(const std::string& friendID);
