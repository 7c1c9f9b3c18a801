#include "meta/StoryFriends.h"

#include "platform/engine/Log.h"
#include "platform/engine/Strings.h"

const FieldTable<StoryFriend>& StoryFriend::Fields() {
    static const auto t = FieldTable<StoryFriend>()
                              .Field("friend_id", &StoryFriend::friend_id)
                              .Field("friendName", &StoryFriend::friendName)
                              .Field("friendIcon", &StoryFriend::friendIcon)
                              .Field("friendIconOrb", &StoryFriend::friendIconOrb)
                              .Field("messagesStory", &StoryFriend::messagesStory)
                              .Field("messageUnlock", &StoryFriend::messageUnlock)
                              .Field("messageNotice", &StoryFriend::messageNotice);
    return t;
}

const FieldTable<StoryFriendData>& StoryFriendData::Fields() {
    static const auto t =
        FieldTable<StoryFriendData>().Field("storyFriendList", &StoryFriendData::storyFriendList);
    return t;
}

const StoryFriend* StoryFriendData::DoGetStoryFriendByID(const std::string& targetID) const {
    std::string k = ToLower(RemoveSpaces(targetID));
    for (const auto& f : storyFriendList)
        if (ToLower(RemoveSpaces(f.friend_id)) == k) return &f;
    Log::Warning(assetName + " DoGetStoryFriendByID not found = " + targetID);
    return nullptr;
}
