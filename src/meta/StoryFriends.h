#pragma once
// Story friends met during runs, and their table.

#include <string>
#include <vector>

#include "platform/engine/Assets.h"

struct StoryFriend {
    std::string friend_id;
    std::string friendName;
    SpriteRef friendIcon;
    SpriteRef friendIconOrb;
    std::vector<std::string> messagesStory;
    std::string messageUnlock;
    std::string messageNotice;
    static const FieldTable<StoryFriend>& Fields();
};

struct StoryFriendData {
    std::string assetName;
    std::vector<StoryFriend> storyFriendList;

    const StoryFriend* DoGetStoryFriendByID(const std::string& targetID) const;
    static const FieldTable<StoryFriendData>& Fields();
};
