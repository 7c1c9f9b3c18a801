#include "meta/StoryFriendManager.h"

#include <algorithm>

#include "core/GameDataManager.h"
#include "platform/engine/Services.h"
#include "presentation/SoundManager.h"
#include "run/GUI_Story.h"
#include "run/GUI_Unlock.h"

StoryFriendManager* StoryFriendManager::instance = nullptr;

bool IsFriendUnlocked(const std::string& friendID) {
    GameDataManager* gdm = GameDataManager::instance;
    if (!gdm) return false;
    const auto& ids = gdm->playerData.unlockedFriendsID;
    return std::find(ids.begin(), ids.end(), friendID) != ids.end();
}

void StoryFriendManager::Awake() {
    instance = this;
}

void StoryFriendManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void StoryFriendManager::DoActivate(const std::string& targetFriendID,
                                    std::function<void()> callback) {
    if (targetFriendID.empty()) {
        Log::Warning(entity().name + " targetFriendID is null");
        return;
    }
    endCallback = std::move(callback);
    ActivateStory(targetFriendID, 0);
}

void StoryFriendManager::ActivateStory(const std::string& targetFriendID, float delay) {
    if (IsFriendUnlocked(targetFriendID)) return;
    isActivated = true;
    StartSequence(ActivateStoryWithDelay(targetFriendID, delay));
}

Sequence StoryFriendManager::ActivateStoryWithDelay(std::string targetFriendID, float delay) {
    co_await WaitForSeconds(delay);
    GameDataManager* gdm = GameDataManager::instance;
    const StoryFriend* f = gdm && gdm->storyFriendData
                               ? gdm->storyFriendData->DoGetStoryFriendByID(targetFriendID)
                               : nullptr;
    if (f)
        currentFriend = *f;
    else
        currentFriend.reset();
    if (story) story->DoActivate(f);
    isChecked = true;
}

void StoryFriendManager::DoDeactivate() {
    if (!currentFriend) return;
    // Taken out first: a second close of the same story must not unlock or call back again.
    StoryFriend met = std::move(*currentFriend);
    currentFriend.reset();
    std::function<void()> callback = std::move(endCallback);
    endCallback = nullptr;
    if (!IsFriendUnlocked(met.friend_id)) {
        if (GameDataManager* gdm = GameDataManager::instance)
            gdm->playerData.unlockedFriendsID.push_back(met.friend_id);
        Services::store().SetInt(kNoticeKeyPrefix + met.friend_id, 0);
    }
    if (!met.messageUnlock.empty()) {
        PlaySFX("SFX_UI_CONFIRM", 1);
        if (unlock) {
            unlock->DoActivate(&met, std::move(callback));
            return;
        }
    }
    if (callback) callback();
}

VC_REGISTER_COMPONENT(StoryFriendManager) {
    return ComponentDef<StoryFriendManager>("StoryFriendManager")
        .Field("story", &StoryFriendManager::story)
        .Field("unlock", &StoryFriendManager::unlock);
}
