#pragma once
// Friend widgets: the unlock dialog shown in a run when a friend joins, the menu notice that
// greets friends who have come back, and the one-time notice once the last world is cleared.

#include <functional>
#include <optional>
#include <string>

#include "meta/StoryFriends.h"
#include "platform/engine/Api.h"

class Image;
class Text;

class GUI_Unlock : public Component {
public:
    Ref<Entity> panelMain;
    Ref<Image> characterIcon;
    Ref<Text> characterName;
    Ref<Text> textMessage;

    void DoActivate(const StoryFriend* targetStoryFriend, std::function<void()> callback);
    void DoDeactivate();

    bool isShown() const { return panelMain && panelMain->activeSelf(); }

private:
    std::optional<StoryFriend> currentFriend_;
    std::function<void()> endCallback_;
};

class GUI_Menu_UnlockNotice : public Component {
public:
    Ref<Entity> panelMain;
    Ref<Image> imageIcon;
    Ref<Text> textHeader;
    Ref<Text> textBody;

    void Start() override;

    bool CheckHasRecentUnlock();
    void DoActivate(const std::string& header, const std::string& body);
    void DoDeactivate();

    bool isShown() const { return panelMain && panelMain->activeSelf(); }
    const std::optional<StoryFriend>& currentFriend() const { return currentFriend_; }

private:
    void Show(const StoryFriend& f);
    std::optional<StoryFriend> currentFriend_;
};

class GUI_CheckClearedLatestProgress : public Component {
public:
    Ref<Entity> panelMain;
    int latestWorldCount = 2;

    void Update() override;
    void DoOpenVialcasterFacebookURL();
    void DoDeactivate();  // the notice's close button
};
