#pragma once
// The story dialog: a friend's picture and name and its story, message by message with a
// typewriter. It also opens every boss fight: a boss whose name is a story friend's id
// introduces itself with that story, and the fight begins when the dialog closes.

#include <optional>
#include <string>

#include "meta/StoryFriends.h"
#include "platform/engine/Api.h"

class Image;
class Text;
class TextAnimated;

class GUI_Story : public Component {
public:
    Ref<Entity> panelMain;
    Ref<Image> characterIcon;
    Ref<Text> characterName;
    Ref<TextAnimated> textMessage;

    void Start() override;

    void CheckBossLevel();
    void DoActivate(const std::string& targetStoryFriendID);
    void DoActivate(const StoryFriend* targetStoryFriend);
    void DoShowNextStoryMessage();
    void DoDeactivate();

    bool isShown() const { return panelMain && panelMain->activeSelf(); }
    const std::optional<StoryFriend>& currentFriend() const { return currentFriend_; }
    int currentStoryMessageIndex() const { return currentStoryMessageIndex_; }

private:
    void StartBossFight();
    std::optional<StoryFriend> currentFriend_;
    int currentStoryMessageIndex_ = -1;
};
